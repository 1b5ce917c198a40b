#include "core/sound_control.h"

namespace tolvanix {

std::int32_t gVolumeStep = 0;
std::int16_t gChannelMode = 0;
std::int16_t gMuted = 0;

// Will set the volume of the player's own output; comes with the volume work.
void SetWaveVolume(std::int16_t, std::int32_t) {}

// Will mute or unmute the player's own output; comes with the volume work.
void SetSpeakerMute(std::int16_t) {}

// The steps, channels and mute come with the volume work.
void StepVolumeUp() {}
void StepVolumeDown() {}
void SetChannelLeft() {}
void SetChannelRight() {}
void SetChannelStereo() {}
void ToggleMute() {}

}  // namespace tolvanix
