/*
 * Tests the playback-state conversions, which read globals such as gMediaKind, gFlashFrameRate,
 * gDuration and gBarWidth rather than arguments, so each case sets them just before the call. The
 * rows fix each kind's unit: MediaFile and MediaDisc count milliseconds, MediaFlash frames,
 * MediaDvd seconds, and MediaNone or an unknown kind reads and shows zero.
 * ResetPlayState(CloseIdle) runs before and after every test, so a kind, rate or mode set in one
 * test is not left for the next.
 */
#include <gtest/gtest.h>

#include <QString>

#include <cmath>

#include "core/playback_state.h"

namespace tolvanix {
namespace {

// Every test starts from the state at rest with the bar at its start width.
class PlaybackStateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gBarWidth = 3000;
        ResetPlayState(CloseIdle);
    }
    void TearDown() override { ResetPlayState(CloseIdle); }
};

// Positions are floored to whole seconds and minutes never roll into hours: 59999 ms is 0:59,
// 3600000 ms is 60:00, and INT32_MAX ms is 2147483 s, that is 35791 min 23 s. Negatives show 0:00,
// and 900 Flash frames at twelve a second are 75 s, 1:15.
TEST_F(PlaybackStateTest, FormatPlayTime) {
    const struct {
        std::int16_t kind;
        std::int32_t position;
        const char* text;
    } rows[] = {
        {MediaFile, 0, "0:00"},
        {MediaFile, -5, "0:00"},
        {MediaFile, 999, "0:00"},
        {MediaFile, 59999, "0:59"},
        {MediaFile, 61000, "1:01"},
        {MediaFile, 3600000, "60:00"},
        {MediaFile, INT32_MAX, "35791:23"},
        {MediaDisc, 61000, "1:01"},
        {MediaFlash, 12, "0:01"},
        {MediaFlash, 11, "0:00"},
        {MediaFlash, 12 * 75, "1:15"},
        {MediaDvd, 125, "2:05"},
        {MediaDvd, 3600, "60:00"},
        {MediaNone, 61000, "0:00"},
        {7, 61000, "0:00"},
    };
    for (const auto& r : rows) {
        gMediaKind = r.kind;
        EXPECT_EQ(FormatPlayTime(r.position), r.text) << "kind " << r.kind << " position " << r.position;
    }
}

// Text is minutes, optionally followed by ':' and seconds, and the result is in the kind's unit.
// Blanks are skipped, fractions dropped and seconds over 59 kept. Each part keeps its own sign, so
// "-1:30" is -60 + 30 = -30 s. Results past the 32-bit range are refused: 35792 min is 2147520000
// ms, and the DVD row sums to -35791394 * 60 - 8 = -2147483648.
TEST_F(PlaybackStateTest, ParsePlayTime) {
    const struct {
        std::int16_t kind;
        const char* text;
        std::int32_t value;
    } rows[] = {
        {MediaFile, "1:30", 90000},
        {MediaFile, "2", 120000},
        {MediaFile, "1:30.9", 90000},
        {MediaFile, "", 0},
        {MediaFile, "abc", 0},
        {MediaFile, ":45", 45000},
        {MediaFile, "1:2:3", 62000},  // the reading of "2:3" stops at ":"
        {MediaFile, " 1 : 3 0", 90000},
        {MediaFile, "2.9", 120000},  // whole minutes: the fraction is dropped
        {MediaFile, "-1:30", -30000},
        {MediaFile, "0:90", 90000},
        {MediaFile, "35791", 2147460000},  // the largest whole minute that fits
        {MediaFile, "35791:23", 2147483000},
        {MediaDisc, "1:30", 90000},
        {MediaFlash, "0:10", 120},
        {MediaDvd, "1:30", 90},
        {MediaDvd, "-35791394:-8", kParseTimeRefused},  // would be the refusal value itself
        {MediaFile, "35792", kParseTimeRefused},
        {MediaFile, "99999999", kParseTimeRefused},
        {MediaFile, "-99999999", kParseTimeRefused},
        {MediaFile, "1e300", kParseTimeRefused},
        {MediaFile, "35791:24", kParseTimeRefused},
        {MediaNone, "1:30", 0},
        {MediaNone, "99999999", 0},
    };
    for (const auto& r : rows) {
        gMediaKind = r.kind;
        EXPECT_EQ(ParsePlayTime(r.text), r.value) << "kind " << r.kind << " text \"" << r.text << '"';
    }
}

// The round trip floors to a whole second in the kind's unit: 61001 ms comes back as 61000, 11
// Flash frames as 0, and DVD seconds unchanged.
TEST_F(PlaybackStateTest, ParseOfFormatRoundsDownToWholeSeconds) {
    const struct {
        std::int16_t kind;
        int perSecond;
    } kinds[] = {{MediaFile, 1000}, {MediaDisc, 1000}, {MediaFlash, 12}, {MediaDvd, 1}};
    const std::int32_t positions[] = {1, 11, 12, 999, 1000, 59999, 61001, 3599999, 3600000, 123456789};
    for (const auto& k : kinds) {
        gMediaKind = k.kind;
        for (std::int32_t p : positions)
            EXPECT_EQ(ParsePlayTime(FormatPlayTime(p)), p / k.perSecond * k.perSecond)
                << "kind " << k.kind << " position " << p;
    }
}

// Formatting floors frames / gFlashFrameRate: at 29.96875, 30 frames are 1.001 s and show 0:01,
// while 29 frames are 0.97 s and show 0:00. A zero or negative rate, like NaN, falls back to
// twelve a second.
TEST_F(PlaybackStateTest, FlashTimesCountTheMoviesOwnRate) {
    gMediaKind = MediaFlash;
    const struct {
        double rate;  // gFlashFrameRate
        std::int32_t frames;
        const char* text;
    } formats[] = {
        {12, 120, "0:10"},          {12, 119, "0:09"},    {25, 250, "0:10"},      {25, 249, "0:09"},
        {30, 1800, "1:00"},         {24, 86400, "60:00"}, {29.96875, 30, "0:01"}, {29.96875, 29, "0:00"},
        {0.5, 1, "0:02"},           {120, 119, "0:00"},   {0, 12, "0:01"},        {-25, 12, "0:01"},
        {std::nan(""), 12, "0:01"},  // no usable rate: twelve a second
    };
    for (const auto& r : formats) {
        gFlashFrameRate = r.rate;
        EXPECT_EQ(FormatPlayTime(r.frames), r.text) << r.rate << " " << r.frames;
    }
    // Parsing rounds up to the first frame of the second: 60 s at 29.96875 is 1798.125 frames, so
    // 1799, since frame 1798 still shows 0:59.
    const struct {
        double rate;
        const char* text;
        std::int32_t frames;
    } parses[] = {
        {12, "0:10", 120},           {25, "0:10", 250},
        {30, "1:00", 1800},          {29.96875, "0:01", 30},
        {29.96875, "1:00", 1799},    {0, "0:10", 120},
        {1000, "35791", 2147460000}, {1000, "35792", kParseTimeRefused},
    };
    for (const auto& r : parses) {
        gFlashFrameRate = r.rate;
        EXPECT_EQ(ParsePlayTime(r.text), r.frames) << r.rate << " " << r.text;
    }
    // The remaining time is the difference of the seconds both times show.
    const struct {
        double rate;
        std::int32_t position, duration;
        const char* text;
    } remaining[] = {
        {12, 120, 997, "1:13"},
        {29.96875, 300, 997, "0:23"},
        {25, 997, 250, "0:00"},
        {25, -5, 250, "0:10"},
    };
    // At 12 a second, 120 and 997 frames show 10 s and 83 s, leaving 1:13. A position past the end
    // leaves 0:00, and a negative one counts as 0.
    for (const auto& r : remaining) {
        gFlashFrameRate = r.rate;
        EXPECT_EQ(FormatRemainingTime(r.position, r.duration), r.text) << r.rate << " " << r.position;
    }
    // The reset also drops the Flash rate set above.
    ResetPlayState(CloseIdle);
    EXPECT_EQ(FlashFramesPerSecond(), kFlashFramesPerSecond);
}

// At 29.96875, 300 frames show 0:10, which reads back as ceil(299.6875) = 300, while frame 299, at
// 9.98 s, shows 0:09.
TEST_F(PlaybackStateTest, TheFlashTimeReadBackIsTheFirstFrameOfItsSecond) {
    gMediaKind = MediaFlash;
    const std::int32_t positions[] = {1, 11, 12, 29, 30, 299, 300, 1799, 1800, 719999};
    for (const double rate : {12.0, 25.0, 29.96875, 23.9765625, 1.0}) {
        gFlashFrameRate = rate;
        for (const std::int32_t p : positions) {
            SCOPED_TRACE(testing::Message() << rate << " " << p);
            const QString shown = FormatPlayTime(p);
            const std::int32_t back = ParsePlayTime(shown);
            EXPECT_LE(back, p);
            EXPECT_EQ(FormatPlayTime(back), shown);
            if (back > 0) {
                EXPECT_NE(FormatPlayTime(back - 1), shown) << "no earlier frame shows the same time";
            }
        }
    }
}

// Codes are hours:minutes:seconds:00; hours pass 24 and negatives show zero. Parsing returns the
// seconds as text, reading fields from the left as hours, minutes and seconds and ignoring a
// fourth, so "10" is 36000 and "00:01" is 60.
TEST_F(PlaybackStateTest, TimeCodes) {
    const struct {
        std::int32_t seconds;
        const char* code;
    } formats[] = {
        {3725, "01:02:05:00"}, {0, "00:00:00:00"},     {-1, "00:00:00:00"},
        {59, "00:00:59:00"},   {86399, "23:59:59:00"}, {360000, "100:00:00:00"},
    };
    for (const auto& r : formats) EXPECT_EQ(FormatTimeCode(r.seconds), r.code) << r.seconds;

    const struct {
        const char* code;
        const char* seconds;
    } parses[] = {
        {"01:02:05:00", "3725"},   {"", "0"},
        {"10", "36000"},           {"00:01", "60"},
        {"99:59:59:24", "359999"}, {"aa:bb:cc:dd", "0"},
        {"01:02:05", "3725"},      {"-1:00:00:00", "-3600"},
    };
    for (const auto& r : parses) EXPECT_EQ(ParseTimeCode(r.code), r.seconds) << r.code;

    for (std::int32_t s : {1, 59, 3725, 86399, 359999})
        EXPECT_EQ(ParseTimeCode(FormatTimeCode(s)), QString::number(s));
}

// Bar x is position * barWidth / duration, truncated and clamped to 0..barWidth, and 0 for a
// duration of zero or less: 5000 * 3000 / 10001 = 1499.85 gives 1499. The INT32_MAX row's 2999
// needs a product wider than 32 bits.
TEST_F(PlaybackStateTest, BarConversions) {
    const struct {
        std::int32_t duration;
        std::int32_t barWidth;
        std::int32_t position;
        std::int32_t bar;
    } toBar[] = {
        {3600000, 3000, 3600000, 3000},
        {3600000, 3000, 1, 0},
        {3600000, 3000, 1200, 1},
        {10001, 3000, 5000, 1499},
        {10000, 3000, 20000, 3000},
        {10000, 3000, -5, 0},
        {0, 3000, 100, 0},
        {-1, 3000, 100, 0},
        {INT32_MAX, 3000, INT32_MAX - 1, 2999},
    };
    for (const auto& r : toBar) {
        gDuration = r.duration;
        gBarWidth = r.barWidth;
        EXPECT_EQ(PositionToBar(r.position), r.bar) << r.duration << " " << r.position;
    }
    // The inverse is x * duration / barWidth clamped to 0..duration: 1500 * 10001 / 3000 = 5000.5
    // gives 5000, and 2999 * INT32_MAX / 3000 is 2146767819.12.
    const struct {
        std::int32_t duration;
        std::int32_t barWidth;
        std::int32_t x;
        std::int32_t position;
    } toPosition[] = {
        {10001, 3000, 1500, 5000},  {10001, 3000, 3000, 10001},
        {10001, 3000, 4000, 10001}, {10001, 3000, 0, 0},
        {10001, 3000, -1, 0},       {0, 3000, 1500, 0},
        {3600000, 3000, 1, 1200},   {INT32_MAX, 3000, 2999, 2146767819},
    };
    for (const auto& r : toPosition) {
        gDuration = r.duration;
        gBarWidth = r.barWidth;
        EXPECT_EQ(BarToPosition(r.x), r.position) << r.duration << " " << r.x;
    }
}

// Suspend copies the loop, list and CD play-all flags into the saved copies and zeroes them;
// Resume copies them back and zeroes the saved ones.
TEST_F(PlaybackStateTest, SuspendAndResumePlayModes) {
    const std::int16_t flagSets[][3] = {{1, 1, 1}, {0, 1, 0}, {1, 0, 1}, {0, 0, 0}};
    for (const auto& f : flagSets) {
        gLoopPlay = f[0];
        gListPlay = f[1];
        gCdPlayAll = f[2];
        SuspendPlayModes();
        EXPECT_EQ(gLoopPlay + gListPlay + gCdPlayAll, 0);
        EXPECT_EQ(gSavedLoopPlay, f[0]);
        EXPECT_EQ(gSavedListPlay, f[1]);
        EXPECT_EQ(gSavedCdPlayAll, f[2]);
        ResumePlayModes();
        EXPECT_EQ(gLoopPlay, f[0]);
        EXPECT_EQ(gListPlay, f[1]);
        EXPECT_EQ(gCdPlayAll, f[2]);
        EXPECT_EQ(gSavedLoopPlay + gSavedListPlay + gSavedCdPlayAll, 0);
    }
}

// The engine rate is gBaseRate times gSpeed: 2 * 1.5 = 3.0, and a base rate of 0 gives 0 at any
// speed.
TEST_F(PlaybackStateTest, EngineRateFollowsSpeedAndBaseRate) {
    gBaseRate = 2;
    gSpeed = 1.5f;
    EXPECT_DOUBLE_EQ(EngineRate(), 3.0);
    gBaseRate = 0;
    EXPECT_DOUBLE_EQ(EngineRate(), 0.0);
}

}  // namespace
}  // namespace tolvanix
