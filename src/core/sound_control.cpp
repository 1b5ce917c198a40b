#include "core/sound_control.h"

#include "core/playback_state.h"
#include "mainwindow/main_form.h"
#include "platform/sound/wave_out.h"

namespace tolvanix {

std::int32_t gVolumeStep = 0;
std::int16_t gChannelMode = 0;
std::int16_t gMuted = 0;

namespace {

constexpr std::int32_t kTopStep = 10;
// The volume bar fills its 180-twip box from the bottom, 18 twips a step.
constexpr float kBarBox = 180;
constexpr float kBarPerStep = 18;

void ShowVolumeBar() {
    Label& bar = kForm->LabVolume;
    bar.SetHeight(static_cast<float>(gVolumeStep) * kBarPerStep);
    bar.SetTop(kBarBox - bar.Height());
}

void ApplyStep() {
    SetWaveVolume(gChannelMode, gVolumeStep * kLevelPerStep);
    ShowVolumeBar();
}

}  // namespace

void SetWaveVolume(std::int16_t channelMode, std::int32_t level) {
    // Unsigned: a level above 32767 in the right half must not overflow.
    const std::uint32_t w = static_cast<std::uint32_t>(level) & 0xFFFFu;
    std::uint32_t word = 0;
    switch (channelMode) {
        case ChannelModeLeft:
            word = w;
            break;
        case ChannelModeRight:
            word = w << 16;
            break;
        case ChannelModeStereo:
            word = (w << 16) | w;
            break;
        default:
            return;
    }
    platform::SetWaveOutVolume(word);
}

void SetSpeakerMute(std::int16_t flag) {
    platform::SetSpeakerMute(flag != 0);
}

void StepVolumeUp() {
    gVolumeStep = gVolumeStep >= kTopStep ? kTopStep : gVolumeStep + 1;
    ApplyStep();
}

void StepVolumeDown() {
    gVolumeStep = gVolumeStep <= 0 ? 0 : gVolumeStep - 1;
    ApplyStep();
}

void SetChannelLeft() {
    gChannelMode = ChannelModeLeft;
    SetWaveVolume(gChannelMode, gVolumeStep * kLevelPerStep);
}

void SetChannelRight() {
    gChannelMode = ChannelModeRight;
    SetWaveVolume(gChannelMode, gVolumeStep * kLevelPerStep);
}

void SetChannelStereo() {
    gChannelMode = ChannelModeStereo;
    SetWaveVolume(gChannelMode, gVolumeStep * kLevelPerStep);
}

void ToggleMute() {
    // The flag follows the command whether or not the output took it, so
    // the menu's check mark does too.
    if (gMuted == 0) {
        SetSpeakerMute(kTrue);
        gMuted = 1;
    } else {
        SetSpeakerMute(kFalse);
        gMuted = 0;
    }
}

}  // namespace tolvanix
