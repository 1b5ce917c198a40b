// The frame the dialogs share: their window, the activation step, the text
// boxes' procedure, loading only when shown, and closing from a device
// notice while a file dialog is up over the dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFontInfo>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <vector>

#include "core/open_road.h"
#include "core/play_modes.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "dialogs/dialogs.h"
#include "mainwindow/form_helpers.h"
#include "mainwindow/main_form.h"
#include "mainwindow/window_procs.h"
#include "platform/forms/common_dialog.h"
#include "platform/registry/registry_store.h"
#include "platform/widget_events.h"
#include "platform/win/win.h"
#include "videowindow/video_form.h"

namespace tolvanix {
namespace {

using platform::forms::TextBox;

// A dialog on the frame with two value boxes and a button that opens a file
// dialog, as the settings dialog's pickers do.
class TestDialog : public DialogFrame {
  public:
    // The frame gets the form name, caption and a width and height. onLoad subclasses both text
    // boxes when the form loads, which the paste test checks through their window procedures.
    TestDialog() : DialogFrame("tForm", u"测试", 3000, 2000) {
        onLoad = [this] { SubclassTextBoxes({&Text1, &Text2}); };
        CommPick.onClick = [this] { Pick(); };
    }
    TextBox Text1{this, "Text1"};
    TextBox Text2{this, "Text2"};
    platform::forms::CommandButton CommPick{this, "CommPick"};
    platform::forms::Label LabAfter{this, "LabAfter"};

    // Opens a hooked file dialog, then clears gCommonDialogWnd and changes its own label. The
    // device-close test checks this tail still runs after the dialog was closed underneath it.
    void Pick() {
        platform::forms::FileDialogRequest request;
        HookOpenDialog(request);
        answeredOk = platform::forms::ShowOpenFileDialog(request).ok;
        gCommonDialogWnd = 0;
        // The handler goes on after the file dialog, on its own form.
        LabAfter.SetCaption(QStringLiteral("after"));
        handlerFinished = true;
    }
    // answeredOk starts true, so a cancelled file dialog shows up as false.
    bool answeredOk = true;
    bool handlerFinished = false;
};

platform::forms::FormHolder<TestDialog> tForm;

class DialogFrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Removing the program's key gives each test the default settings.
        platform::RegistryStore::Default().DeleteKey(platform::RegHive::CurrentUser, "Software\\Tolvanix");
        // Both main windows are shown and the main one activated: an opener run with neither
        // active makes no dialog, as the owner test shows.
        kForm->Show();
        vForm->Show();
        Activate(*kForm);
        gTopmost = 0;
    }
    void TearDown() override {
        // Clears the file dialog script so a later test's file dialog runs unscripted.
        platform::forms::SetFileDialogScript({});
        tForm.Unload();
        gForm.Unload();
        lForm.Unload();
        bForm.Unload();
        gTopmost = 0;
        // The open mode and play state are process-wide globals that tests set, so they are put
        // back here.
        gOpenMode = OpenNone;
        gPlayState = PlayStopped;
        vForm.Unload();
        kForm.Unload();
        // Drains pending events, then runs deferred deletions so unloaded forms are freed before
        // the next test.
        test::Drain();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void Activate(platform::forms::Form& form) {
        platform::SetActiveWindow(form.hWnd());
        // processEvents lets the activation take effect before an opener reads the active window.
        QCoreApplication::processEvents();
    }
    // Runs `inside` once the next dialog is up, then closes it with Esc.
    static void WhileUp(std::function<void(platform::forms::Form&)> inside) {
        // The zero timer fires inside the opener's modal loop. It unloads the first form with a
        // modal loop up, which ends that loop so the opener returns. If no dialog is up, `inside`
        // never runs.
        QTimer::singleShot(0, [inside] {
            QCoreApplication::processEvents();
            for (platform::forms::Form* f : platform::forms::LoadedForms()) {
                if (f->IsModalUp()) {
                    inside(*f);
                    if (f->IsLoaded()) f->Unload();
                    return;
                }
            }
        });
    }
};

TEST_F(DialogFrameTest, EveryDialogHasTheFramesWindow) {
    struct Row {
        const char* name;
        std::function<platform::forms::Form&()> form;
        const char16_t* caption;
        float width, height;  // client area, twips
    };
    const Row rows[] = {
        {"gForm", []() -> platform::forms::Form& { return *gForm; }, u"转到", 3720, 2295},
        {"lForm", []() -> platform::forms::Form& { return *lForm; }, u"设置局部", 3720, 2520},
        {"eForm", []() -> platform::forms::Form& { return *eForm; }, u"扩展类型", 3825, 4140},
        {"cForm", []() -> platform::forms::Form& { return *cForm; }, u"关联文件", 3030, 4545},
        {"rForm", []() -> platform::forms::Form& { return *rForm; }, u"注册滤镜", 3900, 3030},
        {"bForm", []() -> platform::forms::Form& { return *bForm; }, u"关于", 2460, 1995},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        platform::forms::Form& f = r.form();
        EXPECT_EQ(f.Caption(), QString::fromUtf16(r.caption));
        // Twips over 15 give pixels. For example, 3720 x 2295 twips is 248 x 153 pixels.
        EXPECT_EQ(f.widget()->size(), QSize(static_cast<int>(r.width / 15), static_cast<int>(r.height / 15)))
            << "the client area";
        EXPECT_EQ(f.BorderStyle(), platform::forms::vbFixedDialog);
        EXPECT_FALSE(f.ShowInTaskbar());
        EXPECT_FALSE(f.widget()->windowFlags() & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(f.widget()->windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_TRUE(f.widget()->windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_EQ(f.BackColor(), kDialogBackColor);
        EXPECT_EQ(f.StartUpPosition(), 2) << "centred on the screen";
        EXPECT_EQ(f.FontSize(), kDialogFontSize);
        f.Unload();
    }
}

TEST_F(DialogFrameTest, ActivationRecordsTheDialogAndFollowsTheTopmostSetting) {
    gOpenMode = OpenSeekable;
    gPlayState = PlayPaused;
    // onTop starts opposite to the expected value, so a callback that never ran fails the check.
    for (const std::int16_t topmost : {0, 1}) {
        SCOPED_TRACE(topmost);
        gTopmost = topmost;
        Activate(*kForm);
        // recorded and own start different, so a callback that never ran fails EXPECT_EQ.
        platform::Hwnd recorded = 0, own = -1;
        bool onTop = !topmost;
        WhileUp([&](platform::forms::Form& f) {
            recorded = gDialogWnd;
            own = f.hWnd();
            onTop = platform::IsTopmost(f.hWnd());
        });
        ShowGotoDialog();
        EXPECT_EQ(recorded, own);
        EXPECT_EQ(onTop, topmost == 1);
        EXPECT_EQ(gDialogWnd, 0) << "the opener clears it";
    }
}

TEST_F(DialogFrameTest, TheActiveMainWindowOwnsTheDialogAndNoneIsMadeWithoutOne) {
    gOpenMode = OpenSeekable;
    gPlayState = PlayPaused;
    struct Row {
        const char* active;
        platform::forms::Form* window;  // the window active when the opener runs
        bool shown;
    };
    // A form that is neither the main window nor the video window.
    platform::forms::Form stranger("stranger");
    stranger.Show();
    const Row rows[] = {
        {"main window", &*kForm, true}, {"video window", &*vForm, true}, {"neither", &stranger, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.active);
        Activate(*r.window);
        QWindow* owner = nullptr;
        bool up = false;
        WhileUp([&](platform::forms::Form& f) {
            up = true;
            // The owner is read as the transient parent of the dialog's window.
            owner = f.widget()->windowHandle()->transientParent();
        });
        ShowGotoDialog();
        QCoreApplication::processEvents();
        EXPECT_EQ(up, r.shown);
        if (r.shown) {
            EXPECT_EQ(owner, r.window->widget()->windowHandle());
        }
        if (!r.shown) {
            EXPECT_FALSE(gForm.IsLoaded()) << "not even loaded";
        }
        // Both main windows stay enabled in every row, including the one where no dialog was made.
        EXPECT_TRUE(kForm->Enabled());
        EXPECT_TRUE(vForm->Enabled());
    }
}

TEST_F(DialogFrameTest, EachShowingLoadsTheCurrentValues) {
    gMediaKind = MediaFile;
    gOpenMode = OpenSeekable;
    gPlayState = PlayPaused;
    gDuration = 600000;
    QStringList seen;
    // Positions are in milliseconds: 65000 shows as "1:05" and 125000 as "2:05". Seeing both
    // proves each showing reloads the values.
    for (const std::int32_t position : {65000, 125000}) {
        gPosition = position;
        Activate(*kForm);
        WhileUp([&](platform::forms::Form&) { seen << gForm->Text3.Text(); });
        ShowGotoDialog();
    }
    EXPECT_EQ(seen, (QStringList{"1:05", "2:05"}));
    gMediaKind = MediaNone;
    gDuration = 0;
    gPosition = 0;
}

TEST_F(DialogFrameTest, ValueBoxesSelectAllOnDoubleClickRefuseEveryPasteAndGetTheirProcedureBack) {
    // The clipboard holds text, so any paste that got through would change the box.
    QGuiApplication::clipboard()->setText(QStringLiteral("粘贴"));
    TestDialog& d = *tForm;
    d.Show();
    const platform::Hwnd box = d.Text1.hWnd();
    EXPECT_EQ(platform::GetWindowProc(box), platform::WndProcIdOf(TextBoxWndProc));
    EXPECT_EQ(platform::GetWindowProc(d.Text2.hWnd()), platform::WndProcIdOf(TextBoxWndProc));
    QLineEdit* line = d.Text1.line();
    d.Text1.SetText(QStringLiteral("12:34"));
    // The cursor sits at the end, so a paste would append to "12:34".
    line->setCursorPosition(5);
    struct Road {
        const char* name;
        std::function<void()> paste;
    };
    QMimeData dragged;
    dragged.setText(QStringLiteral("99"));
    // Six ways text could enter the box. Each must leave "12:34" unchanged.
    const Road roads[] = {
        {"Ctrl+V", [&] { test::Key(line, Qt::Key_V, Qt::ControlModifier); }},
        {"Shift+Insert", [&] { test::Key(line, Qt::Key_Insert, Qt::ShiftModifier); }},
        {"middle button",
         [&] {
             test::Click(line, {5, 5}, Qt::MiddleButton);
         }},
        {"dropped text",
         [&] {
             test::DropOn(line, &dragged, {5, 5});
         }},
        {"the box's menu",
         [&] {
             QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(5, 5), line->mapToGlobal(QPoint(5, 5)));
             QApplication::sendEvent(line, &e);
             // The box's context menu is the active popup. Its paste action is found by object
             // name and triggered.
             auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
             ASSERT_NE(menu, nullptr);
             for (QAction* a : menu->actions())
                 if (a->objectName() == QLatin1String("edit-paste")) a->trigger();
             menu->close();
         }},
        {"a paste request", [&] { platform::SendMessage(box, platform::WM_PASTE, 0, 0); }},
    };
    for (const Road& r : roads) {
        SCOPED_TRACE(r.name);
        r.paste();
        EXPECT_EQ(d.Text1.Text(), QStringLiteral("12:34"));
    }
    test::Mouse(line, QEvent::MouseButtonDblClick, {5, 5});
    EXPECT_EQ(line->selectedText(), QStringLiteral("12:34")) << "the whole text, not a word";

    // gTextOldWndProc holds the procedure replaced when the box was subclassed. Unloading must
    // restore it.
    const platform::WndProcId before = gTextOldWndProc;
    ASSERT_NE(before, 0);
    tForm.Unload();
    EXPECT_EQ(platform::GetWindowProc(box), before) << "given back at Unload";
}

// The captions on a container and inside its picture boxes that show.
void CollectCaptioned(platform::forms::Container& on, std::vector<platform::forms::Control*>& out) {
    // Picture boxes are searched only when visible, so controls on hidden pages are skipped. The
    // boxes themselves are never collected.
    for (platform::forms::Control* c : on.Children()) {
        if (auto* box = dynamic_cast<platform::forms::PictureBox*>(c)) {
            if (box->widget()->isVisible()) CollectCaptioned(*box, out);
            continue;
        }
        QString caption;
        if (auto* l = dynamic_cast<platform::forms::Label*>(c)) caption = l->Caption();
        if (auto* b = dynamic_cast<platform::forms::CheckBox*>(c)) caption = b->Caption();
        if (auto* o = dynamic_cast<platform::forms::OptionButton*>(c)) caption = o->Caption();
        if (auto* b = dynamic_cast<platform::forms::CommandButton*>(c)) caption = b->Caption();
        // A button outside the window (reached by Esc only) shows nothing.
        if (!caption.isEmpty() && c->widget()->isVisible() && c->Left() >= 0) out.push_back(c);
    }
}

// What a widget draws of its caption: the pixels that change when the
// caption goes, at the given size.
QImage Grab(QWidget* w, const QSize& size) {
    // The widget's size is restored, so grabbing at another size leaves the layout as it was.
    const QSize before = w->size();
    w->resize(size);
    const QImage image = w->grab().toImage();
    w->resize(before);
    return image;
}
int CaptionInk(QWidget* w, const QSize& size, QRect* where = nullptr) {
    // Ink is the set of pixels that differ between drawing with and without the caption. Their
    // bounding box is returned through `where`.
    const QString caption = w->property("text").toString();
    const QImage with = Grab(w, size);
    w->setProperty("text", QString());
    const QImage without = Grab(w, size);
    w->setProperty("text", caption);
    int n = 0;
    QRect box;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y)) {
                ++n;
                box |= QRect(x, y, 1, 1);
            }
    if (where != nullptr) *where = box;
    return n;
}

// A caption shows whole: drawn again 40 pixels larger each way (the same
// alignment, so the same glyphs; a wrapped label only taller) it shows no
// more ink; a label's ink lies inside the box that holds it, a button's
// inside its bevel, and a check box shows its box whole.
void ExpectWhole(platform::forms::Control& c) {
    QWidget* w = c.widget();
    const QString caption = w->property("text").toString();
    SCOPED_TRACE(caption.toStdString());
    const QSize size = w->size();
    if (auto* label = dynamic_cast<platform::forms::Label*>(&c)) {
        QRect ink;
        const int fitted = CaptionInk(w, size, &ink);
        // If the larger drawing shows the same ink count, nothing was clipped at the real size.
        const int roomy = CaptionInk(w, size + QSize(label->WordWrap() ? 0 : 40, 40));
        EXPECT_GT(fitted, 0);
        EXPECT_EQ(fitted, roomy) << "in " << size.width() << "x" << size.height();
        // The ink is moved into the parent's coordinates, which catches a label that runs past the
        // container holding it.
        const QRect inParent = ink.translated(w->pos());
        EXPECT_TRUE(w->parentWidget()->rect().contains(inParent)) << "the box that holds it cuts it";
        return;
    }
    // A button only taller: wider, a wrapped caption would fit on one line.
    const bool button = qobject_cast<QPushButton*>(w) != nullptr;
    QRect ink;
    const int fitted = CaptionInk(w, size, &ink);
    const int roomy = CaptionInk(w, size + QSize(button ? 0 : 40, 40));
    EXPECT_GT(fitted, 0);
    EXPECT_EQ(fitted, roomy) << "in " << size.width() << "x" << size.height();
    if (button) {
        QStyleOptionButton option;
        option.initFrom(w);
        // SE_PushButtonContents is the style's area inside the button's frame.
        const QRect bevel = w->style()->subElementRect(QStyle::SE_PushButtonContents, &option, w);
        EXPECT_TRUE(bevel.contains(ink)) << "touches the bevel";
        return;
    }
    QStyleOptionButton option;
    option.initFrom(w);
    const bool exclusive = qobject_cast<QRadioButton*>(w) != nullptr;
    const QRect indicator = w->style()->subElementRect(
        exclusive ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, w);
    // The check or radio indicator must lie wholly inside the widget.
    EXPECT_TRUE(w->rect().contains(indicator)) << "its box is cut";
}

// Every caption of the eight dialogs and of the strip shows whole at the
// size of its control.
TEST_F(DialogFrameTest, NoCaptionOfTheDialogsIsClipped) {
    gMediaKind = MediaFile;
    gDuration = 5999000;  // "99:59"
    gPartPlay = 1;
    const std::function<platform::forms::Form&()> dialogs[] = {
        []() -> platform::forms::Form& { return *gForm; }, []() -> platform::forms::Form& { return *lForm; },
        []() -> platform::forms::Form& { return *sForm; }, []() -> platform::forms::Form& { return *eForm; },
        []() -> platform::forms::Form& { return *aForm; }, []() -> platform::forms::Form& { return *cForm; },
        []() -> platform::forms::Form& { return *rForm; }, []() -> platform::forms::Form& { return *bForm; },
    };
    for (const auto& open : dialogs) {
        platform::forms::Form& f = open();
        SCOPED_TRACE(f.Name().toStdString());
        f.Show();
        // The registration dialog is given its long incomplete-pack text, made visible, so that
        // caption is checked too.
        if (auto* r = dynamic_cast<RForm*>(&f)) {
            r->Lab1.SetCaption(QString::fromUtf16(kFFDShowIncomplete));
            r->Lab1.SetVisible(true);
        }
        auto* settings = dynamic_cast<SForm*>(&f);
        // The settings dialog is checked on each of its three pages; the other dialogs once.
        for (std::int16_t page = 1; page <= (settings != nullptr ? 3 : 1); ++page) {
            if (settings != nullptr) settings->ShowPage(page);
            std::vector<platform::forms::Control*> captioned;
            CollectCaptioned(f, captioned);
            // More than two captions per page, so an empty collection can't pass unnoticed.
            EXPECT_GT(captioned.size(), 2u);
            for (platform::forms::Control* c : captioned) {
                SCOPED_TRACE(c->Name().toStdString());
                ExpectWhole(*c);
            }
        }
        f.Unload();
    }
    // The strip's own labels, the information line with a status text.
    kForm->LabPlayInfo.SetCaption(QStringLiteral("正在播放 青柚.mp4"));
    kForm->LabPlayTime.SetCaption(QStringLiteral("99:59/99:59"));
    std::vector<platform::forms::Control*> strip;
    CollectCaptioned(*kForm, strip);
    EXPECT_GE(strip.size(), 12u) << "the information line, the time and the ten buttons";
    for (platform::forms::Control* c : strip) {
        SCOPED_TRACE(c->Place("").toStdString());
        ExpectWhole(*c);
    }
    // Puts back the globals this test and the settings pages changed.
    gSettingsPage = 1;
    gPartPlay = 0;
    gMediaKind = MediaNone;
    gDuration = 0;
}

// The design's "宋体" is drawn in the Song face, at the design's own size
// wherever its place lets it show whole.
TEST_F(DialogFrameTest, TheDialogsUseTheSongFaceAtTheirDesignSizes) {
    struct Row {
        const char* name;
        std::function<platform::forms::Control&()> control;
        float points;
    };
    const Row rows[] = {
        {"gForm.Lab3", []() -> platform::forms::Control& { return gForm->Lab3; }, 9},
        {"sForm.Lab22", []() -> platform::forms::Control& { return sForm->Lab22; }, 12},
        {"sForm.Option21", []() -> platform::forms::Control& { return sForm->Option21; }, 10.5f},
        {"cForm.Check14", []() -> platform::forms::Control& { return cForm->Check(14); }, 9},
        {"sForm.Lab18", []() -> platform::forms::Control& { return sForm->Lab18; }, 10.5f},
        {"eForm.Lab1", []() -> platform::forms::Control& { return eForm->Lab1; }, 12},
        {"aForm.Lab1", []() -> platform::forms::Control& { return aForm->Lab1; }, 10.5f},
        {"bForm.Lab3", []() -> platform::forms::Control& { return bForm->Lab3; }, 10.5f},
        {"rForm.Check1", []() -> platform::forms::Control& { return rForm->Check1; }, 10.5f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        platform::forms::Control& c = r.control();
        // QFontInfo reports the family actually matched, not the one requested. So this checks the
        // face really resolves.
        EXPECT_EQ(QFontInfo(c.widget()->font()).family(), QStringLiteral("AR PL UMing CN"));
        EXPECT_FLOAT_EQ(c.FontSize(), r.points);
    }
    // Referencing each holder above loaded these forms, so all are unloaded here.
    for (platform::forms::Form* f :
         {static_cast<platform::forms::Form*>(&*gForm), static_cast<platform::forms::Form*>(&*sForm),
          static_cast<platform::forms::Form*>(&*eForm), static_cast<platform::forms::Form*>(&*aForm),
          static_cast<platform::forms::Form*>(&*bForm), static_cast<platform::forms::Form*>(&*rForm),
          static_cast<platform::forms::Form*>(&*cForm)})
        f->Unload();
}

// The sixteen built-in types show at once, without a scroll bar; the box
// for a new type has no border.
TEST_F(DialogFrameTest, TheCustomTypesDialogShowsEveryBuiltInTypeAndABorderlessBox) {
    EForm& e = *eForm;
    e.Show();
    QListWidget* list = e.List1.list();
    ASSERT_EQ(list->count(), 16);
    EXPECT_FALSE(list->verticalScrollBar()->isVisible());
    // The last item's bottom lies inside the viewport, so all sixteen are visible without
    // scrolling.
    EXPECT_LE(list->visualItemRect(list->item(15)).bottom(), list->viewport()->height() - 1);
    EXPECT_FALSE(e.Text1.line()->hasFrame());
    eForm.Unload();
}

// A device notice closes the open dialog while a file dialog opened from it
// is up: the file dialog closes first, the handler that opened it finishes
// on a dialog that still exists, and the dialog goes after its loop ended.
TEST_F(DialogFrameTest, ADeviceCloseWithAFileDialogUpClosesTheInnerOneFirst) {
    bool fileDialogWasUp = false;
    // The script runs while the file dialog is showing. It checks that a file dialog is active,
    // then closes the outer dialog from inside it.
    platform::forms::SetFileDialogScript([&](QFileDialog*) {
        fileDialogWasUp = platform::forms::ActiveFileDialog() != 0;
        CloseOpenDialog();  // as the removal of the open disc does
    });
    std::weak_ptr<bool> alive;
    bool finished = false;
    QString after;
    // The timer fires inside ShowModalDialogOf's loop. PerformClick runs Pick, which blocks in the
    // file dialog until the script closes everything. Reading the flag and label afterwards shows
    // the dialog object still existed.
    QTimer::singleShot(0, [&] {
        TestDialog* d = tForm.IfLoaded();
        ASSERT_NE(d, nullptr);
        alive = d->AliveToken();
        // Records this dialog as the open one, the value the activation test sees while a dialog
        // is up.
        gDialogWnd = d->hWnd();
        d->CommPick.PerformClick();
        finished = d->handlerFinished;
        after = d->LabAfter.Caption();
    });
    // Returns once the dialog's modal loop has ended.
    ShowModalDialogOf(tForm);
    EXPECT_TRUE(fileDialogWasUp);
    EXPECT_TRUE(finished) << "the picker's handler ran to its end";
    EXPECT_EQ(after, QStringLiteral("after"));
    EXPECT_FALSE(tForm.IsLoaded());
    EXPECT_EQ(platform::forms::ActiveFileDialog(), 0);
    EXPECT_EQ(platform::forms::ModalLoopsRunning(), 0);
    test::Drain();
    EXPECT_TRUE(alive.expired()) << "freed once its modal loop had ended";
}

}  // namespace
}  // namespace tolvanix
