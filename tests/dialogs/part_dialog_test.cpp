// The part-range dialog: the percentages and times it loads, the caret's
// slots, the arrows' steps and limits, OK and the lock box.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "core/play_modes.h"
#include "core/playback_state.h"
#include "core/utilities.h"
#include "dialogs/part_dialog.h"
#include "mainwindow/main_form.h"
#include "platform/registry/registry_store.h"
#include "platform/widget_events.h"
#include "videowindow/video_form.h"

namespace tolvanix {
namespace {

using platform::forms::vbChecked;

// The slots sit at L-1 (tenths), L-3 (units) and L-4 (tens), where L is the text's length. Focus
// snaps to a slot: for "12.5%", 3 goes to 2 and 0 goes to 1; for "100.0%", 0 goes to 2. Backward
// and Forward step from between slots to the next slot down or up. OtherKey keeps a caret that is
// already in range but pulls one at the end (5) back to 4. In "5.0%" the tens slot is 0.
TEST(PartCaret, TheCaretRestsOnThreeSlots) {
    // "12.5%": L = 5; slots 4 (tenths), 2 (units), 1 (tens).
    struct Row {
        const char* text;
        int at;
        CaretMove how;
        int to;
    };
    const Row rows[] = {
        {"12.5%", 5, CaretMove::Focus, 4},    {"12.5%", 3, CaretMove::Focus, 2},
        {"12.5%", 0, CaretMove::Focus, 1},    {"12.5%", 4, CaretMove::Focus, 4},
        {"12.5%", 2, CaretMove::Focus, 2},    {"12.5%", 1, CaretMove::Focus, 1},
        {"12.5%", 3, CaretMove::Backward, 2}, {"12.5%", 3, CaretMove::Forward, 4},
        {"12.5%", 3, CaretMove::OtherKey, 3}, {"12.5%", 5, CaretMove::OtherKey, 4},
        {"100.0%", 0, CaretMove::Focus, 2},   {"5.0%", 0, CaretMove::Focus, 0},
        {"5.0%", 2, CaretMove::Forward, 3},
    };
    for (const Row& r : rows) {
        // The length is taken from the full text, so the point and the '%' count.
        const int len = static_cast<int>(QString::fromLatin1(r.text).size());
        EXPECT_EQ(SnapCaret(r.at, len, r.how), r.to) << r.text << " at " << r.at;
    }
}

class PartDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        // The settings key is deleted so that stored values such as the lock start absent.
        // Dereferencing kForm loads the main form that the dialog updates.
        platform::RegistryStore::Default().DeleteKey(platform::RegHive::CurrentUser, "Software\\Tolvanix");
        (void)*kForm;
        gMediaKind = MediaNone;
        gDuration = 0;
        TogglePartPlay();  // on, editable
        ASSERT_EQ(gPartPlay, 1);
    }
    void TearDown() override {
        lForm.Unload();
        // TogglePartPlay flips the mode, so it is called only if the mode is still on.
        if (gPartPlay == 1) TogglePartPlay();
        gMediaKind = MediaNone;
        gDuration = 0;
        vForm.Unload();
        kForm.Unload();
        test::Drain();
    }
    // The range globals are set before lForm is dereferenced, so the dialog's Load reads them.
    static LForm& Open(std::int32_t start, std::int32_t end) {
        gPartStart = start;
        gPartEnd = end;
        LForm& d = *lForm;
        d.Show();
        return d;
    }
    // Puts the caret on a slot counted from the end (2 tenths, 4 units, 5 tens).
    static void Slot(platform::forms::TextBox& box, int k) {
        // For "12.5%" and k = 5, the caret goes to 5 + 1 - 5 = 1, which is the tens slot.
        box.SetSelStart(static_cast<int>(box.Text().size()) + 1 - k);
    }
};

TEST_F(PartDialog, TheLoadShowsPercentagesTimesAndTheBar) {
    struct Row {
        std::int16_t kind;
        std::int32_t duration, start, end;
        const char *startPercent, *endPercent, *total, *startTime, *endTime;
    };
    // Bar 3000 is 100.0%, so 1000 is 33.3% and 2000 is 66.7%. Over 600000 ms those are 3:20 and
    // 6:40. With no media the times read 0:00, but the percentages are still shown.
    const Row rows[] = {
        {MediaNone, 0, 0, 3000, "0.0%", "100.0%", "0:00", "0:00", "0:00"},
        {MediaFile, 600000, 1000, 2000, "33.3%", "66.7%", "10:00", "3:20", "6:40"},
        {MediaNone, 0, 1000, 1500, "33.3%", "50.0%", "0:00", "0:00", "0:00"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.startPercent);
        gMediaKind = r.kind;
        gDuration = r.duration;
        LForm& d = Open(r.start, r.end);
        EXPECT_EQ(d.Text11.Text(), QString::fromLatin1(r.startPercent));
        EXPECT_EQ(d.Text12.Text(), QString::fromLatin1(r.endPercent));
        EXPECT_EQ(d.Lab12.Caption(), QString::fromLatin1(r.total));
        EXPECT_EQ(d.Text21.Text(), QString::fromLatin1(r.startTime));
        EXPECT_EQ(d.Text22.Text(), QString::fromLatin1(r.endTime));
        // Line2's ends sit at the bar value plus 353.
        EXPECT_EQ(d.Line2.X1(), r.start + 353.0f);
        EXPECT_EQ(d.Line2.X2(), r.end + 353.0f);
        // OK without a step keeps the exact bar values (1000, not 999).
        d.Comm1.PerformClick();
        EXPECT_EQ(gPartStart, r.start);
        EXPECT_EQ(gPartEnd, r.end);
        lForm.Unload();
        test::Drain();
    }
}

TEST_F(PartDialog, ArrowsStepBySlotWithinTheirLimits) {
    using Arrow = LForm::Arrow;
    struct Row {
        const char* name;
        std::int32_t start, end;  // bar units
        Arrow arrow;
        int slot;
        const char *startText, *endText;
        int caretFromEnd;  // where the caret is after the click, counted as the slot
    };
    // Bar 375 is 12.5%, at three units per tenth. The start must stay strictly below the end: with
    // the end at 0.4%, a start of 0.3% cannot rise to it, and the end cannot fall to 0.3%. The end
    // cannot pass 100.0% and the start cannot go below 0.0%. When 9.9% becomes 10.0% the text
    // grows by one character, yet the caret stays on the tenths slot counted from the end.
    const Row rows[] = {
        {"tenth up", 375, 1500, Arrow::StartUp, 2, "12.6%", "50.0%", 2},
        {"unit up", 375, 1500, Arrow::StartUp, 4, "13.5%", "50.0%", 4},
        {"ten up", 375, 1500, Arrow::StartUp, 5, "22.5%", "50.0%", 5},
        {"9.9 up to 10.0", 297, 1500, Arrow::StartUp, 2, "10.0%", "50.0%", 2},
        {"5.0 up by ten", 150, 1500, Arrow::StartUp, 5, "15.0%", "50.0%", 5},
        {"end to 100.0", 2997, 2997, Arrow::EndUp, 2, "99.9%", "100.0%", 2},
        {"end past 100 refused", 2985, 2985, Arrow::EndUp, 4, "99.5%", "99.5%", 4},
        {"start below 0 refused", 15, 1500, Arrow::StartDown, 4, "0.5%", "50.0%", 4},
        {"start stays below the end", 1485, 1500, Arrow::StartUp, 2, "49.6%", "50.0%", 2},
        {"start up by one refused", 1485, 1500, Arrow::StartUp, 4, "49.5%", "50.0%", 4},
        {"start 0.3 up refused", 9, 12, Arrow::StartUp, 2, "0.3%", "0.4%", 2},
        {"end 0.4 down refused", 9, 12, Arrow::EndDown, 2, "0.3%", "0.4%", 2},
        {"end down by ten", 9, 3000, Arrow::EndDown, 5, "0.3%", "90.0%", 5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        LForm& d = Open(r.start, r.end);
        const bool start = r.arrow == Arrow::StartUp || r.arrow == Arrow::StartDown;
        platform::forms::TextBox& box = start ? d.Text11 : d.Text12;
        Slot(box, r.slot);
        d.ArrowClick(r.arrow);
        EXPECT_EQ(d.Text11.Text(), QString::fromLatin1(r.startText));
        EXPECT_EQ(d.Text12.Text(), QString::fromLatin1(r.endText));
        EXPECT_EQ(static_cast<int>(box.Text().size()) + 1 - box.SelStart(), r.caretFromEnd);
        // The bar follows in steps of 3 units per tenth.
        const float x1 = d.Line2.X1() - 353, x2 = d.Line2.X2() - 353;
        if (x1 != r.start) {
            EXPECT_EQ(x1, PercentTenths(d.Text11.Text()) * 3.0f);
        }
        if (x2 != r.end) {
            EXPECT_EQ(x2, PercentTenths(d.Text12.Text()) * 3.0f);
        }
        EXPECT_EQ(gPartStart, r.start) << "nothing outside the dialog changes before OK";
        EXPECT_EQ(gPartEnd, r.end);
        lForm.Unload();
        test::Drain();
    }
}

TEST_F(PartDialog, OkAppliesEachStateToBothBarsAndCancelKeepsTheLast) {
    gMediaKind = MediaFile;
    gDuration = 600000;
    // The full range of a ten-minute file; the first step below moves the start up one unit.
    LForm& d = Open(0, 3000);
    Slot(d.Text11, 4);
    d.ArrowClick(LForm::Arrow::StartUp);  // 1.0%
    // 1.0% of 600 s is 6 s.
    EXPECT_EQ(d.Text21.Text(), QStringLiteral("0:06"));
    d.Comm1.PerformClick();
    // 10 tenths at three bar units each is 30.
    EXPECT_EQ(gPartStart, 30);
    EXPECT_TRUE(lForm.IsLoaded()) << "OK leaves the dialog open";
    // For a start of 30 the main form's play way begins at 90, and its width is 3000 - 30.
    EXPECT_EQ(kForm->ShapePlayWay.Left(), 90.0f);
    EXPECT_EQ(kForm->ShapePlayWay.Width(), 2970.0f);
    Slot(d.Text12, 5);
    d.ArrowClick(LForm::Arrow::EndDown);  // 90.0%
    d.Comm1.PerformClick();
    // 90.0% is 900 tenths, or bar 2700, so the width becomes 2700 - 30 = 2670.
    EXPECT_EQ(gPartEnd, 2700);
    EXPECT_EQ(kForm->ShapePlayWay.Width(), 2670.0f);
    EXPECT_EQ(vForm->ShapePlayWay.Left(), static_cast<float>(MainToVideoX(30) + 60));
    EXPECT_EQ(vForm->ShapePlayWay.Width(), static_cast<float>(MainToVideoX(2670)));
    Slot(d.Text12, 5);
    d.ArrowClick(LForm::Arrow::EndDown);  // 80.0%, not applied
    // Cancel drops the step that OK never applied.
    d.Comm2.PerformClick();
    EXPECT_FALSE(lForm.IsLoaded());
    EXPECT_EQ(gPartStart, 30);
    EXPECT_EQ(gPartEnd, 2700);
}

TEST_F(PartDialog, WithNothingOpenOkMovesBothThumbsToTheNewStart) {
    LForm& d = Open(0, 3000);
    Slot(d.Text11, 5);
    d.ArrowClick(LForm::Arrow::StartUp);  // 10.0%
    d.Comm1.PerformClick();
    // With nothing open, the new start of 10.0% (bar 300) places both the main thumb and the video
    // thumb.
    EXPECT_EQ(kForm->LabPlayPos.Left(), 300.0f);
    EXPECT_EQ(vForm->LabPlayPos.Left(), static_cast<float>(MainToVideoX(300)));
}

TEST_F(PartDialog, TheLockActsAtOnceAndOutlivesCancel) {
    LForm& d = Open(0, 3000);
    EXPECT_EQ(d.Check1.Value(), platform::forms::vbUnchecked);
    EXPECT_TRUE(d.Lab111.Enabled());
    // Checking the lock clears gPartEditable at once, without OK. It also disables the four arrow
    // labels, stops the flash timer and sets the flag's colour.
    d.Check1.SetValue(vbChecked);
    EXPECT_EQ(gPartEditable, 0);
    for (auto* arrow : {&d.Lab111, &d.Lab112, &d.Lab121, &d.Lab122}) EXPECT_FALSE(arrow->Enabled());
    EXPECT_FALSE(kForm->TimerFlashLocalColor.Enabled());
    EXPECT_EQ(kForm->LabLocalFlag.BackColor(), platform::forms::RGB(255, 128, 255));
    d.Comm2.PerformClick();
    EXPECT_EQ(gPartEditable, 0);
    // Dereferencing lForm after Cancel loads the dialog again, and Load reads the box's state from
    // the lock.
    LForm& again = *lForm;
    EXPECT_EQ(again.Check1.Value(), vbChecked) << "loaded from the lock";
    EXPECT_FALSE(again.Lab121.Enabled());
    // Unchecking reverses every effect at once.
    again.Check1.SetValue(platform::forms::vbUnchecked);
    EXPECT_EQ(gPartEditable, 1);
    EXPECT_TRUE(kForm->TimerFlashLocalColor.Enabled());
    EXPECT_TRUE(again.Lab121.Enabled());
}

}  // namespace
}  // namespace tolvanix
