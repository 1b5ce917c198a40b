// Movies with sound written by our own SWF writer: stream sound in the
// formats ffmpeg does not write into SWF (ADPCM, PCM, and the Nellymoser and
// Speex packets of its FLV files), event sounds, and the stream sounds of
// sprites. Each names what it plays, so a test can check what reaches the
// sink.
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

// Sound an encoder made (ffmpeg's Nellymoser and Speex, from an FLV file):
// the format a movie gives it, the rate its samples play at, and its
// packets in order, each of samplesPerPacket samples.
struct CodedSound {
    SoundFormat format;
    int rate = 0;
    int samplesPerPacket = 0;
    std::vector<QByteArray> packets;
};

// 160x120, a grey square; stream sound of fps frames a second, each frame's
// block holding the packets whose samples start in that frame. The header
// claims headerRate frames a second.
QByteArray CodedStreamMovie(const CodedSound& sound, int fps, double headerRate);
// The same stream sound in sprite 1 (one frame a block), placed in frame 0
// of a movie of frames frames at fps and removed in frame removeAt.
QByteArray CodedSpriteMovie(const CodedSound& sound, int fps, int frames, int removeAt);
// The first packets as sound 1 (their samples its sample count), started in
// frame 0 of a movie of frames frames at 25 fps.
QByteArray CodedEventMovie(const CodedSound& sound, std::size_t packets, int frames);

}  // namespace tolvanix::test::swf
