// Saving the picture on the simulated engine: the save dialog and the file,
// the picture source each kind, open mode, grabber and play state take, the
// preview's selected screen, and the quick save's guards.
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QRegularExpression>

#include <optional>

#include "core/open_road.h"
#include "core/play_modes.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/simulated_player.h"
#include "core/transport.h"
#include "core/utilities.h"
#include "mainwindow/key_tables.h"
#include "platform/forms/common_dialog.h"
#include "platform/win/win.h"
#include "videowindow/picture_saving.h"
#include "videowindow/segment_preview.h"

namespace tolvanix {
namespace {

namespace win = platform;

// If the file is written at 24 bits per pixel, a row is 963 bytes and is padded to 964, so the
// writer's padding is exercised.
constexpr int kWidth = 321;  // odd: the file's rows are padded
constexpr int kHeight = 240;
// Open forces every file to solid red at kWidth × kHeight. A red pixel therefore means a real
// frame was captured, while black means a failed capture.
const QColor kRed(255, 0, 0);

// What the save dialog showed, and the boxes while it was up.
struct DialogSeen {
    bool shown = false;
    QString title;
    QString folder;
    QString fileName;
    QStringList filters;
    // The defaults are the opposite of what the tests expect (true here and for mainEnabled, false
    // for loopParked), so a passing check must come from inside the dialog.
    bool confirmsOverwrite = true;
    // True if either form was enabled while the dialog was up; the save command is expected to
    // disable both.
    bool mainEnabled = true;
    bool loopParked = false;
    // The handle seen during the dialog is expected to be nonzero, and gCommonDialogWnd is
    // expected to be 0 again once it closes.
    win::Hwnd commonDialog = 0;
    // PicSave's size while the dialog is up is expected to be the captured frame's size;
    // ExpectBoxesAtRest checks that it is back to 120×90 afterwards.
    QSize saveBox;
};

class PictureSaving : public test::SimulatedPlayer {
  protected:
    void SetUp() override {
        // The capture flags are cleared after the base SetUp, so every test starts with neither
        // the grabber nor Alt+B on.
        SimulatedPlayer::SetUp();
        gVideoHide = 0;
        gGrabberCapture = 0;
        gAltGraphCapture = 0;
    }
    void TearDown() override {
        platform::forms::SetFileDialogScript({});
        gGrabberCapture = 0;
        gAltGraphCapture = 0;
        gTopmost = 0;
        gLoopPlay = 0;
        SimulatedPlayer::TearDown();
    }

    void Open(platform::SimulatedFile file = {}) {
        // Colour and size override whatever the caller passed; callers only choose fields such as
        // the duration.
        file.colour = kRed;
        file.width = kWidth;
        file.height = kHeight;
        OpenMediaFile(AddFile("red.mp4", file));
        ASSERT_NE(gOpenMode, OpenNone);
        ASSERT_EQ(gVideoShown, 1);
    }
    std::shared_ptr<platform::SimulatedGraph> Sim(const platform::FilgraphPtr& graph) const {
        // dynamic_pointer_cast gives null when the graph is not a simulated one.
        return std::dynamic_pointer_cast<platform::SimulatedGraph>(graph);
    }

    // The next save dialog notes what it shows and answers `typed` in its
    // name box (empty: cancels).
    void Answer(const QString& typed) {
        // Reset first, so seen_.shown tells whether this particular call opened a dialog.
        seen_ = DialogSeen{};
        // The script runs while the dialog is open, so everything it reads is the state during the
        // dialog.
        platform::forms::SetFileDialogScript([this, typed](QFileDialog* d) {
            seen_.shown = true;
            seen_.title = d->windowTitle();
            seen_.folder = d->directory().absolutePath();
            if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                seen_.fileName = edit->text();
            seen_.filters = d->nameFilters();
            seen_.confirmsOverwrite = !d->testOption(QFileDialog::DontConfirmOverwrite);
            seen_.mainEnabled = kForm->Enabled() || vForm->Enabled();
            seen_.loopParked = gLoopPlay == 0;
            seen_.commonDialog = gCommonDialogWnd;
            seen_.saveBox = vForm->PicSave.widget()->size();
            if (typed.isEmpty()) {
                d->reject();
                return;
            }
            d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
            static_cast<QDialog*>(d)->accept();
        });
    }
    static QString Pictures() { return GetMyPicturesDir(); }
    // The saved picture, null when there is no file.
    static QImage Saved(const QString& name) { return QImage(Pictures() + name); }
    static void ExpectBoxesAtRest() {
        VForm& form = *vForm;
        // Both boxes must be back at 120×90 with no AutoRedraw and no picture, whether the save
        // went through, failed or was cancelled.
        for (auto* box : {&form.PicCopy, &form.PicSave}) {
            EXPECT_EQ(box->widget()->size(), QSize(120, 90)) << box->Name().toStdString();
            EXPECT_FALSE(box->AutoRedraw());
            EXPECT_TRUE(box->GetPicture().IsNull());
        }
    }

    DialogSeen seen_;
};

TEST_F(PictureSaving, TheSaveCommandWritesTheFrameWhereTheDialogSays) {
    Open();
    // Looping is on before the save; the dialog must see it parked at 0, and it must be 1 again
    // afterwards.
    gLoopPlay = 1;
    Answer("shot");
    SavePictureCommand();
    ASSERT_TRUE(seen_.shown);
    EXPECT_EQ(seen_.title, "保存图像");
    // AddBackslash gives the dialog's folder the trailing separator GetMyPicturesDir has, so the
    // two strings compare equal.
    EXPECT_EQ(AddBackslash(seen_.folder), Pictures());
    // The proposed name is "zqPicture", fourteen digits and ".BMP".
    EXPECT_TRUE(QRegularExpression("^zqPicture\\d{14}\\.BMP$").match(seen_.fileName).hasMatch())
        << seen_.fileName.toStdString();
    ASSERT_FALSE(seen_.filters.isEmpty());
    EXPECT_TRUE(seen_.filters.first().startsWith("位图文件")) << seen_.filters.first().toStdString();
    EXPECT_FALSE(seen_.confirmsOverwrite);
    EXPECT_FALSE(seen_.mainEnabled);
    EXPECT_TRUE(seen_.loopParked);
    EXPECT_NE(seen_.commonDialog, 0);
    EXPECT_EQ(seen_.saveBox, QSize(kWidth, kHeight));

    const QImage saved = Saved("shot.BMP");  // the extension is added
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), QSize(kWidth, kHeight));
    EXPECT_EQ(saved.pixelColor(0, 0), kRed);
    EXPECT_EQ(saved.pixelColor(kWidth - 1, kHeight - 1), kRed);
    EXPECT_EQ(gCommonDialogWnd, 0);
    EXPECT_TRUE(kForm->Enabled());
    EXPECT_EQ(gLoopPlay, 1);
    ExpectBoxesAtRest();

    // A capture that fails still leads to the dialog, which saves black at
    // the size reached, over the file of that name without a question.
    Sim(gMediaControl)->faults.imageFails = true;
    Answer("shot.BMP");
    SavePictureCommand();
    EXPECT_EQ(Saved("shot.BMP").size(), QSize(kWidth, kHeight));
    EXPECT_EQ(Saved("shot.BMP").pixelColor(5, 5), QColor(Qt::black));

    // Cancelled: nothing is written, the boxes still go back to rest.
    Answer("");
    SavePictureCommand();
    EXPECT_TRUE(seen_.shown);
    // seen_.fileName is the proposed default name. The cancelled dialog must not have created a
    // file by it.
    EXPECT_FALSE(QFile::exists(Pictures() + seen_.fileName));
    ExpectBoxesAtRest();
}

TEST_F(PictureSaving, TheSourceFollowsKindOpenModeGrabberAndPlayState) {
    enum class Then { Play, Pause, StopEngine };
    struct Case {
        const char* what;
        bool disc;
        double seconds;  // 1 s or less opens stand-alone
        bool grabber;
        Then then;
        std::optional<QSize> saved;  // none: no dialog at all
        QColor colour;
    };
    const QSize video(kWidth, kHeight);
    // For example "stand-alone, the grabber without a frame": the engine is stopped, so the
    // grabber has no frame and the save writes black at the box's resting 120×90.
    const Case cases[] = {
        {"file, renderer image", false, 20, false, Then::Play, video, kRed},
        {"file playing with a grabber: its still", false, 20, true, Then::Play, video, kRed},
        {"file paused with a grabber: the renderer", false, 20, true, Then::Pause, video, Qt::black},
        {"stand-alone without a grabber", false, 1, false, Then::Play, std::nullopt, {}},
        {"stand-alone with a grabber", false, 1, true, Then::Play, video, kRed},
        {"stand-alone, the grabber without a frame", false, 1, true, Then::StopEngine, QSize(120, 90),
         Qt::black},
        {"disc entry paused with a grabber: its still", true, 20, true, Then::Pause, video, kRed},
        {"disc entry without a grabber", true, 20, false, Then::Pause, video, kRed},
    };
    // The counter gives each case its own file, case1.BMP, case2.BMP and so on, so an earlier
    // case's file cannot satisfy a later one.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gGrabberCapture = c.grabber ? 1 : 0;
        // Only the duration is set here; Open fills in the colour and size.
        Open({.duration = c.seconds});
        // Whether the grabber came up after the open must follow the setting.
        ASSERT_EQ(gGrabberReady, c.grabber ? 1 : 0);
        if (c.disc) gMediaKind = MediaDisc;  // a disc entry plays through the same graph
        if (c.then == Then::Pause) TogglePlayPause();
        if (c.then == Then::StopEngine) Sim(gMediaControl)->Stop();
        // Only the grabber can tell apart from the renderer, whose image fails.
        if (c.grabber) Sim(gMediaControl)->faults.imageFails = true;
        const QString name = QStringLiteral("case%1.BMP").arg(++n);
        Answer(name);
        SavePictureCommand();
        // A dialog appears exactly when the case expects a saved size; the stand-alone case
        // without a grabber expects none.
        EXPECT_EQ(seen_.shown, c.saved.has_value());
        if (c.saved) {
            const QImage saved = Saved(name);
            ASSERT_FALSE(saved.isNull());
            EXPECT_EQ(saved.size(), *c.saved);
            EXPECT_EQ(saved.pixelColor(saved.width() / 2, saved.height() / 2), c.colour);
        }
        ExpectBoxesAtRest();
        // Each case closes its media, so the next Open starts from nothing.
        CloseMediaCommand();
    }
}

TEST_F(PictureSaving, InThePreviewTheSelectedScreenGivesItsFrame) {
    Open();
    StartSegmentPreview();
    ASSERT_EQ(gViewMode, ViewSegments);
    // With the main graph and screens 1, 2 and 4 failing, only screen 3's graph can give a red
    // frame, so red proves the selected screen was used.
    SelectSegmentScreen(3);
    // Every graph but the third screen's fails to give its image.
    Sim(gMediaControl)->faults.imageFails = true;
    for (int k : {1, 2, 4}) Sim(gPreviewGraphs[k])->faults.imageFails = true;
    Answer("screen.BMP");
    SavePictureCommand();
    const QImage saved = Saved("screen.BMP");
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), QSize(kWidth, kHeight)) << "the main video's size";
    EXPECT_EQ(saved.pixelColor(10, 10), kRed);
    EndSegmentPreview();
}

TEST_F(PictureSaving, AltBSavesOnlyWithTheBarHiddenAndTheWindowInFront) {
    gAltGraphCapture = 1;
    Open();
    VForm& form = *vForm;
    form.PicBoxCtlBar.SetVisible(false);
    // The main form is put in front, so the video window starts out not active.
    win::SetActiveWindow(kForm->hWnd());
    int dialogs = 0;
    // Calls the quick save directly and counts how many presses reached the dialog.
    const auto press = [&](const QString& name) {
        Answer(name);
        QuickSaveScreenPicture();
        dialogs += seen_.shown ? 1 : 0;
    };

    // Two refusals: first with the setting off, then with the bar visible. Neither may open a
    // dialog or touch gTopmost.
    gAltGraphCapture = 0;
    press("off.BMP");
    gAltGraphCapture = 1;
    form.PicBoxCtlBar.SetVisible(true);
    press("bar.BMP");
    form.PicBoxCtlBar.SetVisible(false);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(gTopmost, 0);

    // Not in front: the first press brings the window there, topmost.
    press("first.BMP");
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(gTopmost, 1);
    EXPECT_EQ(win::GetActiveWindow(), form.hWnd());
    // Now that the window is in front, the second press reaches the dialog.
    press("second.BMP");
    EXPECT_EQ(dialogs, 1);
    const QImage saved = Saved("second.BMP");
    ASSERT_FALSE(saved.isNull());
    // The quick save captures the window's client area, not the video's own size.
    EXPECT_EQ(saved.size(), form.widget()->size()) << "the video window's client area";
    EXPECT_EQ(saved.pixelColor(saved.width() / 2, saved.height() / 2), kRed);
    ExpectBoxesAtRest();

    // In the preview: the selected screen, at that screen's size.
    StartSegmentPreview();
    ASSERT_EQ(gViewMode, ViewSegments);
    SelectSegmentScreen(2);
    // The video window is made active again so the front-window guard lets the press through.
    win::SetActiveWindow(form.hWnd());
    press("quarter.BMP");
    EXPECT_EQ(dialogs, 2);
    const QImage screen = Saved("quarter.BMP");
    ASSERT_FALSE(screen.isNull());
    // In the preview, the saved picture has the selected screen's size.
    EXPECT_EQ(screen.size(), form.PicScreen(2).widget()->size());
    EXPECT_EQ(screen.pixelColor(screen.width() / 2, screen.height() / 2), kRed);
    EndSegmentPreview();
}

TEST_F(PictureSaving, AMinimizedVideoWindowIsRestoredFirst) {
    Open();
    vForm->SetWindowState(platform::forms::vbMinimized);
    ASSERT_TRUE(win::IsIconic(vForm->hWnd()));
    // An empty answer cancels the dialog; only the restore is under test.
    Answer("");
    SavePictureCommand();
    EXPECT_TRUE(seen_.shown);
    // The window is no longer iconic once the command has run.
    EXPECT_FALSE(win::IsIconic(vForm->hWnd()));
}

}  // namespace
}  // namespace tolvanix
