// Speex sound data (16 kHz wideband, mono) as movies hold it, made ready for
// GStreamer's decoder: where each frame lies in the bits, each frame as a
// packet of its own, and the stream header the decoder needs, which a movie
// does not carry.
//
// A movie's Speex data is a run of frames, bit after bit, or an encoder's
// packets one after another: a fixed number of frames each, closed by an end
// marker or padded to the byte (a 0 bit, then 1 bits); the next packet
// begins on the next byte. Where padding and the start of a frame look
// alike, the layout under which most frames read whole is taken.
//
// Pure functions over the bytes; any thread. Damaged data gives fewer frames
// (the frames up to the damage), never a read outside the bytes.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tolvanix::platform::swf {

inline constexpr int kSpeexRate = 16000;
inline constexpr std::size_t kSpeexFrameSamples = 320;

struct SpeexFrame {
    std::size_t bit = 0;   // first bit, from the most significant of byte 0
    std::size_t bits = 0;  // with the in-band requests before it
};

// The frames of the data, at most maxFrames.
std::vector<SpeexFrame> SpeexFrames(QByteArrayView data, std::size_t maxFrames = SIZE_MAX);
// Their count, without keeping them.
std::size_t SpeexFrameCount(QByteArrayView data);
// The frame alone as a decoder's packet: its bits from bit 0 on, padded to
// the byte as an encoder pads a packet.
QByteArray SpeexPacket(QByteArrayView data, const SpeexFrame& frame);

// The stream header of 16 kHz wideband mono Speex, one frame a packet, and
// an empty comment packet: the two packets a decoder reads before the sound.
QByteArray SpeexHeaderPacket();
QByteArray SpeexCommentPacket();

}  // namespace tolvanix::platform::swf
