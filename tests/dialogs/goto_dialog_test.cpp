// The go-to dialog: the typed time's filter and normalising, the range it
// shows, and OK's clamp and seek on the simulated engine.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

#include "core/open_road.h"
#include "core/play_fixture.h"
#include "core/playback_state.h"
#include "core/transport.h"
#include "core/utilities.h"
#include "dialogs/goto_dialog.h"
#include "mainwindow/main_form.h"
#include "platform/widget_events.h"
#include "platform/win/window_services.h"
#include "videowindow/segment_preview.h"
#include "videowindow/video_form.h"

namespace tolvanix {
namespace {

// Each row pairs raw text with the box's text after the focus leaves it. Digits with no colon are
// minutes, so "7" and "007" both give 7:00. A single seconds digit is tens, so "3:5" gives 3:50. A
// third seconds digit rounds ("1:234" to 1:23, "1:235" to 1:24), and any further digits are
// dropped ("1:2349" stays 1:23). Rounding that reaches 100 becomes the next minute ("0:999" to
// 1:00, "9:995" to 10:00), while a typed "99:99" is kept unchanged.
TEST(GotoTypedTime, LeavingTheBoxNormalisesTheTypedText) {
    struct Row {
        const char* typed;
        const char* shown;
    };
    const Row rows[] = {
        {"7", "7:00"},      {"", "0:00"},       {"007", "7:00"},   {"000", "0:00"},    {":5", "0:50"},
        {"3:5", "3:50"},    {"3:", "3:00"},     {"03:5", "3:50"},  {"1:234", "1:23"},  {"1:235", "1:24"},
        {"1:2349", "1:23"}, {"9:995", "10:00"}, {"0:999", "1:00"}, {"12:34", "12:34"}, {"99:99", "99:99"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(NormaliseTypedTime(QString::fromLatin1(r.typed)), QString::fromLatin1(r.shown)) << r.typed;
}

// gMediaKind is a shared global. It is set to a file for these rows and set back to none at the
// end, so the tests that follow see no media.
TEST(GotoTypedTime, TheLeftBoxIsHeldToTheRangeBeforeTheCarry) {
    gMediaKind = MediaFile;
    struct Row {
        const char* typed;
        const char* start;
        const char* end;
        const char* shown;
    };
    // "3:7" lies inside 0:00 to 10:00 as 3:70, so it is kept and then carried to 4:10. A start of
    // 2:00 lifts both "1:30" and "2" to 2:00. An end of 4:00 pulls "4:01" and "999999" down to
    // 4:00.
    const Row rows[] = {
        {":5", "0:00", "10:00", "0:50"},  {"3:7", "0:00", "10:00", "4:10"},   {"7", "0:00", "10:00", "7:00"},
        {"7", "0:00", "5:00", "5:00"},    {"1:30", "2:00", "5:00", "2:00"},   {"2", "2:00", "5:00", "2:00"},
        {"3:75", "0:00", "4:00", "4:15"},  // compared before 75 s are carried
        {"4:01", "0:00", "4:00", "4:00"}, {"999999", "0:00", "4:00", "4:00"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed);
        EXPECT_EQ(HoldTypedTime(r.typed, r.start, r.end), QString::fromLatin1(r.shown));
    }
    gMediaKind = MediaNone;
}

TEST(GotoTypedTime, TheKeyFilterTakesDigitsOneColonAndBackspace) {
    struct Row {
        char key;
        const char* text;
        int selStart, selLength;
        bool taken;
    };
    // A colon is taken only when no colon would remain outside the selection. With "1:2" and the
    // caret at 3, one is already there, so it is refused. A selection over the colon (start 1,
    // length 1) or over all three characters replaces it, so it is taken. Selecting only the "2"
    // (start 2, length 1) leaves the old colon, so it is refused. Letters, '.', space and '-' are
    // always refused.
    const Row rows[] = {
        {'5', "", 0, 0, true},     {'\b', "12", 2, 0, true}, {':', "12", 2, 0, true},
        {':', "1:2", 3, 0, false}, {':', "1:2", 1, 1, true}, {':', "1:2", 0, 3, true},
        {':', "1:2", 2, 1, false}, {'a', "", 0, 0, false},   {'.', "1", 1, 0, false},
        {' ', "1", 1, 0, false},   {'-', "", 0, 0, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(TypedTimeKeyAllowed(r.key, QString::fromLatin1(r.text), r.selStart, r.selLength), r.taken)
            << r.key << " in " << r.text;
    // Whole texts are checked as well as single keys: a second colon fails, and full-width digits
    // fail because only ASCII digits count.
    EXPECT_TRUE(TypedTimeTextAllowed("12:34"));
    EXPECT_FALSE(TypedTimeTextAllowed("1:2:3"));
    EXPECT_FALSE(TypedTimeTextAllowed(QStringLiteral("１２")));
}

class GotoDialog : public test::PlayFixture {
  protected:
    // The dialog is unloaded and its queued work drained before the player fixture tears down. The
    // view mode and the current segment are globals that some tests change, so they are set back
    // here.
    void TearDown() override {
        gForm.Unload();
        test::Drain();
        gViewMode = ViewNormal;
        gCurSegment = 1;
        PlayFixture::TearDown();
    }
    // A ten-minute file open and paused at `seconds`.
    void OpenAt(int seconds) {
        OpenMediaFile(File("a.mp4", 600.0));
        ASSERT_EQ(gOpenMode, OpenSeekable);
        // One toggle must bring the freshly opened file to paused, and the assert stops the test
        // if it does not.
        TogglePlayPause();
        ASSERT_EQ(gPlayState, PlayPaused);
        // The engine and gPosition are both moved to the same second, so the offered time and the
        // seek checks start from one point. gPosition is in milliseconds, so 200 s is 200000.
        MoveGraphTo(seconds);
        gPosition = seconds * 1000;
    }
    // Bar units run five to a second of the ten-minute file: 300 is 1:00, 1500 is 5:00 and 3000 is
    // 10:00.
    static void SetPartRange(std::int32_t start, std::int32_t end) {
        gPartPlay = 1;
        gPartStart = start;
        gPartEnd = end;
    }
    // Types the text into the box as keys, the way the user does.
    static void Type(GForm& d, const QString& text) {
        // The box is cleared first so the keys build the whole text. Each key is sent with Key_0
        // as its code and the character as its text, so the box's key filter judges the character
        // itself.
        d.Text3.SetText(QString());
        for (const QChar c : text) test::Key(d.Text3.line(), Qt::Key_0, Qt::NoModifier, QString(c));
    }
};

TEST_F(GotoDialog, TheLoadShowsTheRangeOfThePartOrTheSelectedSegment) {
    OpenAt(65);
    struct Row {
        const char* name;
        std::int16_t part;
        std::int32_t start, end;
        std::int16_t segment;  // 0: the normal view
        const char *startText, *endText;
        float x1, x2;
    };
    // The file is paused at 65 s, so the offered time is 1:05 in every row. With segment 0 the
    // normal view is used; otherwise the segment view is used with that segment current.
    const Row rows[] = {
        {"part play off", 0, 0, 3000, 0, "0:00", "10:00", 353, 3353},
        {"a part range", 1, 300, 1500, 0, "1:00", "5:00", 653, 1853},
        {"the second segment", 0, 0, 3000, 2, "2:30", "5:00", 1103, 1853},
    };
    // Each row's dereference of gForm loads the dialog afresh after the previous row's Unload, so
    // Load reads that row's part and view globals.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        gPartPlay = r.part;
        gPartStart = r.start;
        gPartEnd = r.end;
        gViewMode = r.segment == 0 ? ViewNormal : ViewSegments;
        gCurSegment = r.segment == 0 ? 1 : r.segment;
        GForm& d = *gForm;
        // Lab12 shows the whole file's length, whatever range is in force.
        EXPECT_EQ(d.Lab12.Caption(), QStringLiteral("10:00"));
        EXPECT_EQ(d.Text1.Text(), QString::fromLatin1(r.startText));
        EXPECT_EQ(d.Text2.Text(), QString::fromLatin1(r.endText));
        EXPECT_EQ(d.Text3.Text(), QStringLiteral("1:05")) << "the current position";
        // The Line2 ends sit at the bar value plus 353. The second segment spans bar 750 to 1500,
        // which gives 1103 and 1853, or 2:30 to 5:00.
        EXPECT_EQ(d.Line2.X1(), r.x1);
        EXPECT_EQ(d.Line2.X2(), r.x2);
        gForm.Unload();
        test::Drain();
    }
    // gCurSegment is set back by TearDown; the view mode is set back here as well.
    gViewMode = ViewNormal;
}

TEST_F(GotoDialog, OkHoldsTheTypedTimeToTheRangeSeeksAndMovesBothThumbs) {
    struct Row {
        const char* typed;
        bool leaveBox;  // Tab out before OK (else Enter in the box)
        std::int32_t position;
    };
    // The part range runs from 1:00 (bar 300) to 5:00 (bar 1500).
    const Row rows[] = {
        {"1:30", false, 90000}, {"3:5", false, 185000}, {"3:5", true, 230000},  {"0:30", false, 60000},
        {"9", false, 300000},   {"3:75", true, 255000}, {"4:75", true, 300000}, {"7", true, 300000},
    };
    // With Enter, "3:5" is read raw as 3 min 5 s, or 185000. Tabbing out first normalises it to
    // 3:50, or 230000. "0:30" and "9" are clamped to 60000 and 300000. After leaving, "3:75" is
    // kept and carried to 4:15, or 255000. "4:75" becomes 5:15, which OK then clamps to 300000.
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.typed << (r.leaveBox ? " left" : " Enter"));
        // Every row reopens the file at 200 s, so no row inherits an earlier row's seek.
        OpenAt(200);
        SetPartRange(300, 1500);
        GForm& d = *gForm;
        d.Show();
        d.Text3.SetFocus();
        Type(d, QString::fromLatin1(r.typed));
        if (r.leaveBox) {
            // Tab moves the focus to another control of the dialog.
            platform::SetActiveWindow(d.hWnd());
            QCoreApplication::processEvents();
            ASSERT_EQ(QApplication::focusWidget(), d.Text3.widget());
            test::Key(d.Text3.line(), Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
            ASSERT_NE(QApplication::focusWidget(), d.Text3.widget());
        }
        d.Comm1.PerformClick();
        EXPECT_FALSE(gForm.IsLoaded()) << "OK closes";
        EXPECT_EQ(gPosition, r.position);
        // The main marker, the video window's thumb, the engine's position and the time text must
        // all follow the one seek, each converted from the same millisecond value.
        EXPECT_EQ(Marker(), static_cast<float>(PositionToBar(r.position)));
        EXPECT_EQ(vForm->LabPlayPos.Left(), static_cast<float>(MainToVideoX(PositionToBar(r.position))));
        EXPECT_NEAR(GraphSeconds(), r.position / 1000.0, 0.001);
        EXPECT_EQ(TimeText(), FormatPlayTime(r.position) + "/10:00");
        EXPECT_EQ(gPlayState, PlayPaused) << "paused media stays paused";
        // The media is closed and drained each row, so the next OpenAt starts from no file.
        CloseMediaAndVideo(CloseIdle);
        test::Drain();
    }
}

TEST_F(GotoDialog, TheOfferedTimeIsSelectedSoTypingReplacesIt) {
    OpenAt(200);
    GForm& d = *gForm;
    d.Show();
    // At 200 s the offered time is 3:20, and it arrives selected. The first typed key therefore
    // replaces it rather than appending to it.
    EXPECT_EQ(d.Text3.SelText(), QStringLiteral("3:20"));
    for (const QChar c : QStringLiteral("1:30"))
        test::Key(d.Text3.line(), Qt::Key_0, Qt::NoModifier, QString(c));
    EXPECT_EQ(d.Text3.Text(), QStringLiteral("1:30"));
    test::Key(d.Text3.line(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(gPosition, 90000);
    EXPECT_EQ(TimeText(), QStringLiteral("1:30/10:00"));
    // A marker of 450 is 90 s at five bar units per second.
    EXPECT_EQ(Marker(), 450.0f);
}

TEST_F(GotoDialog, EnterWithTheCaretInTheBoxSeeksWithoutNormalising) {
    OpenAt(10);
    GForm& d = *gForm;
    d.Show();
    d.Text3.SetFocus();
    // No Tab is sent here, so Return sees the raw "3:5".
    Type(d, "3:5");
    test::Key(d.Text3.line(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_FALSE(gForm.IsLoaded());
    EXPECT_EQ(gPosition, 185000) << "3 minutes 5 seconds";
}

TEST_F(GotoDialog, TheEndCasesOfAnEndedMedia) {
    const QString a = File("a.mp4", 600.0), b = File("b.mp4", 600.0);
    struct Row {
        const char* name;
        bool lastRow;
        std::int16_t savedList, savedLoop;
        bool seeks;
    };
    // A seek happens only when list play is off, or when the file is the list's last row with loop
    // off.
    const Row rows[] = {
        {"list on, not the last row", false, 1, 0, false},
        {"list on, the last row, loop off", true, 1, 0, true},
        {"list on, the last row, loop on", true, 1, 1, false},
        {"list parked off", false, 0, 0, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SetPlayList({a, b});
        // b is the last of the two list rows and a is not.
        OpenMediaFile(r.lastRow ? b : a);
        ASSERT_EQ(gOpenMode, OpenSeekable);
        JumpToEnd();
        ASSERT_EQ(gPlayState, PlayEnded);
        // The saved list and loop flags are set after the media has ended, just before OK reads
        // them.
        gSavedListPlay = r.savedList;
        gSavedLoopPlay = r.savedLoop;
        GForm& d = *gForm;
        d.Text3.SetText(QStringLiteral("2:00"));
        d.Comm1.PerformClick();
        // Where no seek is expected, the position must be anything but 2:00.
        EXPECT_EQ(gPosition == 120000, r.seeks);
        if (r.seeks) {
            EXPECT_EQ(RunState(), platform::FilterState::Running) << "restarted inside the range";
        }
        // Both saved flags are cleared each row, so no row or later test inherits them.
        gSavedListPlay = 0;
        gSavedLoopPlay = 0;
        CloseMediaAndVideo(CloseIdle);
        test::Drain();
    }
}

TEST_F(GotoDialog, AnEndedMediaSoughtToTheRangeEndIsNotRestarted) {
    OpenAt(10);
    // Bar 1200 at five units per second is 240 s.
    SetPartRange(0, 1200);  // ends at 4:00
    JumpToEnd();
    ASSERT_EQ(gPlayState, PlayEnded);
    GForm& d = *gForm;
    d.Text3.SetText(QStringLiteral("4:15"));
    d.Comm1.PerformClick();
    // 4:15 is clamped to the range end of 240000. A media sought to the range end is left stopped
    // rather than run again.
    EXPECT_EQ(gPosition, 240000);
    EXPECT_NE(RunState(), platform::FilterState::Running);
}

TEST_F(GotoDialog, ATimeBeyondThirtyTwoBitsSeeksNothingAndCloses) {
    OpenAt(10);
    GForm& d = *gForm;
    // At this size the millisecond value is beyond a 32-bit int, so OK closes without moving the
    // engine or gPosition from 10 s.
    d.Text3.SetText(QStringLiteral("999999:00"));  // 6e10 ms
    d.Comm1.PerformClick();
    EXPECT_FALSE(gForm.IsLoaded());
    EXPECT_EQ(gPosition, 10000);
    EXPECT_NEAR(GraphSeconds(), 10.0, 0.001);
}

TEST_F(GotoDialog, CancelChangesNothing) {
    OpenAt(42);
    GForm& d = *gForm;
    d.Show();
    Type(d, "5");
    // Escape acts as Cancel: the typed 5 is dropped and both the position and the engine stay at
    // 42 s.
    test::Key(d.Text3.line(), Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    EXPECT_FALSE(gForm.IsLoaded());
    EXPECT_EQ(gPosition, 42000);
    EXPECT_NEAR(GraphSeconds(), 42.0, 0.001);
}

TEST_F(GotoDialog, TheBoxTakesSixTypedCharactersButShowsALongerTime) {
    OpenAt(10);
    GForm& d = *gForm;
    d.Show();
    // The six-character limit binds typing only; SetText below writes a longer text as it stands.
    Type(d, "12345678");
    EXPECT_EQ(d.Text3.Text(), QStringLiteral("123456"));
    d.Text3.SetText(QStringLiteral("1234567:00"));
    EXPECT_EQ(d.Text3.Text(), QStringLiteral("1234567:00")) << "code is not held to the typing limit";
    // The 'a' and the second colon are refused by the key filter, which leaves "1:23".
    Type(d, "1a:2:3");
    EXPECT_EQ(d.Text3.Text(), QStringLiteral("1:23"));
}

}  // namespace
}  // namespace tolvanix
