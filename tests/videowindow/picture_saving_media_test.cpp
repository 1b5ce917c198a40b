// Saving the picture on the real engine: colors.mp4 (red, green, blue, one
// second each) paused in its red second; Ctrl+B and Alt+B both write a red
// BMP into the Pictures folder. (The preview's, the Flash movie's and the
// DVD's pictures are saved in their own tests.)
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>

#include <cstdlib>

#include "core/open_road.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/transport.h"
#include "core/utilities.h"
#include "mainwindow/main_form.h"
#include "platform/forms/common_dialog.h"
#include "platform/media_test_util.h"
#include "platform/registry/registry_store.h"
#include "platform/widget_events.h"
#include "platform/win/win.h"
#include "support/forms.h"
#include "support/saved_picture.h"
#include "support/test_env.h"
#include "videowindow/segment_preview.h"
#include "videowindow/video_form.h"

namespace tolvanix {
namespace {

namespace win = platform;

// A decoded solid colour comes back within a few steps of its value.
bool Near(QColor a, QColor b) {
    constexpr int kTolerance = 12;
    return std::abs(a.red() - b.red()) <= kTolerance && std::abs(a.green() - b.green()) <= kTolerance &&
           std::abs(a.blue() - b.blue()) <= kTolerance;
}

class PictureSavingMedia : public ::testing::Test {
  protected:
    void SetUp() override {
        test::UnloadForms();
        platform::RegistryStore::Default().DeleteKey(platform::RegHive::CurrentUser, "Software\\Tolvanix");
        (void)*kForm;
        gVideoHide = 0;
    }
    void TearDown() override {
        platform::forms::SetFileDialogScript({});
        CloseMediaCommand();
        gAltGraphCapture = 0;
        gTopmost = 0;
        test::UnloadForms();
    }
    // colors.mp4 paused half way into its red second, the picture drawn.
    static void OpenPausedInRed() {
        OpenMediaFile(test::FixturePath("colors.mp4"));
        ASSERT_EQ(gOpenMode, OpenSeekable);
        ASSERT_EQ(gVideoShown, 1);
        TogglePlayPause();
        ASSERT_EQ(gPlayState, PlayPaused);
        SeekTo(500);
        ASSERT_TRUE(test::WaitFor(
            [] {
                QWidget* w = win::WidgetOf(gVideoWnd);
                return w != nullptr && Near(test::CentreColour(w->grab().toImage()), Qt::red);
            },
            10000));
    }
};

TEST_F(PictureSavingMedia, CtrlBAndAltBSaveTheRedFrame) {
    gAltGraphCapture = 1;  // the Alt+B setting
    OpenPausedInRed();
    test::AnswerSaveDialog("ctrl.BMP");
    test::Key(vForm->widget(), Qt::Key_B, Qt::ControlModifier);
    const QImage ctrl = test::SavedPicture("ctrl.BMP");
    ASSERT_FALSE(ctrl.isNull());
    EXPECT_EQ(ctrl.size(), QSize(160, 120)) << "the video's own size";
    EXPECT_TRUE(Near(test::CentreColour(ctrl), Qt::red)) << test::CentreColour(ctrl).name().toStdString();

    vForm->PicBoxCtlBar.SetVisible(false);
    win::SetActiveWindow(vForm->hWnd());
    gTopmost = 1;
    test::AnswerSaveDialog("alt.BMP");
    test::Key(vForm->widget(), Qt::Key_B, Qt::AltModifier);
    const QImage alt = test::SavedPicture("alt.BMP");
    ASSERT_FALSE(alt.isNull());
    EXPECT_EQ(alt.size(), vForm->widget()->size()) << "the window's client area";
    EXPECT_TRUE(Near(test::CentreColour(alt), Qt::red)) << test::CentreColour(alt).name().toStdString();
}

}  // namespace
}  // namespace tolvanix
