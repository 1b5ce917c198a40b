// Where a movie's sound meets the engine. The engine reads a movie's sound
// (swf_read.h reads its tags into the records here) but does not play it: a
// sound player does, the GStreamer one of swf_sound_gst.h unless a test
// installs a factory of its own here.
//
// What the engine hands the sound player:
//   - at load, the movie (SwfMovie::StreamSound(): the main timeline's
//     stream head and its blocks, each with the frame it belongs to);
//   - the event sounds (DefineSound) as StartSound actions start them, with
//     their sound info;
//   - each step, the frame of every playing sprite instance that has a
//     stream sound of its own, and when such an instance stops or goes;
//   - the timeline's transport: Play from a frame, Pause, a jump (Seek).
// What the sound player gives back: when it has a clock (a playing stream
// sound), the frame whose sound is heard now. The timeline then follows that
// frame, dropping frames to keep up and waiting when ahead; the sound is
// never dropped.
//
// Threads: every call is made on the UI thread; the player may play on its
// own threads. No call blocks.
#pragma once

#include <QByteArrayView>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tolvanix::platform::swf {

class SwfMovie;
struct Timeline;

// Compression codes of the file format.
enum class SoundFormat : std::uint8_t {
    PcmNative = 0,  // uncompressed, the writer's byte order (little-endian in practice)
    Adpcm = 1,
    Mp3 = 2,
    PcmLittle = 3,
    Nellymoser16k = 4,
    Nellymoser8k = 5,
    Nellymoser = 6,
    Speex = 11,
};

struct SoundShape {
    std::uint8_t format = 0;  // SoundFormat
    int sampleRate = 5512;    // 5512, 11025, 22050 or 44100
    bool sixteenBit = false;
    bool stereo = false;
};

// SoundStreamHead / SoundStreamHead2.
struct SoundStreamHead {
    SoundShape playback;      // what the movie suggests to play it as
    SoundShape stream;        // what the blocks hold
    int samplesPerBlock = 0;  // average per frame
    int latencySeek = 0;      // MP3 only
};

struct SoundStreamBlock {
    int frame = 0;        // main timeline frame the block belongs to
    QByteArrayView data;  // the block's payload, valid while the movie lives
};

struct SoundStream {
    SoundStreamHead head;
    std::vector<SoundStreamBlock> blocks;
};

// DefineSound.
struct EventSound {
    std::uint16_t id = 0;
    SoundShape shape;
    std::uint32_t sampleCount = 0;
    QByteArrayView data;  // valid while the movie lives
};

struct SoundEnvelopePoint {
    std::uint32_t position44 = 0;       // in 44.1 kHz samples
    std::uint16_t left = 0, right = 0;  // 0..32768
};

// SOUNDINFO of StartSound.
struct SoundInfo {
    bool syncStop = false;
    bool syncNoMultiple = false;
    std::optional<std::uint32_t> inPoint, outPoint;
    std::uint16_t loops = 1;
    std::vector<SoundEnvelopePoint> envelope;
};

class ISwfSoundPlayer {
  public:
    virtual ~ISwfSoundPlayer() = default;
    // The frame whose stream sound is heard now; none while the player has
    // no clock (no stream sound, or its sound has run out).
    virtual std::optional<int> ClockFrame() = 0;
    // The main timeline runs from frame / halts / jumped to frame.
    virtual void Play(int frame) = 0;
    virtual void Pause() = 0;
    virtual void Seek(int frame) = 0;
    virtual void StartSound(const EventSound& sound, const SoundInfo& info) = 0;
    virtual void StopSound(std::uint16_t id) = 0;
    virtual void StopAllSounds() = 0;
    // The stream sound of a sprite instance (key: the instance's, never
    // reused while the movie lives) at the sprite's frame: a sound playing
    // for the key plays on when the frame is the one told before or the
    // next, otherwise it starts again from the frame. The sprite's timeline
    // lives as long as the movie. A player without sprite sound ignores it.
    virtual void ClipSoundAt(std::uint64_t /*key*/, const Timeline& /*sprite*/, int /*frame*/) {}
    // The instance stopped or went away: its sound ends.
    virtual void StopClipSound(std::uint64_t /*key*/) {}
};

using SoundPlayerFactory = std::function<std::unique_ptr<ISwfSoundPlayer>(std::shared_ptr<const SwfMovie>)>;

// Installs the factory that makes a sound player for each loaded movie; an
// empty one brings the GStreamer player back.
void SetSoundPlayerFactory(SoundPlayerFactory factory);
std::unique_ptr<ISwfSoundPlayer> MakeSoundPlayer(std::shared_ptr<const SwfMovie> movie);

}  // namespace tolvanix::platform::swf
