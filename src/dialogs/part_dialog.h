// The part-range dialog lForm "设置局部": the A-B part range on a mini bar,
// as two percentages of the whole media with up and down arrows, and as two
// times. The caret of a percentage box rests on one of three slots, which
// choose the arrows' step (a tenth, one or ten per cent). OK applies the
// range shown to the program and both range shapes and leaves the dialog
// open; the lock box "禁止修改" acts at once.
#pragma once

#include <QString>

#include <cstdint>

#include "dialogs/dialog_frame.h"
#include "platform/forms/controls.h"

namespace tolvanix {

// "12.5%" of a count of tenths of a per cent, and back ("12.5%" is 125).
QString PercentText(std::int32_t tenths);
std::int32_t PercentTenths(const QString& text);
// The tenths of a per cent a bar value is of gBarWidth, to the nearest.
std::int32_t BarTenths(std::int32_t x);
// Where the caret comes to rest in a percentage text of length len.
enum class CaretMove { Focus, Backward, Forward, OtherKey };
int SnapCaret(int selStart, int len, CaretMove how);
// The step, in tenths, of the caret slot k = len + 1 - selStart: 1, 10 or
// 100; 0 for any other slot.
std::int32_t StepOfSlot(int k);

class LForm : public DialogFrame {
  public:
    LForm();

    platform::forms::Line Line1{this, "Line1"};
    platform::forms::Line Line2{this, "Line2"};
    platform::forms::Line Line31{this, "Line31"};
    platform::forms::Line Line32{this, "Line32"};
    platform::forms::Label Lab11{this, "Lab11"};
    platform::forms::Label Lab12{this, "Lab12"};
    platform::forms::TextBox Text11{this, "Text11"};
    platform::forms::Label Lab111{this, "Lab111"};  // start up
    platform::forms::Label Lab112{this, "Lab112"};  // start down
    platform::forms::TextBox Text12{this, "Text12"};
    platform::forms::Label Lab121{this, "Lab121"};  // end up
    platform::forms::Label Lab122{this, "Lab122"};  // end down
    platform::forms::Label Lab21{this, "Lab21"};
    platform::forms::Label Lab22{this, "Lab22"};
    platform::forms::TextBox Text21{this, "Text21"};
    platform::forms::TextBox Text22{this, "Text22"};
    platform::forms::CommandButton Comm1{this, "Comm1"};  // "确定", Enter
    platform::forms::CommandButton Comm2{this, "Comm2"};  // "取消", Esc
    platform::forms::CheckBox Check1{this, "Check1"};     // "禁止修改"

    enum class Arrow { StartUp, StartDown, EndUp, EndDown };
    void ArrowClick(Arrow arrow);
    void Comm1_Click();
    void Check1_Click();

  private:
    void Design();
    void Form_Load();
    void Snap(platform::forms::TextBox& box, CaretMove how);
    void EnableArrows(bool on);
};

extern platform::forms::FormHolder<LForm> lForm;

}  // namespace tolvanix
