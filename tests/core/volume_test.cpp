// Volume steps, channels and mute of the player's own output, and the
// volume bar of the main window that shows the step.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/sound_control.h"
#include "mainwindow/main_form.h"
#include "platform/sound/wave_out.h"

namespace tolvanix {
namespace {

// SetUp zeroes the bar's height before InitPlayerDefaults, so a height of 108 afterwards can only
// come from the defaults. TearDown restores the defaults, unloads the main window and flushes
// deferred deletes, so each test builds a fresh window.
class Volume : public ::testing::Test {
  protected:
    void SetUp() override {
        // The main window's defaults: step 6, both channels, not muted.
        kForm->LabVolume.SetHeight(0);
        InitPlayerDefaults();
    }
    void TearDown() override {
        InitPlayerDefaults();
        kForm.Unload();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // WaveOutVolume packs the left level in the low 16 bits and the right level in the high 16
    // bits.
    static std::uint32_t Left() { return platform::WaveOutVolume() & 0xFFFFu; }
    static std::uint32_t Right() { return platform::WaveOutVolume() >> 16; }
    static float BarHeight() { return kForm->LabVolume.Height(); }
    static float BarTop() { return kForm->LabVolume.Top(); }
};

TEST_F(Volume, StartsAtStepSixOnBothChannels) {
    EXPECT_EQ(gVolumeStep, 6);
    EXPECT_EQ(gChannelMode, ChannelModeStereo);
    EXPECT_EQ(gMuted, 0);
    // 39318 is step 6 times 6553, in each half.
    EXPECT_EQ(platform::WaveOutVolume(), 39318u * 65536u + 39318u);
    EXPECT_FALSE(platform::SpeakerMuted());
    EXPECT_EQ(BarHeight(), 108);
    EXPECT_EQ(BarTop(), 72);
}

// Every step up and down on both channels: levels above 32767 land in the
// right half of the word as well, with nothing lost.
TEST_F(Volume, StepsWalkTheLevelAndTheBarAndStopAtTheEnds) {
    // From step 0, each step moves the level by 6553 and the bar by 18 of its 180 units, its top
    // dropping as it grows. Step 10 gives 65530, and further steps up are ignored.
    for (int i = 0; i < 6; ++i) StepVolumeDown();
    const struct {
        bool up;
        std::int32_t step;
    } walk[] = {{false, 0}, {true, 1}, {true, 2}, {true, 3},  {true, 4},  {true, 5}, {true, 6},
                {true, 7},  {true, 8}, {true, 9}, {true, 10}, {true, 10}, {false, 9}};
    for (const auto& w : walk) {
        if (w.up)
            StepVolumeUp();
        else
            StepVolumeDown();
        ASSERT_EQ(gVolumeStep, w.step);
        const std::uint32_t level = static_cast<std::uint32_t>(w.step) * 6553u;
        EXPECT_EQ(Left(), level) << w.step;
        EXPECT_EQ(Right(), level) << w.step;
        EXPECT_EQ(BarHeight(), w.step * 18) << w.step;
        EXPECT_EQ(BarTop(), 180 - w.step * 18) << w.step;
    }
    for (int i = 0; i < 20; ++i) StepVolumeUp();
    EXPECT_EQ(platform::WaveOutVolume(), 65530u * 65536u + 65530u);
    EXPECT_EQ(BarHeight(), 180);
    EXPECT_EQ(BarTop(), 0);
}

TEST_F(Volume, ChannelsCarryTheLevelAloneOrTogether) {
    struct Case {
        void (*set)();
        std::int16_t mode;
        bool left, right;
    };
    const Case cases[] = {{SetChannelLeft, ChannelModeLeft, true, false},
                          {SetChannelRight, ChannelModeRight, false, true},
                          {SetChannelStereo, ChannelModeStereo, true, true}};
    for (const Case& c : cases) {
        for (std::int32_t step : {3, 6, 10}) {
            while (gVolumeStep < step) StepVolumeUp();
            while (gVolumeStep > step) StepVolumeDown();
            c.set();
            EXPECT_EQ(gChannelMode, c.mode);
            const std::uint32_t level = static_cast<std::uint32_t>(step) * 6553u;
            EXPECT_EQ(Left(), c.left ? level : 0u) << c.mode << " step " << step;
            EXPECT_EQ(Right(), c.right ? level : 0u) << c.mode << " step " << step;
            EXPECT_EQ(BarHeight(), step * 18) << "the bar keeps the step";
            // A step in one channel leaves the other silent.
            StepVolumeDown();
            EXPECT_EQ(Left(), c.left ? level - 6553u : 0u);
            EXPECT_EQ(Right(), c.right ? level - 6553u : 0u);
        }
    }
}

TEST_F(Volume, AnUnknownChannelModeChangesNothing) {
    const std::uint32_t before = platform::WaveOutVolume();
    // The values 0 and 4 match none of the channel modes, so the packed word stays as it was.
    SetWaveVolume(0, 6553);
    SetWaveVolume(4, 6553);
    EXPECT_EQ(platform::WaveOutVolume(), before);
    // Only the low 16 bits of the level count.
    SetWaveVolume(ChannelModeRight, 0x12345);
    // In right-only mode, 0x12345 keeps its low 16 bits, 0x2345, in the high half, and the left
    // half becomes 0.
    EXPECT_EQ(platform::WaveOutVolume(), 0x23450000u);
}

// Mute works on the speaker gains alone: the packed level, the step and the bar stay unchanged,
// and unmuting brings the gains back.
TEST_F(Volume, MuteFlipsAndLeavesTheLevelAlone) {
    const std::uint32_t level = platform::WaveOutVolume();
    ToggleMute();
    EXPECT_EQ(gMuted, 1);
    EXPECT_TRUE(platform::SpeakerMuted());
    const platform::ChannelGains gains = platform::CurrentChannelGains();
    EXPECT_EQ(gains.left, 0.0f);
    EXPECT_EQ(gains.right, 0.0f);
    EXPECT_EQ(platform::WaveOutVolume(), level);
    EXPECT_EQ(gVolumeStep, 6);
    EXPECT_EQ(BarHeight(), 108);
    ToggleMute();
    EXPECT_EQ(gMuted, 0);
    EXPECT_FALSE(platform::SpeakerMuted());
    EXPECT_GT(platform::CurrentChannelGains().left, 0.5f);
}

}  // namespace
}  // namespace tolvanix
