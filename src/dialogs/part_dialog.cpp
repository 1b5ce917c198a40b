/*
 * Shows the A-B part range in lForm and lets the user change it with arrow labels. Form_Load turns
 * gPartStart and gPartEnd into tenths of a per cent of gBarWidth and into play times, and draws
 * Line2 from the raw bar values. Each arrow click reads both percentage boxes, adds or takes off
 * the step that the caret slot chooses, and if the result stays in range it moves one end of Line2
 * and rewrites one time box. Snap and SnapCaret keep the caret on the slots that StepOfSlot knows.
 * OK reads the range back from Line2's ends rather than from the boxes.
 */
#include "dialogs/part_dialog.h"

#include <cmath>
#include <exception>

#include "core/playback_state.h"
#include "core/step_guard.h"
#include "core/transport.h"
#include "core/utilities.h"
#include "dialogs/mini_bar.h"
#include "mainwindow/main_form.h"
#include "mainwindow/position_bar.h"
#include "platform/text/val.h"

namespace tolvanix {

platform::forms::FormHolder<LForm> lForm;

namespace {

using platform::forms::RGB;

// The range shapes stand this far right of their bar's origin.
constexpr float kShapeOrigin = 60;
constexpr std::int32_t kBlue = RGB(0, 0, 255);
constexpr std::int32_t kGreen = RGB(0, 255, 0);
constexpr std::int32_t kRed = RGB(255, 0, 0);
// Upper bound of the end box; the start is held at 0 or more.
constexpr std::int32_t kWhole = 1000;  // 100.0% in tenths
// One tenth of a per cent of the fixed bar of 3000 is 3 bar units.
constexpr std::int32_t kBarUnitsPerTenth = 3;

// Key codes of the four arrow keys, as onKeyUp reports them.
constexpr int kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40;

void Button(platform::forms::CommandButton& button, const char16_t* caption, float left) {
    button.SetCaption(QString::fromUtf16(caption));
    // Both buttons sit on one row at 1650 and differ only in left.
    button.Move(left, 1650, 780, 360);
    UseDialogFont(button);
}

}  // namespace

QString PercentText(std::int32_t tenths) {
    // Whole per cents, then the tenth digit: 125 gives "12.5%" and 1000 gives "100.0%".
    return QString::number(tenths / 10) + u'.' + QString::number(tenths % 10) + u'%';
}

std::int32_t PercentTenths(const QString& text) {
    const qsizetype percent = text.indexOf(u'%');
    // Only the text before "%" is read, and the value is rounded to the nearest tenth: "12.5%"
    // gives 12.5, then 125.
    const double value = platform::Val(percent < 0 ? text : text.left(percent));
    return static_cast<std::int32_t>(std::nearbyint(value * 10.0));
}

std::int32_t BarTenths(std::int32_t x) {
    // A bar width of zero or less gives 0 rather than dividing by it. For example, x 750 on a
    // width of 3000 gives 0.25 × 1000 = 250, shown as "25.0%".
    if (gBarWidth <= 0) return 0;
    return static_cast<std::int32_t>(
        std::nearbyint(static_cast<double>(x) / static_cast<double>(gBarWidth) * 1000.0));
}

int SnapCaret(int selStart, int len, CaretMove how) {
    // For "12.5%" (len 5): a caret after the "%" goes to 4, just after the tenth digit. A caret at
    // 3, right after the point, goes forward to 4, stays put on other keys, and otherwise goes
    // back to 2.
    if (selStart == len) return len - 1;
    if (selStart == len - 2) {
        switch (how) {
            case CaretMove::Forward:
                return len - 1;
            case CaretMove::OtherKey:
                return selStart;
            default:
                return len - 3;
        }
    }
    // Anything left of len - 4 is pulled to it; in "12.5%" that is 1, the slot before the "2".
    if (selStart < len - 4) return len - 4;
    return selStart;
}

std::int32_t StepOfSlot(int k) {
    // In "12.5%", caret 4 gives k 2, a step of one tenth; caret 2 gives k 4, one per cent; caret 1
    // gives k 5, ten per cent. Caret 3 gives k 3, which gives 0 and makes the arrows do nothing.
    switch (k) {
        case 2:
            return 1;
        case 4:
            return 10;
        case 5:
            return 100;
        default:
            return 0;
    }
}

LForm::LForm() : DialogFrame("lForm", u"设置局部", 3720, 2520) {
    Design();
    onLoad = [this] { Form_Load(); };
    for (platform::forms::TextBox* box : {&Text11, &Text12}) {
        box->onGotFocus = [this, box] { Snap(*box, CaretMove::Focus); };
        box->onMouseUp = [this, box](std::int16_t, std::int16_t, float, float) {
            // The selection a click or drag leaves is dropped first, so Snap sees a plain caret.
            box->SetSelLength(0);
            Snap(*box, CaretMove::Focus);
        };
        box->onKeyUp = [this, box](std::int16_t& code, std::int16_t) {
            // Left and Up count as moving back and Right and Down as moving forward, which decides
            // where a caret at len - 2 goes.
            const CaretMove how = code == kKeyLeft || code == kKeyUp      ? CaretMove::Backward
                                  : code == kKeyRight || code == kKeyDown ? CaretMove::Forward
                                                                          : CaretMove::OtherKey;
            Snap(*box, how);
        };
    }
    Lab111.onClick = [this] { ArrowClick(Arrow::StartUp); };
    Lab112.onClick = [this] { ArrowClick(Arrow::StartDown); };
    Lab121.onClick = [this] { ArrowClick(Arrow::EndUp); };
    Lab122.onClick = [this] { ArrowClick(Arrow::EndDown); };
    Comm1.onClick = [this] { Comm1_Click(); };
    // Cancel applies nothing; only OK writes the globals.
    Comm2.onClick = [this] { Unload(); };
    Check1.onClick = [this] { Check1_Click(); };
}

void LForm::Design() {
    DesignMiniBar(Line1, Line2, Line31, Line32, Lab11, Lab12);
    ValueBox(Text11, 405, 675, 735, true);
    SmallTextLabel(Lab111, 1200, 600, 180, kGreen);
    Lab111.SetCaption(QStringLiteral("↑"));
    SmallTextLabel(Lab112, 1200, 840, 180, kGreen);
    Lab112.SetCaption(QStringLiteral("↓"));
    ValueBox(Text12, 2340, 675, 735, true);
    SmallTextLabel(Lab121, 3150, 600, 180, kGreen);
    Lab121.SetCaption(QStringLiteral("↑"));
    SmallTextLabel(Lab122, 3150, 840, 180, kGreen);
    Lab122.SetCaption(QStringLiteral("↓"));
    for (platform::forms::Label* arrow : {&Lab111, &Lab112, &Lab121, &Lab122})
        UseDialogFont(*arrow, kDefaultFontSize);
    CaptionLabel(Lab21, u"起始位置", 525, 990, 720, 180, kGreen);
    CaptionLabel(Lab22, u"结束位置", 2475, 990, 720, 180, kRed);
    ValueBox(Text21, 405, 1215, 975, true);
    ValueBox(Text22, 2355, 1215, 975, true);
    Button(Comm1, u"确定", 692);
    Comm1.SetDefault(true);
    Button(Comm2, u"取消", 2248);
    Comm2.SetCancel(true);
    Check1.SetCaption(QStringLiteral("禁止修改"));
    Check1.Move(405, 2160, 1095, 255);
    Check1.SetForeColor(kBlue);
    Check1.SetBackColor(RGB(0, 128, 128));
    UseDialogFont(Check1, kDefaultFontSize);
}

void LForm::Form_Load() {
    Guarded([&] {
        // The percentages are measured against gBarWidth, while Line2 below is drawn from the raw
        // bar values on the fixed 3000-unit mini bar.
        Text11.SetText(PercentText(BarTenths(gPartStart)));
        Text12.SetText(PercentText(BarTenths(gPartEnd)));
        // Without media, all three times read "0:00".
        if (gMediaKind <= MediaNone) {
            Lab12.SetCaption(QStringLiteral("0:00"));
            Text21.SetText(QStringLiteral("0:00"));
            Text22.SetText(QStringLiteral("0:00"));
        } else {
            Lab12.SetCaption(FormatPlayTime(gDuration));
            Text21.SetText(FormatPlayTime(BarToPosition(gPartStart)));
            Text22.SetText(FormatPlayTime(BarToPosition(gPartEnd)));
        }
        ShowMiniBarRange(Line2, gPartStart, gPartEnd);
        // Setting the box raises its Click, which puts the lock in force.
        Check1.SetValue(gPartEditable == 1 ? platform::forms::vbUnchecked : platform::forms::vbChecked);
        // The arrows work only while the range is marked editable, matching the unchecked lock
        // box.
        EnableArrows(gPartEditable == 1);
        SubclassTextBoxes({&Text11, &Text12, &Text21, &Text22});
    });
}

void LForm::Snap(platform::forms::TextBox& box, CaretMove how) {
    const int len = static_cast<int>(box.Text().size());
    const int at = box.SelStart();
    const int to = SnapCaret(at, len, how);
    // The caret is set only when it must move or a selection is showing; a caret already resting
    // on its slot is left alone.
    if (to != at || box.SelLength() != 0) box.SetSelStart(to);
}

void LForm::EnableArrows(bool on) {
    for (platform::forms::Label* arrow : {&Lab111, &Lab112, &Lab121, &Lab122}) arrow->SetEnabled(on);
}

void LForm::ArrowClick(Arrow arrow) {
    // The total time is refreshed when it no longer matches gDuration.
    if (Lab12.Caption() != FormatPlayTime(gDuration)) Lab12.SetCaption(FormatPlayTime(gDuration));
    const bool start = arrow == Arrow::StartUp || arrow == Arrow::StartDown;
    platform::forms::TextBox& box = start ? Text11 : Text12;
    // The box takes focus and its caret is snapped before the slot is read, so a caret off any
    // slot lands on one.
    box.SetFocus();
    Snap(box, CaretMove::Focus);
    // k counts from the end of the text, so it still points at the same digit after the text grows
    // or shrinks.
    const int k = static_cast<int>(box.Text().size()) + 1 - box.SelStart();
    const std::int32_t step = StepOfSlot(k);
    const std::int32_t s = PercentTenths(Text11.Text());
    const std::int32_t e = PercentTenths(Text12.Text());
    bool taken = false;
    std::int32_t value = 0;
    // A step of 0 changes nothing; only the caret is put back.
    if (step > 0) {
        switch (arrow) {
            case Arrow::StartUp:
                // Start must stay below end, and end above start. For example, s 995 and e 1000
                // with a step of 10 give 1005, which is refused.
                taken = s + step < e;
                value = s + step;
                break;
            case Arrow::StartDown:
                taken = s - step >= 0;
                value = s - step;
                break;
            case Arrow::EndUp:
                taken = e + step <= kWhole;
                value = e + step;
                break;
            case Arrow::EndDown:
                taken = e - step > s;
                value = e - step;
                break;
        }
    }
    if (taken) {
        box.SetText(PercentText(value));
        // Tenths become bar units on the 3000-wide bar: 250 tenths give 750, drawn at 1103.
        const std::int32_t x = value * kBarUnitsPerTenth;
        const QString time = FormatPlayTime(BarToPosition(x));
        if (start) {
            Line2.SetX1(static_cast<float>(x) + kMiniBarOrigin);
            Text21.SetText(time);
        } else {
            Line2.SetX2(static_cast<float>(x) + kMiniBarOrigin);
            Text22.SetText(time);
        }
    }
    // The caret keeps its distance from the end. "9.9%" with k 2 becomes "10.0%", and 5 - 2 + 1
    // puts the caret at 4, again after the tenth digit.
    box.SetSelStart(static_cast<int>(box.Text().size()) - k + 1);
}

void LForm::Comm1_Click() {
    // Outside part play, OK does nothing and the dialog stays open.
    if (gPartPlay != 1) return;
    // The range comes back from Line2's ends, truncated to whole bar units, not from the text
    // boxes.
    gPartStart = static_cast<std::int32_t>(std::trunc(Line2.X1() - kMiniBarOrigin));
    gPartEnd = static_cast<std::int32_t>(std::trunc(Line2.X2() - kMiniBarOrigin));
    KForm& main = *kForm;
    main.ShapePlayWay.SetLeft(static_cast<float>(gPartStart) + kShapeOrigin);
    // The shape's width is end minus start, and its left sits kShapeOrigin beyond the start.
    main.ShapePlayWay.SetWidth(static_cast<float>(gPartEnd - gPartStart));
    MirrorPartStartOnVideoBar();
    MirrorPartWidthOnVideoBar();
    // With media open the play tick brings the position into the new range.
    if (gMediaKind == MediaNone) SetPlayPosMarker(gPartStart);
}

void LForm::Check1_Click() {
    // A checked box means locked: the arrows are disabled and the range is marked not editable.
    const bool locked = Check1.Value() == platform::forms::vbChecked;
    EnableArrows(!locked);
    SetPartEditable(!locked);
}

}  // namespace tolvanix
