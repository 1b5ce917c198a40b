/*
 * Runs the go-to dialog, which shows the playable range's start and end and takes a time to jump
 * to. Text3 is filtered key by key with TypedTimeKeyAllowed and as a whole text with
 * TypedTimeTextAllowed; when another control of the dialog takes the focus, NormaliseText3 rounds
 * the typed value to hundredths and holds it between Text1 and Text2. OK, in Comm1_Click, parses
 * the time, clamps it to the range in bar units, moves the main form's position label, seeks by
 * segment or plainly, then unloads. Time texts read "whole:hundredths", with ":" as the decimal
 * point; the state is shared through globals and kForm.
 */
#include "dialogs/goto_dialog.h"

#include <QApplication>

#include <exception>

#include "core/disc_recognition.h"
#include "core/open_road.h"
#include "core/playback_state.h"
#include "core/step_guard.h"
#include "core/transport.h"
#include "core/utilities.h"
#include "dialogs/mini_bar.h"
#include "mainwindow/main_form.h"
#include "videowindow/segment_preview.h"

namespace tolvanix {

// The single holder through which the rest of the program reaches this dialog.
platform::forms::FormHolder<GForm> gForm;

namespace {

using platform::forms::RGB;

// Caption colours: green for the start, red for the end, blue for the go-to label.
constexpr std::int32_t kBlue = RGB(0, 0, 255);
constexpr std::int32_t kGreen = RGB(0, 255, 0);
constexpr std::int32_t kRed = RGB(255, 0, 0);
// The boxes take six typed characters ("mmmm:s" at most).
constexpr int kTypedLimit = 6;

// ASCII digits only; other Unicode digits do not count.
bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// The whole number the digits spell, without leading zeros ("" is 0).
QString WholeNumberOf(const QString& digits) {
    // Stops one short of the end so a run of zeros keeps its last digit: "007" gives "7", "000"
    // gives "0".
    qsizetype i = 0;
    while (i < digits.size() - 1 && digits[i] == u'0') ++i;
    const QString n = digits.mid(i);
    return n.isEmpty() ? QStringLiteral("0") : n;
}

// One more than the decimal number (digits only).
QString PlusOne(QString digits) {
    // Carries from the right: "129" gives "130", while "99" turns into "00" here and gets a
    // leading "1" below, giving "100".
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != u'9') {
            digits[i] = QChar(digits[i].unicode() + 1);
            return digits;
        }
        digits[i] = u'0';
    }
    return u'1' + digits;
}

void TimeBox(platform::forms::TextBox& box, float left, float top, bool readOnly) {
    ValueBox(box, left, top, 975, readOnly);
    box.SetMaxLength(kTypedLimit);
}

void Button(platform::forms::CommandButton& button, const char16_t* caption, float left, float top) {
    button.SetCaption(QString::fromUtf16(caption));
    button.Move(left, top, 780, 360);
    UseDialogFont(button);
}

}  // namespace

QString NormaliseTypedTime(const QString& typed) {
    const qsizetype colon = typed.indexOf(u':');
    // With no colon the typed digits are a whole number: "0012" gives "12:00".
    if (colon < 0) return WholeNumberOf(typed) + QStringLiteral(":00");
    // The decimal number, ":" its point, to two decimals with a half upward.
    QString whole = WholeNumberOf(typed.left(colon));
    // Padded to three digits so the rounding digit exists: "5:1" reads as "100".
    QString fraction = typed.mid(colon + 1);
    while (fraction.size() < 3) fraction += u'0';
    QString hundredths = fraction.left(2);
    // The third decimal rounds: "7:456" takes "45", then "46", giving "7:46".
    if (fraction[2] >= u'5') {
        hundredths = PlusOne(hundredths);
        // "3:996" rounds "99" to "100", so the hundredths go back to "00" and the whole part
        // carries, giving "4:00".
        if (hundredths.size() > 2) {
            hundredths = QStringLiteral("00");
            whole = PlusOne(whole);
        }
    }
    return whole + u':' + hundredths;
}

std::int64_t TimeTextHundredths(const QString& text) {
    const qsizetype colon = text.indexOf(u':');
    const QString whole = colon < 0 ? text : text.left(colon);
    QString fraction = colon < 0 ? QString() : text.mid(colon + 1);
    // Padded and cut to two digits: "12:5" reads as "50", so the result is 1250.
    fraction = (fraction + QStringLiteral("00")).left(2);
    std::int64_t value = 0;
    for (const QChar c : whole) {
        // Only leading digits count; the first other character ends the whole part.
        if (!IsDigit(c)) break;
        // Capped so the multiplication by 100 below cannot overflow.
        value = std::min<std::int64_t>(value * 10 + (c.unicode() - u'0'), INT64_MAX / 1000);
    }
    value *= 100;
    // A non-digit decimal counts as zero.
    if (IsDigit(fraction[0])) value += (fraction[0].unicode() - u'0') * 10;
    if (IsDigit(fraction[1])) value += fraction[1].unicode() - u'0';
    return value;
}

QString HoldTypedTime(const QString& typed, const QString& startText, const QString& endText) {
    const QString shown = NormaliseTypedTime(typed);
    const std::int64_t t = TimeTextHundredths(shown);
    // Below the start, the start text is returned as it stands.
    if (TimeTextHundredths(startText) > t) return startText;
    // Compared before the carry: 3:75 just under an end of 4:00 shows 4:15,
    // which OK then holds to the end.
    if (TimeTextHundredths(endText) >= t) {
        const std::int32_t units = ParsePlayTime(shown);
        // A time the parser refuses falls back to the end text.
        return units == kParseTimeRefused ? endText : FormatPlayTime(units);
    }
    return endText;
}

bool TypedTimeKeyAllowed(std::int16_t ascii, const QString& text, int selStart, int selLength) {
    // 8 is backspace and is always let through; all other keys are dropped except digits and the
    // colon rules below.
    if (ascii == 8) return true;
    if (ascii >= '0' && ascii <= '9') return true;
    if (ascii != ':') return false;
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0) return true;
    // A second colon only replaces the first: in "12:30" with the selection at index 2, length 1,
    // the colon may be typed.
    return colon >= selStart && colon < selStart + selLength;
}

// The whole-text rule: digits and at most one colon.
bool TypedTimeTextAllowed(const QString& text) {
    int colons = 0;
    for (const QChar c : text) {
        if (c == u':')
            ++colons;
        else if (!IsDigit(c))
            return false;
    }
    return colons <= 1;
}

BarRange GotoRange() {
    // Segments 1 to 4 apply only to a file in segment view; otherwise the part range is used, and
    // at() checks the index.
    if (gMediaKind == MediaFile && gViewMode == ViewSegments && gCurSegment >= 1 && gCurSegment <= 4)
        return {gSegStart.at(static_cast<size_t>(gCurSegment)), gSegEnd.at(static_cast<size_t>(gCurSegment))};
    return {gPartStart, gPartEnd};
}

GForm::GForm() : DialogFrame("gForm", u"转到", 3720, 2295) {
    Design();
    onLoad = [this] { Form_Load(); };
    Text3.onKeyPress = [this](std::int16_t& ascii) {
        // Setting the key to zero drops it.
        if (!TypedTimeKeyAllowed(ascii, Text3.Text(), Text3.SelStart(), Text3.SelLength())) ascii = 0;
    };
    Text3.SetInputRule(TypedTimeTextAllowed);
    Text3.onLostFocus = [this] {
        // Only when another control of the dialog takes the focus: not when
        // the dialog itself loses the activation or a menu pops up.
        QWidget* now = QApplication::focusWidget();
        if (now != nullptr && now != Text3.widget() && widget()->isAncestorOf(now)) NormaliseText3();
    };
    Comm1.onClick = [this] { Comm1_Click(); };
    Comm2.onClick = [this] { Unload(); };
}

void GForm::Design() {
    DesignMiniBar(Line1, Line2, Line31, Line32, Lab11, Lab12);
    CaptionLabel(Lab21, u"起始位置", 405, 630, 720, 180, kGreen);
    CaptionLabel(Lab22, u"结束位置", 2595, 600, 720, 180, kRed);
    TimeBox(Text1, 278, 855, true);
    TimeBox(Text2, 2468, 840, true);
    CaptionLabel(Lab3, u"转到", 1073, 1335, 420, 210, kBlue);
    TimeBox(Text3, 1673, 1305, false);
    Button(Comm1, u"确定", 692, 1770);
    Comm1.SetDefault(true);
    Button(Comm2, u"取消", 2248, 1770);
    Comm2.SetCancel(true);
}

void GForm::Form_Load() {
    Guarded([&] {
        // The total duration, while Text1 and Text2 take the range ends converted from bar units.
        Lab12.SetCaption(FormatPlayTime(gDuration));
        const BarRange range = GotoRange();
        Text1.SetText(FormatPlayTime(BarToPosition(range.start)));
        Text2.SetText(FormatPlayTime(BarToPosition(range.end)));
        Text3.SetText(FormatPlayTime(gPosition));
        ShowMiniBarRange(Line2, range.start, range.end);
        SubclassTextBoxes({&Text1, &Text2, &Text3});
        // The dialog opens on the time to go to, offered whole, so that what
        // the user types replaces it.
        Text3.SetFocus();
        Text3.SetSelStart(0);
        Text3.SetSelLength(static_cast<int>(Text3.Text().size()));
    });
}

void GForm::NormaliseText3() {
    Text3.SetText(HoldTypedTime(Text3.Text(), Text1.Text(), Text2.Text()));
}

bool GForm::ParkedListGoesOn() {
    // Tells whether, after playing ended, the saved list or loop settings would go on, in which
    // case OK seeks nothing.
    if ((gMediaKind == MediaFile || gMediaKind == MediaFlash) && gSavedListPlay == 1) {
        const ListBox& paths = kForm->ListFullFile;
        // Linux paths are case-sensitive: the playing row is the same text.
        return ListFindPath(paths.items(), gMediaPath) < paths.ListCount() - 1 || gSavedLoopPlay == 1;
    }
    if (gMediaKind == MediaDisc && gSavedCdPlayAll == 1) {
        const bool menu = gDiscFromMenuList == DiscListMenu;
        const std::int16_t index = menu ? gDiscMenuFileIndex : gDiscFileIndex;
        const qsizetype count = menu ? gDiscMenuEntries.size() : gDiscFileEntries.size();
        return index < count || gSavedLoopPlay == 1;
    }
    return false;
}

void GForm::Comm1_Click() {
    Guarded([&] {
        // Seeks only in a seekable open mode with play past stopped.
        if (gOpenMode == OpenSeekable && gPlayState > PlayStopped &&
            !(gPlayState == PlayEnded && ParkedListGoesOn())) {
            const BarRange range = GotoRange();
            const std::int32_t t = ParsePlayTime(Text3.Text());
            // A time past 32 bits of media units is no time: nothing is sought.
            if (t != kParseTimeRefused) {
                KForm& main = *kForm;
                // Clamped to the range: a time at or before the start puts label and position at
                // the start, at or after the end at the end.
                if (t <= BarToPosition(range.start)) {
                    main.LabPlayPos.SetLeft(static_cast<float>(range.start));
                    gPosition = BarToPosition(range.start);
                } else if (t >= BarToPosition(range.end)) {
                    main.LabPlayPos.SetLeft(static_cast<float>(range.end));
                    gPosition = BarToPosition(range.end);
                } else {
                    main.LabPlayPos.SetLeft(static_cast<float>(PositionToBar(t)));
                    gPosition = t;
                }
                FollowWithVideoMarker();
                // Segment view seeks through the segments and updates their time label instead.
                if (gMediaKind == MediaFile && gViewMode == ViewSegments) {
                    SeekSegmentsToTime(gPosition);
                    UpdateSegmentTimeLabel();
                } else {
                    SeekTo(gPosition);
                    UpdatePlayTimeLabel();
                }
            }
        }
    });
    // Outside the guarded block, so the dialog closes whatever happened inside it.
    Unload();
}

}  // namespace tolvanix
