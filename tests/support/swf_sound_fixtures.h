// Movies with sound written by our own SWF writer: stream sound in the
// formats ffmpeg does not write into SWF (ADPCM, PCM) and event sounds.
// Each names what it plays, so a test can check what reaches the sink.
#pragma once

#include <QByteArray>

#include <vector>

#include "support/swf_sound_writer.h"

namespace tolvanix::test::swf {

// 160x120, fps frames a second of sound for seconds.size() seconds: second k
// shows a full-stage square of colour k of red, green, blue, yellow (then
// again) and its stream sound is a tone of seconds[k] Hz (on the left
// channel; the right one is half as high when stereo), one block a frame.
// The header claims headerRate frames a second (the sound sets the pace).
QByteArray StreamSoundMovie(const SoundFormat& format, int fps, const std::vector<double>& seconds,
                            double headerRate);

// 160x120 at 25 fps, frames frames of a grey square; frame 0 defines sound
// 1 (a tone of frequency Hz lasting soundFrames samples of format) and starts
// it with info; when stopAt >= 0, that frame stops it (sync stop).
QByteArray EventSoundMovie(const SoundFormat& format, double frequency, int soundFrames,
                           const StartInfo& info, int frames, int stopAt = -1);

// The colour of second k of StreamSoundMovie.
QColor StreamSoundColour(int second);

}  // namespace tolvanix::test::swf
