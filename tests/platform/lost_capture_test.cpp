// A button held on a control whose release will not come there: the
// control is told (LostCapture) and its click state is forgotten. Also the
// label's Change and moves without a button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <functional>

#include "platform/forms/forms.h"
#include "widget_events.h"

using namespace tolvanix::platform::forms;
using tolvanix::test::Mouse;

namespace {

class CaptureForm : public Form {
  public:
    CaptureForm() : Form("captureForm") {
        Move(1500, 1500, 4500, 3000);
        Pic.Move(0, 0, 3000, 1500);
        Lab.Move(150, 150, 1200, 300);
    }
    PictureBox Pic{this, "Pic"};
    Label Lab{&Pic, "Lab"};
};

TEST(LostCapture, IsRaisedOnceWhenTheHeldButtonGoesMissing) {
    struct Case {
        const char* how;
        std::function<void(CaptureForm&)> lose;
    };
    const Case cases[] = {
        {"a move arrives with the button up",
         [](CaptureForm& f) {
             Mouse(f.Lab.widget(), QEvent::MouseMove, {5, 5}, Qt::NoButton);
         }},
        {"the window is deactivated",
         [](CaptureForm& f) {
             QEvent e(QEvent::WindowDeactivate);
             QApplication::sendEvent(f.Lab.widget(), &e);
         }},
        {"the control is hidden", [](CaptureForm& f) { f.Lab.SetVisible(false); }},
        {"the control is disabled", [](CaptureForm& f) { f.Lab.SetEnabled(false); }},
    };
    for (const Case& c : cases) {
        CaptureForm form;
        form.Show();
        int lost = 0, clicks = 0, moves = 0;
        form.Lab.onLostCapture = [&] { ++lost; };
        form.Lab.onClick = [&] { ++clicks; };
        form.Lab.onMouseMove = [&](std::int16_t, std::int16_t, float, float) { ++moves; };
        Mouse(form.Lab.widget(), QEvent::MouseButtonPress, {5, 5});
        Mouse(form.Lab.widget(), QEvent::MouseMove, {6, 5});  // still held: nothing lost
        EXPECT_EQ(lost, 0) << c.how;
        c.lose(form);
        EXPECT_EQ(lost, 1) << c.how;
        // Nothing more to lose, and a late release is no click.
        Mouse(form.Lab.widget(), QEvent::MouseMove, {7, 5}, Qt::NoButton);
        Mouse(form.Lab.widget(), QEvent::MouseButtonRelease, {7, 5});
        EXPECT_EQ(lost, 1) << c.how;
        EXPECT_EQ(clicks, 0) << c.how;
        EXPECT_GE(moves, 1) << c.how;
    }
}

TEST(LostCapture, IsNotRaisedForAReleaseThatComes) {
    CaptureForm form;
    form.Show();
    int lost = 0, clicks = 0;
    form.Lab.onLostCapture = [&] { ++lost; };
    form.Lab.onClick = [&] { ++clicks; };
    tolvanix::test::DoubleClick(form.Lab.widget());
    Mouse(form.Lab.widget(), QEvent::MouseMove, {5, 5}, Qt::NoButton);
    QEvent e(QEvent::WindowDeactivate);
    QApplication::sendEvent(form.Lab.widget(), &e);
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(clicks, 1);
}

TEST(ControlEvents, LabelsRaiseChangeAndEveryControlFollowsThePointer) {
    CaptureForm form;
    QStringList seen;
    form.Lab.onChange = [&] { seen << form.Lab.Caption(); };
    form.Lab.SetCaption("0:01/0:10");
    form.Lab.SetCaption("0:01/0:10");  // the same text is no change
    form.Lab.SetCaption("0:02/0:10");
    EXPECT_EQ(seen, (QStringList{"0:01/0:10", "0:02/0:10"}));
    // Moves without a button held reach the controls (hover).
    EXPECT_TRUE(form.Lab.widget()->hasMouseTracking());
    EXPECT_TRUE(form.Pic.widget()->hasMouseTracking());
}

}  // namespace
