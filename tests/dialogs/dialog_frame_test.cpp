// The frame the dialogs share: their window, the activation step, the text
// boxes' procedure, loading only when shown, and closing from a device
// notice while a file dialog is up over the dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QStyle>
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
    TestDialog() : DialogFrame("tForm", u"测试", 3000, 2000) {
        onLoad = [this] { SubclassTextBoxes({&Text1, &Text2}); };
        CommPick.onClick = [this] { Pick(); };
    }
    TextBox Text1{this, "Text1"};
    TextBox Text2{this, "Text2"};
    platform::forms::CommandButton CommPick{this, "CommPick"};
    platform::forms::Label LabAfter{this, "LabAfter"};

    void Pick() {
        platform::forms::FileDialogRequest request;
        HookOpenDialog(request);
        answeredOk = platform::forms::ShowOpenFileDialog(request).ok;
        gCommonDialogWnd = 0;
        // The handler goes on after the file dialog, on its own form.
        LabAfter.SetCaption(QStringLiteral("after"));
        handlerFinished = true;
    }
    bool answeredOk = true;
    bool handlerFinished = false;
};

platform::forms::FormHolder<TestDialog> tForm;

class DialogFrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::RegistryStore::Default().DeleteKey(platform::RegHive::CurrentUser, "Software\\Tolvanix");
        kForm->Show();
        vForm->Show();
        Activate(*kForm);
        gTopmost = 0;
    }
    void TearDown() override {
        platform::forms::SetFileDialogScript({});
        tForm.Unload();
        gForm.Unload();
        lForm.Unload();
        bForm.Unload();
        gTopmost = 0;
        gOpenMode = OpenNone;
        gPlayState = PlayStopped;
        vForm.Unload();
        kForm.Unload();
        test::Drain();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void Activate(platform::forms::Form& form) {
        platform::SetActiveWindow(form.hWnd());
        QCoreApplication::processEvents();
    }
    // Runs `inside` once the next dialog is up, then closes it with Esc.
    static void WhileUp(std::function<void(platform::forms::Form&)> inside) {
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
    for (const std::int16_t topmost : {0, 1}) {
        SCOPED_TRACE(topmost);
        gTopmost = topmost;
        Activate(*kForm);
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
            owner = f.widget()->windowHandle()->transientParent();
        });
        ShowGotoDialog();
        QCoreApplication::processEvents();
        EXPECT_EQ(up, r.shown);
        if (r.shown) EXPECT_EQ(owner, r.window->widget()->windowHandle());
        if (!r.shown) EXPECT_FALSE(gForm.IsLoaded()) << "not even loaded";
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
    QGuiApplication::clipboard()->setText(QStringLiteral("粘贴"));
    TestDialog& d = *tForm;
    d.Show();
    const platform::Hwnd box = d.Text1.hWnd();
    EXPECT_EQ(platform::GetWindowProc(box), platform::WndProcIdOf(TextBoxWndProc));
    EXPECT_EQ(platform::GetWindowProc(d.Text2.hWnd()), platform::WndProcIdOf(TextBoxWndProc));
    QLineEdit* line = d.Text1.line();
    d.Text1.SetText(QStringLiteral("12:34"));
    line->setCursorPosition(5);
    struct Road {
        const char* name;
        std::function<void()> paste;
    };
    QMimeData dragged;
    dragged.setText(QStringLiteral("99"));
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

    const platform::WndProcId before = gTextOldWndProc;
    ASSERT_NE(before, 0);
    tForm.Unload();
    EXPECT_EQ(platform::GetWindowProc(box), before) << "given back at Unload";
}

// The ink of a label's text: pixels that differ from its background (the
// colour most pixels have).
int InkOf(QWidget* w) {
    const QImage image = w->grab().toImage();
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
    QRgb back = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            back = it.key();
        }
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(back)) + std::abs(qGreen(p) - qGreen(back)) +
                    std::abs(qBlue(p) - qBlue(back)) >
                90)
                ++n;
        }
    return n;
}

// The captions on a container and inside its picture boxes.
void CollectCaptioned(platform::forms::Container& on, std::vector<platform::forms::Control*>& out) {
    for (platform::forms::Control* c : on.Children()) {
        if (auto* box = dynamic_cast<platform::forms::PictureBox*>(c)) {
            if (box->widget()->isVisible()) CollectCaptioned(*box, out);
            continue;
        }
        QString caption;
        if (auto* l = dynamic_cast<platform::forms::Label*>(c)) caption = l->Caption();
        if (auto* b = dynamic_cast<platform::forms::CheckBox*>(c)) caption = b->Caption();
        if (auto* o = dynamic_cast<platform::forms::OptionButton*>(c)) caption = o->Caption();
        if (!caption.isEmpty() && c->widget()->isVisible()) out.push_back(c);
    }
}

// Every caption of the dialogs shows whole at the size of its control:
// drawn again 40 pixels larger each way (the same alignment, so the same
// glyphs), it shows no more ink.
TEST_F(DialogFrameTest, NoCaptionOfTheDialogsIsClipped) {
    gMediaKind = MediaFile;
    gDuration = 5999000;  // "99:59"
    gPartPlay = 1;
    const std::function<platform::forms::Form&()> dialogs[] = {
        []() -> platform::forms::Form& { return *gForm; }, []() -> platform::forms::Form& { return *lForm; },
        []() -> platform::forms::Form& { return *bForm; }, []() -> platform::forms::Form& { return *rForm; },
        []() -> platform::forms::Form& { return *sForm; },
    };
    for (const auto& open : dialogs) {
        platform::forms::Form& f = open();
        SCOPED_TRACE(f.Name().toStdString());
        f.Show();
        if (auto* r = dynamic_cast<RForm*>(&f)) {
            r->Lab1.SetCaption(QString::fromUtf16(kFFDShowIncomplete));
            r->Lab1.SetVisible(true);
        }
        auto* settings = dynamic_cast<SForm*>(&f);
        for (std::int16_t page = 1; page <= (settings != nullptr ? 3 : 1); ++page) {
            if (settings != nullptr) settings->ShowPage(page);
            std::vector<platform::forms::Control*> captioned;
            CollectCaptioned(f, captioned);
            for (platform::forms::Control* c : captioned) {
                SCOPED_TRACE(c->Name().toStdString());
                QWidget* w = c->widget();
                auto* label = dynamic_cast<platform::forms::Label*>(c);
                if (label == nullptr) {
                    // A check box or an option: its caption fits beside the box.
                    const QString caption = w->property("text").toString();
                    const int need = w->fontMetrics().horizontalAdvance(caption) +
                                     w->style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                                     w->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
                    EXPECT_LE(need, w->width()) << caption.toStdString();
                    EXPECT_LE(w->fontMetrics().tightBoundingRect(caption).height(), w->height());
                    continue;
                }
                const int fitted = InkOf(w);
                const QSize size = w->size();
                // A wrapped caption keeps its lines: only the height grows.
                w->resize(size + QSize(label->WordWrap() ? 0 : 40, 40));
                const int roomy = InkOf(w);
                w->resize(size);
                EXPECT_GT(fitted, 0);
                EXPECT_EQ(fitted, roomy) << "in " << size.width() << "x" << size.height();
            }
        }
        f.Unload();
    }
    gSettingsPage = 1;
    gPartPlay = 0;
    gMediaKind = MediaNone;
    gDuration = 0;
}

// A device notice closes the open dialog while a file dialog opened from it
// is up: the file dialog closes first, the handler that opened it finishes
// on a dialog that still exists, and the dialog goes after its loop ended.
TEST_F(DialogFrameTest, ADeviceCloseWithAFileDialogUpClosesTheInnerOneFirst) {
    bool fileDialogWasUp = false;
    platform::forms::SetFileDialogScript([&](QFileDialog*) {
        fileDialogWasUp = platform::forms::ActiveFileDialog() != 0;
        CloseOpenDialog();  // as the removal of the open disc does
    });
    std::weak_ptr<bool> alive;
    bool finished = false;
    QString after;
    QTimer::singleShot(0, [&] {
        TestDialog* d = tForm.IfLoaded();
        ASSERT_NE(d, nullptr);
        alive = d->AliveToken();
        gDialogWnd = d->hWnd();
        d->CommPick.PerformClick();
        finished = d->handlerFinished;
        after = d->LabAfter.Caption();
    });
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
