// Stream video decoded through GStreamer: one pipeline per video stream,
// appsrc -> the codec's decoder -> videoconvert -> appsink, fed with the
// frames' payloads as they sit in the movie (no copy) and read back as
// pictures that wrap the decoded buffers (no copy either).
//
//   Sorenson H.263  avdec_flv        VP6        avdec_vp6f
//   Screen video    avdec_flashsv    VP6 alpha  avdec_vp6a (alpha kept)
//   Screen video 2  avdec_flashsv2
//
// Picture(n) decodes on from the last frame it reached, or, after a jump
// back or far ahead, from the key frame at or before n; frames in between
// are decoded but not kept. A few frames beyond n are fed ahead so that the
// next picture is usually ready when the timeline asks for it.
//
// Threads: made and asked on the UI thread; decoding runs on GStreamer's
// streaming threads. Picture waits for its frame at most kPictureWait;
// a frame not decoded by then gives the last picture instead. A stream
// whose decoder is missing or fails draws nothing and never waits again.
#pragma once

#include <QByteArrayView>

#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/flash/swf_video.h"

namespace tolvanix::platform::swf {

inline constexpr std::chrono::milliseconds kPictureWait{250};

// The decoder for the stream; never null (an unknown codec draws nothing).
std::unique_ptr<ISwfVideoDecoder> MakeGstVideoDecoder(std::shared_ptr<const SwfMovie> movie,
                                                      const VideoStream& stream);

// The frame can be decoded without the frames before it; payload is the
// codec's packet (after VideoPacketOffset).
bool IsKeyVideoFrame(std::uint8_t codec, QByteArrayView payload);

// Where the codec's packet starts in each VideoFrame payload of the stream:
// ffmpeg's SWF writer puts the byte of frame type and codec that FLV files
// carry before each Screen video packet, which no decoder expects. A stream
// whose first packet fits its size only one byte on has it.
qsizetype VideoPacketOffset(const VideoStream& stream);

// GStreamer's decoder for the codec, or nullptr when there is none.
const char* VideoDecoderElement(std::uint8_t codec);

}  // namespace tolvanix::platform::swf
