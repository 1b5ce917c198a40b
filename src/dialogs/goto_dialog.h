// The go-to dialog gForm "转到": the play range on a mini bar with its start
// and end times, and a box for the time to go to, offered at the current
// position. OK moves both position thumbs there, held to the range, and
// seeks; Cancel changes nothing. The range is the A-B part range, or the
// selected segment while a file plays in the segment preview.
#pragma once

#include <QString>

#include <cstdint>

#include "dialogs/dialog_frame.h"
#include "platform/forms/controls.h"

namespace tolvanix {

// The typed time as it reads once the box is left: a bare number is whole
// minutes ("7" gives "7:00"); with ":" the text is a decimal number whose
// point is the ":" and gets exactly two decimals, a half rounded upward
// ("3:5" gives "3:50", "1:234" "1:23", ":5" "0:50").
QString NormaliseTypedTime(const QString& typed);
// A time text read as that decimal number times 100 ("3:75" is 375).
std::int64_t TimeTextHundredths(const QString& text);
// The typed time held to the range [start, end] as the box shows it when it
// is left: the start's text before the start, the end's text after the end,
// else the typed time with seconds of 60 or more carried into the minutes.
QString HoldTypedTime(const QString& typed, const QString& startText, const QString& endText);
// The key filter of the box: digits, ":" and Backspace, and never a second
// ":" (one inside the selection may be typed over).
bool TypedTimeKeyAllowed(std::int16_t ascii, const QString& text, int selStart, int selLength);
// What an input method may leave in the box: digits and at most one ":".
bool TypedTimeTextAllowed(const QString& text);

// The play range in bar units: the selected segment in the segment preview,
// else the part range.
struct BarRange {
    std::int32_t start;
    std::int32_t end;
};
BarRange GotoRange();

class GForm : public DialogFrame {
  public:
    GForm();

    platform::forms::Line Line1{this, "Line1"};
    platform::forms::Line Line2{this, "Line2"};
    platform::forms::Line Line31{this, "Line31"};
    platform::forms::Line Line32{this, "Line32"};
    platform::forms::Label Lab11{this, "Lab11"};
    platform::forms::Label Lab12{this, "Lab12"};
    platform::forms::Label Lab21{this, "Lab21"};
    platform::forms::Label Lab22{this, "Lab22"};
    platform::forms::TextBox Text1{this, "Text1"};
    platform::forms::TextBox Text2{this, "Text2"};
    platform::forms::Label Lab3{this, "Lab3"};
    platform::forms::TextBox Text3{this, "Text3"};
    platform::forms::CommandButton Comm1{this, "Comm1"};  // "确定", Enter
    platform::forms::CommandButton Comm2{this, "Comm2"};  // "取消", Esc

    // Text3 left for another control of the dialog.
    void NormaliseText3();
    void Comm1_Click();

  private:
    void Design();
    void Form_Load();
    // True when the list or disc play-all that the opener parked would go
    // on from the ended media: OK then leaves it to the play tick.
    static bool ParkedListGoesOn();
};

extern platform::forms::FormHolder<GForm> gForm;

}  // namespace tolvanix
