// Volume, channels and mute of the player's own sound.
#pragma once

#include <cstdint>

namespace tolvanix {

// --- SoundState ---------------------------------------------------------------
extern std::int32_t gVolumeStep;   // 0..10; 6 at start
extern std::int16_t gChannelMode;  // ChannelMode; 3 at start
extern std::int16_t gMuted;        // 1 while muted by the player

enum ChannelMode : std::int16_t { ChannelModeLeft = 1, ChannelModeRight = 2, ChannelModeStereo = 3 };

// Level of a volume step: step x 6553.
inline constexpr std::int32_t kLevelPerStep = 6553;

// Sets the output volume word from the channel mode and the level.
void SetWaveVolume(std::int16_t channelMode, std::int32_t level);
// Mutes (True) or unmutes the player's output.
void SetSpeakerMute(std::int16_t flag);

// One step louder or softer, the volume bar following.
void StepVolumeUp();
void StepVolumeDown();
// The current level on the left, the right or both channels.
void SetChannelLeft();
void SetChannelRight();
void SetChannelStereo();
// The player's output muted or unmuted; gMuted flipped.
void ToggleMute();

}  // namespace tolvanix
