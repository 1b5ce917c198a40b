// The modal-dialog wrapper and its openers, always-on-top, the pointer test
// and the help file.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include "core/open_road.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/startup.h"
#include "core/utilities.h"
#include "dialogs/properties_dialog.h"
#include "mainwindow/form_helpers.h"
#include "mainwindow/main_form.h"
#include "mainwindow/play_list_menu.h"
#include "platform/forms/common_dialog.h"
#include "platform/forms/controls.h"
#include "platform/registry/registry_store.h"
#include "platform/win/win.h"
#include "support/forms.h"
#include "support/test_files.h"
#include "videowindow/video_form.h"

namespace tolvanix {
namespace {

// A dialog that notes the state it sees while it is up and closes itself.
class ProbeDialog : public platform::forms::Form {
  public:
    // A fixed dialog border, placed at 0,0 with a fixed size, so it is shown as a dialog and not
    // as a plain window.
    ProbeDialog() : Form("ProbeDialog") {
        SetBorderStyle(platform::forms::vbFixedDialog);
        Move(0, 0, 3000, 2000);
    }

    // The -9 and true defaults differ from every value the tests expect, so a probe that never ran
    // cannot pass by accident.
    struct Seen {
        bool shown = false;
        std::int16_t loop = -9, list = -9, cdAll = -9;
        std::int16_t savedLoop = -9, savedList = -9, savedCdAll = -9;
        bool mainEnabled = true, videoEnabled = true;
        QWindow* transientParent = nullptr;
    };

    // Runs once the dialog's own loop is running.
    void CloseOnceUp() {
        // A zero-delay timer fires at the next event-loop pass: inside the modal loop when the
        // dialog is shown, otherwise later with the dialog hidden, leaving seen.shown false and
        // nothing else recorded.
        QTimer::singleShot(0, [this] {
            seen.shown = Visible();
            if (!seen.shown) return;
            seen.loop = gLoopPlay;
            seen.list = gListPlay;
            seen.cdAll = gCdPlayAll;
            seen.savedLoop = gSavedLoopPlay;
            seen.savedList = gSavedListPlay;
            seen.savedCdAll = gSavedCdPlayAll;
            seen.mainEnabled = kForm->Enabled();
            seen.videoEnabled = vForm->Enabled();
            seen.transientParent = widget()->windowHandle()->transientParent();
            gDialogWnd = hWnd();  // as each dialog records itself
            Hide();
        });
    }
    Seen seen;
};

class DialogWrapper : public ::testing::Test {
  protected:
    // Each test starts with no forms loaded, the program's registry key removed so settings come
    // from defaults, an empty command line, and both windows shown.
    void SetUp() override {
        test::UnloadForms();
        platform::RegistryStore::Default().DeleteKey(platform::RegHive::CurrentUser, "Software\\Tolvanix");
        gAppDir = AddBackslash(QCoreApplication::applicationDirPath());
        SetCommand({});
        kForm->Show();
        vForm->Show();
    }
    void TearDown() override {
        SetDocumentOpener({});
        test::UnloadForms();
    }
    static void SetModes(std::int16_t loop, std::int16_t list, std::int16_t cdAll) {
        gLoopPlay = loop;
        gListPlay = list;
        gCdPlayAll = cdAll;
    }
    // processEvents lets the activation take effect before it is asserted, since ownership of the
    // dialog follows the active window.
    static void Activate(platform::forms::Form& form) {
        platform::SetActiveWindow(form.hWnd());
        QCoreApplication::processEvents();
        ASSERT_EQ(platform::GetActiveWindow(), form.hWnd());
    }
};

// While the dialog is up, all three modes read 0, their saved copies hold the old values, and both
// windows are disabled. Afterwards, the modes are back, the saved copies are 0, gDialogWnd is
// cleared and both windows are enabled again.
TEST_F(DialogWrapper, ModesAreParkedWhileTheDialogIsUpAndComeBack) {
    struct Case {
        std::int16_t loop, list, cdAll;
    };
    // Each mode is set on its own in one case, so a mode restored from the wrong saved copy would
    // show.
    for (const Case c : {Case{1, 1, 1}, Case{1, 0, 0}, Case{0, 1, 0}, Case{0, 0, 1}}) {
        SCOPED_TRACE(testing::Message() << c.loop << c.list << c.cdAll);
        Activate(*kForm);
        SetModes(c.loop, c.list, c.cdAll);
        ProbeDialog dialog;
        dialog.CloseOnceUp();
        ShowModalDialog(dialog);

        EXPECT_TRUE(dialog.seen.shown);
        EXPECT_EQ(dialog.seen.loop, 0);
        EXPECT_EQ(dialog.seen.list, 0);
        EXPECT_EQ(dialog.seen.cdAll, 0);
        EXPECT_EQ(dialog.seen.savedLoop, c.loop);
        EXPECT_EQ(dialog.seen.savedList, c.list);
        EXPECT_EQ(dialog.seen.savedCdAll, c.cdAll);
        EXPECT_FALSE(dialog.seen.mainEnabled);
        EXPECT_FALSE(dialog.seen.videoEnabled);
        EXPECT_EQ(dialog.seen.transientParent, kForm->widget()->windowHandle()) << "owned by the main window";

        EXPECT_EQ(gLoopPlay, c.loop);
        EXPECT_EQ(gListPlay, c.list);
        EXPECT_EQ(gCdPlayAll, c.cdAll);
        EXPECT_EQ(gSavedLoopPlay, 0);
        EXPECT_EQ(gSavedListPlay, 0);
        EXPECT_EQ(gSavedCdPlayAll, 0);
        EXPECT_EQ(gDialogWnd, 0);
        EXPECT_TRUE(kForm->Enabled());
        EXPECT_TRUE(vForm->Enabled());
    }
}

// Every file dialog disables both windows while it is up and leaves no
// common dialog recorded; the open dialog parks the play modes, the
// play-list dialogs leave them as they are.
TEST_F(DialogWrapper, EveryFileDialogDisablesBothWindowsAndParksTheModesWhereItShould) {
    struct Case {
        const char* what;
        void (*open)();
        bool parks;
    };
    const Case cases[] = {
        {"open a file", ShowOpenFileDialog, true},
        {"import a list", [] { kForm->CommListLoad.PerformClick(); }, false},
        {"export the list", [] { kForm->CommListSave.PerformClick(); }, false},
        {"insert files", [] { AddFilesToPlayList(kAddInsert); }, false},
        {"append files", [] { AddFilesToPlayList(kAddAppend); }, false},
    };
    // Every mode is set to 1 before each case, so a parked mode reads 0 inside the dialog and an
    // untouched one reads 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Activate(*kForm);
        SetModes(1, 1, 1);
        bool up = false, mainEnabled = true, videoEnabled = true;
        std::int16_t loop = -9, list = -9, cdAll = -9;
        platform::Hwnd recorded = 0;
        platform::forms::SetFileDialogScript([&](QFileDialog* d) {
            up = true;
            loop = gLoopPlay;
            list = gListPlay;
            cdAll = gCdPlayAll;
            mainEnabled = kForm->Enabled();
            videoEnabled = vForm->Enabled();
            recorded = gCommonDialogWnd;
            d->reject();
        });
        c.open();
        // Cleared right away, because the script captures this pass's locals by reference.
        platform::forms::SetFileDialogScript({});
        ASSERT_TRUE(up);
        EXPECT_EQ(loop, c.parks ? 0 : 1);
        EXPECT_EQ(list, c.parks ? 0 : 1);
        EXPECT_EQ(cdAll, c.parks ? 0 : 1);
        EXPECT_FALSE(mainEnabled);
        EXPECT_FALSE(videoEnabled);
        // gCommonDialogWnd is non-zero while the dialog is up and cleared once it closes.
        EXPECT_NE(recorded, 0) << "the hook records the dialog";
        EXPECT_EQ(gCommonDialogWnd, 0);
        EXPECT_EQ(gLoopPlay, 1);
        EXPECT_EQ(gListPlay, 1);
        EXPECT_EQ(gCdPlayAll, 1);
        EXPECT_TRUE(kForm->Enabled());
        EXPECT_TRUE(vForm->Enabled());
    }
}

TEST_F(DialogWrapper, TheActiveMainWindowOwnsTheDialogElseNoneIsShown) {
    // With the video window active, it becomes the dialog's transient parent.
    Activate(*vForm);
    ProbeDialog owned;
    owned.CloseOnceUp();
    ShowModalDialog(owned);
    EXPECT_TRUE(owned.seen.shown);
    EXPECT_EQ(owned.seen.transientParent, vForm->widget()->windowHandle());

    // Another window in front: no dialog, and everything as it was.
    ProbeDialog other;
    // A shown ProbeDialog that is not a main window becomes the active window, so ShowModalDialog
    // shows nothing and changes neither the modes nor the windows' enabled state.
    other.Show();
    Activate(other);
    SetModes(1, 1, 1);
    ProbeDialog never;
    never.CloseOnceUp();
    ShowModalDialog(never);
    QCoreApplication::processEvents();  // the probe's timer fires, but not inside a dialog
    EXPECT_FALSE(never.seen.shown);
    EXPECT_EQ(gLoopPlay, 1);
    EXPECT_EQ(gListPlay, 1);
    EXPECT_EQ(gCdPlayAll, 1);
    EXPECT_TRUE(kForm->Enabled());
    EXPECT_TRUE(vForm->Enabled());
}

TEST_F(DialogWrapper, PropertiesOpenOnlyForAnExistingFileOfAGraphOrFlash) {
    QTemporaryDir dir;
    const QString file = test::MakeFile(dir.path(), "a.mp4");
    struct Case {
        std::int16_t kind;
        QString path;
        bool opens;
    };
    // A file, Flash movie or disc entry opens properties only when its path exists; a DVD or no
    // media never opens them, and neither does a missing or empty path.
    const Case cases[] = {
        {MediaFile, file, true},       {MediaFlash, file, true},
        {MediaDisc, file, true},       {MediaDvd, file, false},
        {MediaNone, file, false},      {MediaFile, dir.filePath("deleted.mp4"), false},
        {MediaFile, QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.path.toStdString());
        Activate(*kForm);
        gMediaKind = c.kind;
        gMediaPath = c.path;
        bool shown = false;
        // If properties came up modally, this timer fires inside their loop and hides them.
        // Otherwise it fires in the processEvents below and finds nothing visible.
        QTimer::singleShot(0, [&] {
            if (AForm* props = aForm.IfLoaded(); props != nullptr && props->Visible()) {
                shown = true;
                props->Hide();
            }
        });
        ShowMediaProperties();
        QCoreApplication::processEvents();
        EXPECT_EQ(shown, c.opens);
        EXPECT_TRUE(kForm->Enabled());
    }
    // Resets the media globals the cases changed, so later tests start with nothing open.
    gMediaKind = MediaNone;
    gMediaPath.clear();
}

// The first toggle sets gTopmost and makes both windows topmost, since the video window is shown
// and not hidden by the user.
TEST_F(DialogWrapper, TopmostTogglesTheMainWindowAndAVisibleVideoWindowOnly) {
    gTopmost = 0;
    gVideoShown = 1;
    gVideoHide = 0;
    ToggleTopmost();
    EXPECT_EQ(gTopmost, 1);
    EXPECT_TRUE(platform::IsTopmost(kForm->hWnd()));
    EXPECT_TRUE(platform::IsTopmost(vForm->hWnd()));
    EXPECT_TRUE(kForm->ListJustFile.Visible());

    // The user keeps the video window hidden: it is left alone, unshown.
    vForm->Hide();
    gVideoHide = 1;
    ToggleTopmost();
    EXPECT_EQ(gTopmost, 0);
    EXPECT_FALSE(platform::IsTopmost(kForm->hWnd()));
    EXPECT_TRUE(platform::IsTopmost(vForm->hWnd()));
    EXPECT_FALSE(vForm->Visible());
    gVideoShown = 0;
    gVideoHide = 0;
}

TEST_F(DialogWrapper, ThePointerIsOverAFormWhenOverItOrItsControls) {
    // Moves the windows apart to known places, so each cursor position falls over only one of
    // them.
    platform::SetWindowPos(kForm->hWnd(), 0, 100, 100, 0, 0, platform::SWP_NOSIZE | platform::SWP_NOZORDER);
    platform::SetWindowPos(vForm->hWnd(), 0, 600, 400, 0, 0, platform::SWP_NOSIZE | platform::SWP_NOZORDER);
    QCoreApplication::processEvents();
    platform::Rect main{}, video{};
    ASSERT_TRUE(platform::GetWindowRect(kForm->hWnd(), &main));
    ASSERT_TRUE(platform::GetWindowRect(vForm->hWnd(), &video));
    // Over the play-time label, a child of the face.
    platform::SetCursorPos(main.left + 260, main.top + 26);
    EXPECT_TRUE(IsCursorOverForm(*kForm));
    EXPECT_FALSE(IsCursorOverForm(*vForm));
    platform::SetCursorPos(video.left + 20, video.top + 20);
    EXPECT_FALSE(IsCursorOverForm(*kForm));
    EXPECT_TRUE(IsCursorOverForm(*vForm));
}

TEST_F(DialogWrapper, HelpHandsItsFileOnAsOneArgumentOnlyWhenThere) {
    QStringList opened;
    // The opener records each path instead of launching anything, so the test sees exactly what
    // ShowHelp hands on.
    SetDocumentOpener([&](const QString& path) {
        opened << path;
        return true;
    });
    QTemporaryDir dir;
    // Blanks, quotes and shell characters in the folder mean nothing.
    const QString folder = dir.filePath(QStringLiteral("it's \"help\" $(x);"));
    ASSERT_TRUE(QDir().mkpath(folder));
    gAppDir = folder + "/";
    ShowHelp();
    EXPECT_TRUE(opened.isEmpty()) << "no help file, nothing opened";

    // Once zqHelp.chm exists in gAppDir, exactly one path is handed to the opener: that file's
    // full path.
    test::Put(gAppDir + "zqHelp.chm", "x");
    ShowHelp();
    EXPECT_EQ(opened, QStringList{gAppDir + "zqHelp.chm"});
}

}  // namespace
}  // namespace tolvanix
