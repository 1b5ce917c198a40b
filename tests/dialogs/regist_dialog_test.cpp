// The decoder registration dialog rForm: enabling at load only, the failure
// lines and what clears them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include "core/settings_store.h"
#include "dialogs/regist_form.h"
#include "platform/shell/component_registration.h"
#include "platform/shell/system_folder.h"
#include "platform/widget_events.h"
#include "support/scoped_env.h"
#include "support/test_files.h"

namespace tolvanix {
namespace {

using platform::forms::vbChecked;
using platform::forms::vbUnchecked;

// Tests the decoder registration dialog. Each test gets a fresh scoped home with a stored install
// path pointing at its Player folder, and a system folder redirected to a temporary directory.
// Load() unloads any earlier form before loading, so every check sees the state computed at that
// load. ScopedComponentRecorder collects the registration calls that Comm1 and Comm2 make. The
// Lab1 to Lab3 lines pair with Check1 to Check3 and show only after a register click finds an
// incomplete pack.
class RegistDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder sits under home_, so it goes away with the scoped home at the end of each
        // test.
        install_ = home_.Path() + "/Player";
        ASSERT_TRUE(QDir().mkpath(install_));
        // The dialog reads this path at load; the enabling test overwrites it before each Load().
        SaveMySetting(kSectionMain, kValueInstallPath, install_);
    }
    void TearDown() override { Close(); }
    // Unload alone can leave widgets waiting for deletion; delivering DeferredDelete events
    // removes them before the next form is built.
    static void Close() {
        rForm.Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Dereferencing rForm after Close() loads a new form, so the load-time enabling is worked out
    // again on every call.
    static RForm& Load() {
        Close();
        return *rForm;
    }
    // The Haali pack is complete; the other two lack every file.
    void HaaliOnly() {
        // Only the Haali files are made, so a register click reports the other two packs; the test
        // expects eight registration calls from these files.
        ASSERT_TRUE(QDir().mkpath(install_ + "/Filter"));
        for (const char* name : {"avss.dll", "mkunicode.dll", "mkzlib.dll", "avi.dll", "avs.dll", "dxr.dll",
                                 "mkx.dll", "mp4.dll", "ogm.dll", "ts.dll", "splitter.ax"})
            test::MakeFile(install_ + "/Filter", name);
    }
    static std::vector<bool> Shown(RForm& form) {
        return {form.Lab1.Visible(), form.Lab2.Visible(), form.Lab3.Visible()};
    }
    static QStringList Texts(RForm& form) {
        return {form.Lab1.Caption(), form.Lab2.Caption(), form.Lab3.Caption()};
    }
    // Setting a box also clears the failure lines, so tick the boxes before clicking Comm1, not
    // after.
    static void TickAll(RForm& form, std::int16_t value) {
        for (auto* box : {&form.Check1, &form.Check2, &form.Check3}) box->SetValue(value);
    }

    test::ScopedXdgHome home_;
    QTemporaryDir system_;
    // Members are built in declaration order, so system_ already exists when its path is taken
    // here.
    platform::ScopedSystemFolder systemFolder_{system_.path()};
    QString install_;
};

TEST_F(RegistDialog, ControlsAreEnabledByThePackFolderAtLoadOnly) {
    struct Case {
        const char* what;
        QString installPath;
        bool filter;
        bool enabled;
    };
    // The Filter folder made in the last case is never removed, so the cases run from no folder to
    // folder.
    const Case cases[] = {
        {"no install path", "", false, false},
        {"no Filter folder", "/Player", false, false},
        {"Filter folder", "/Player", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveMySetting(kSectionMain, kValueInstallPath,
                      c.installPath.isEmpty() ? "" : home_.Path() + c.installPath);
        // home_.Path() + "/Player" is the same folder as install_, so this Filter folder is the
        // one the dialog checks.
        if (c.filter) QDir().mkpath(install_ + "/Filter");
        RForm& form = Load();
        for (platform::forms::Control* control : std::initializer_list<platform::forms::Control*>{
                 &form.Check1, &form.Check2, &form.Check3, &form.Comm1, &form.Comm2})
            EXPECT_EQ(control->Enabled(), c.enabled) << control->Name().toStdString();
        // Comm3 does not depend on the Filter folder, so it stays enabled even when every other
        // control is disabled.
        EXPECT_TRUE(form.Comm3.Enabled());
        EXPECT_EQ(form.Check1.Value(), vbUnchecked);
        EXPECT_EQ(Shown(form), std::vector<bool>(3, false));
    }
    // The folder going while the form stays loaded changes nothing until the
    // next load; so does its coming.
    QDir(install_ + "/Filter").removeRecursively();
    // The form from the last case is still loaded and keeps the enabled state it had at load.
    EXPECT_TRUE(rForm->Comm1.Enabled());
    EXPECT_FALSE(Load().Comm1.Enabled());
    QDir().mkpath(install_ + "/Filter");
    EXPECT_FALSE(rForm->Comm1.Enabled());
    EXPECT_TRUE(Load().Comm1.Enabled());
}

TEST_F(RegistDialog, FailedRegistrationsShowTheirLines) {
    HaaliOnly();
    RForm& form = Load();
    EXPECT_EQ(form.Caption(), "注册滤镜");
    EXPECT_EQ(form.Check1.Caption(), "FFDShow解码器");
    EXPECT_EQ(form.Check2.Caption(), "Haali解码器");
    EXPECT_EQ(form.Check3.Caption(), "Real解码器");
    // Comm3 is the dialog's cancel button.
    EXPECT_TRUE(form.Comm3.Cancel());

    // Nothing ticked: the lines are only cleared, nothing is registered.
    platform::ScopedComponentRecorder none;
    // With no box ticked, neither register nor unregister records a call, and neither shows a
    // line.
    form.Comm1.PerformClick();
    form.Comm2.PerformClick();
    EXPECT_TRUE(none.Calls().empty());
    EXPECT_EQ(Shown(form), std::vector<bool>(3, false));

    TickAll(form, vbChecked);
    {
        platform::ScopedComponentRecorder recorder;
        form.Comm1.PerformClick();
        // The recorder goes out of scope after this block, so later clicks are not counted.
        EXPECT_EQ(recorder.Calls().size(), 8u);  // Haali's components
        EXPECT_EQ(Shown(form), (std::vector<bool>{true, false, true}));
        EXPECT_EQ(Texts(form), (QStringList{"FFDShow解码文件不完整，请卸载后重新安装。", "",
                                            "Real解码文件不完整，请卸载后重新安装。"}));
    }
    EXPECT_TRUE(rForm.IsLoaded());
    EXPECT_EQ(form.Check1.Value(), vbChecked);  // the ticks stay

    // Every pack incomplete: three lines.
    QDir(install_ + "/Filter").removeRecursively();
    QDir().mkpath(install_ + "/Filter");
    form.Comm1.PerformClick();
    EXPECT_EQ(Shown(form), std::vector<bool>(3, true));
    EXPECT_EQ(Texts(form)[1], "Haali解码文件不完整，请卸载后重新安装。");

    // Unregistering reports nothing.
    form.Comm2.PerformClick();
    EXPECT_EQ(Shown(form), std::vector<bool>(3, false));
    EXPECT_EQ(Texts(form), QStringList(3, QString()));
}

TEST_F(RegistDialog, ABoxToggleOrAClickOnTheBackgroundClearsTheLines) {
    QDir().mkpath(install_ + "/Filter");
    RForm& form = Load();
    form.Move(0, 0, 3900 + 120, 3030 + 500);
    form.Show();
    // The second clear unticks Check2 after the first ticked it, so each of the two clears is a
    // real toggle. The third clicks at (2, 2), which the test name takes to be the form
    // background.
    const std::function<void()> clears[] = {
        [&] { form.Check2.SetValue(vbChecked); },
        [&] { form.Check2.SetValue(vbUnchecked); },
        [&] {
            test::Click(form.widget(), {2, 2});
        },
    };
    for (const auto& clear : clears) {
        form.Check1.SetValue(vbChecked);
        // The Filter folder is empty, so FFDShow is incomplete and Lab1 shows on every round.
        form.Comm1.PerformClick();
        ASSERT_TRUE(form.Lab1.Visible());
        clear();
        EXPECT_FALSE(form.Lab1.Visible());
        EXPECT_EQ(form.Lab1.Caption(), "");
    }
    // Comm3 closes by unloading the form.
    form.Comm3.PerformClick();
    EXPECT_FALSE(rForm.IsLoaded());
}

}  // namespace
}  // namespace tolvanix
