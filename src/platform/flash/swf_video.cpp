/*
 * Keeps one installed decoder factory in a function-local static and makes each video decoder with
 * it, falling back to the GStreamer decoder while none is installed.
 */
#include "platform/flash/swf_video.h"

#include "platform/flash/swf_video_gst.h"

namespace tolvanix::platform::swf {

namespace {
VideoDecoderFactory& InstalledFactory() {
    static VideoDecoderFactory factory;
    return factory;
}
}  // namespace

void SetVideoDecoderFactory(VideoDecoderFactory factory) {
    InstalledFactory() = std::move(factory);
}

std::unique_ptr<ISwfVideoDecoder> MakeVideoDecoder(std::shared_ptr<const SwfMovie> movie,
                                                   const VideoStream& stream) {
    if (!InstalledFactory()) return MakeGstVideoDecoder(std::move(movie), stream);
    return InstalledFactory()(std::move(movie), stream);
}

}  // namespace tolvanix::platform::swf
