// The sound data of a movie that the engine reads itself: ADPCM and
// uncompressed PCM become 16-bit samples here; MP3, Nellymoser and Speex are
// left to GStreamer, and only how many samples they hold is read here.
//
// Pure functions over the tag bytes; any thread. Damaged data gives fewer
// samples, never a read outside the bytes.
#pragma once

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/flash/swf_sound.h"

namespace tolvanix::platform::swf {

// Samples (per channel) of one ADPCMSOUNDDATA: the code size, then packets
// of 4096 samples (an initial sample and index per channel, then codes),
// the last one shorter. A code cut off at the end is no sample. The bits
// that pad the last byte may hold whole codes, which a decoder cannot tell
// from samples: with near, the count of those that fit the data that comes
// closest to near is given (the stream head's samples per block).
std::size_t AdpcmFrames(QByteArrayView data, bool stereo, std::size_t near = 0);
// Decodes it into interleaved 16-bit samples, at most maxFrames per channel,
// appended to out; the frames written.
std::size_t DecodeAdpcm(QByteArrayView data, bool stereo, std::size_t maxFrames,
                        std::vector<std::int16_t>& out);

// Uncompressed PCM: 8-bit samples are unsigned, 16-bit ones little-endian
// (the "native" order of the writers that made such files).
std::size_t PcmFrames(QByteArrayView data, const SoundShape& shape);
std::size_t DecodePcm(QByteArrayView data, const SoundShape& shape, std::size_t maxFrames,
                      std::vector<std::int16_t>& out);

// Nellymoser data is blocks of 64 bytes, 256 samples each; a cut block at
// the end is no sound.
inline constexpr std::size_t kNellymoserBlockBytes = 64;
inline constexpr std::size_t kNellymoserBlockSamples = 256;
// The whole blocks of the data.
QByteArrayView NellymoserBlocks(QByteArrayView data);

// The rate the samples play at: Nellymoser in formats 4 and 5 and Speex have
// a rate of their own, whatever the sound's header says.
int SoundRate(const SoundShape& shape);
// Nellymoser and Speex are mono, whatever the header says.
int SoundChannels(const SoundShape& shape);

// The samples (per channel) a stream block holds: MP3 blocks say so in their
// first field; the others are counted from their data (ADPCM as near the
// head's samples per block as its data allows).
std::size_t StreamBlockFrames(QByteArrayView block, const SoundStreamHead& head);
// The MP3 frames of a stream block (after its sample count and seek fields).
QByteArrayView StreamBlockMp3(QByteArrayView block);
// The MP3 frames of a DefineSound's data (after its seek field).
QByteArrayView EventSoundMp3(QByteArrayView data);

inline bool IsPcm(std::uint8_t format) {
    return format == static_cast<std::uint8_t>(SoundFormat::PcmNative) ||
           format == static_cast<std::uint8_t>(SoundFormat::PcmLittle);
}
inline bool IsNellymoser(std::uint8_t format) {
    return format == static_cast<std::uint8_t>(SoundFormat::Nellymoser16k) ||
           format == static_cast<std::uint8_t>(SoundFormat::Nellymoser8k) ||
           format == static_cast<std::uint8_t>(SoundFormat::Nellymoser);
}
// The formats the engine plays: every one the file format has.
inline bool IsPlayable(std::uint8_t format) {
    return IsPcm(format) || IsNellymoser(format) || format == static_cast<std::uint8_t>(SoundFormat::Adpcm) ||
           format == static_cast<std::uint8_t>(SoundFormat::Mp3) ||
           format == static_cast<std::uint8_t>(SoundFormat::Speex);
}

}  // namespace tolvanix::platform::swf
