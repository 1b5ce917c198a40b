// Where a movie's stream video meets the engine. The engine reads the video
// streams (DefineVideoStream) and their frames (VideoFrame) and places a
// video character on the display list like any other; its picture comes
// from a decoder: the GStreamer one of swf_video_gst.h, unless a test
// installs a factory of its own here.
//
// The decoder gets the whole stream at once (every frame's payload, in file
// order), so it can start again from a key frame after a jump, and is asked
// for one picture at a time: the frame the display list shows now (the
// placement's ratio, or else the newest VideoFrame the timeline reached).
//
// Threads: UI thread. Picture may wait for the decoder, but only for the
// frames between the last one decoded and the one asked for.
#pragma once

#include <QByteArrayView>
#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tolvanix::platform::swf {

class SwfMovie;

enum class VideoCodec : std::uint8_t {
    SorensonH263 = 2,
    ScreenVideo = 3,
    Vp6 = 4,
    Vp6Alpha = 5,
    ScreenVideo2 = 6,
};

struct VideoFrameData {
    int frameNum = 0;       // the stream's own frame number
    int timelineFrame = 0;  // main timeline frame that holds it
    QByteArrayView data;    // the payload, valid while the movie lives
};

// DefineVideoStream with the frames that belong to it.
struct VideoStream {
    std::uint16_t id = 0;
    int frameCount = 0;
    int width = 0, height = 0;  // pixels
    int deblocking = 0;
    bool smoothing = false;
    std::uint8_t codec = 0;  // VideoCodec
    std::vector<VideoFrameData> frames;
};

class ISwfVideoDecoder {
  public:
    virtual ~ISwfVideoDecoder() = default;
    // The picture of frame frameNum of the stream; a null image when it has
    // none (yet). The image is drawn into the stream's width x height.
    virtual QImage Picture(int frameNum) = 0;
};

using VideoDecoderFactory = std::function<std::unique_ptr<ISwfVideoDecoder>(
    std::shared_ptr<const SwfMovie> movie, const VideoStream& stream)>;

// Installs the factory; an empty one brings the GStreamer decoder back.
void SetVideoDecoderFactory(VideoDecoderFactory factory);
std::unique_ptr<ISwfVideoDecoder> MakeVideoDecoder(std::shared_ptr<const SwfMovie> movie,
                                                   const VideoStream& stream);

}  // namespace tolvanix::platform::swf
