// The sound and video tags of the SWF writer: stream sound heads and blocks,
// event sounds and StartSound, video streams and their frames, and the
// sounds themselves (tones as 16-bit samples, PCM and ADPCM encodings of
// them), written from the file format's description.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <vector>

#include "support/swf_writer.h"

namespace tolvanix::test::swf {

// The file format's sound codes.
enum class SoundCode : std::uint8_t {
    PcmNative = 0,
    Adpcm = 1,
    Mp3 = 2,
    PcmLittle = 3,
    Nellymoser16k = 4,
    Nellymoser8k = 5,
    Nellymoser = 6,
    Speex = 11,
};

struct SoundFormat {
    SoundCode code = SoundCode::PcmLittle;
    int rate = 22050;  // 5512, 11025, 22050 or 44100
    bool sixteenBit = true;
    bool stereo = false;
};

// SoundStreamHead2 (tag 45) for blocks in this format, samplesPerBlock on average.
QByteArray SoundStreamHead2(const SoundFormat& format, int samplesPerBlock);

// A sine tone as interleaved 16-bit samples (the same on both channels of a
// stereo one, unless rightFrequency is given).
std::vector<std::int16_t> Tone(double frequency, int rate, int frames, bool stereo, double amplitude = 0.5,
                               std::optional<double> rightFrequency = {});

// The samples as PCM data in this format (8-bit unsigned or 16-bit little-endian).
QByteArray Pcm(const std::vector<std::int16_t>& samples, const SoundFormat& format);
// The samples as ADPCMSOUNDDATA with codes of codeBits (2 to 5) bits.
QByteArray Adpcm(const std::vector<std::int16_t>& samples, bool stereo, int codeBits = 4);

// DefineSound (tag 14).
QByteArray DefineSound(std::uint16_t id, const SoundFormat& format, std::uint32_t sampleCount,
                       const QByteArray& data);

// StartSound (tag 15) with its sound info.
struct StartInfo {
    bool syncStop = false;
    bool noMultiple = false;
    std::optional<std::uint32_t> inPoint, outPoint;
    std::optional<std::uint16_t> loops;
    struct Point {
        std::uint32_t position44;
        std::uint16_t left, right;
    };
    std::vector<Point> envelope;
};
QByteArray StartSound(std::uint16_t id, const StartInfo& info = {});

// The audio packets of an FLV file in order, each without the byte that
// describes its sound: the codec's data as an encoder wrote it.
std::vector<QByteArray> FlvAudioPackets(const QByteArray& flv);

// DefineVideoStream (tag 60) and VideoFrame (tag 61).
QByteArray DefineVideoStream(std::uint16_t id, int frames, int width, int height, int codec);
QByteArray VideoFrame(std::uint16_t id, int frameNum, const QByteArray& data);

}  // namespace tolvanix::test::swf
