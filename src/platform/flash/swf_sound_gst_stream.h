// A movie's stream sound through GStreamer: appsrc -> [decoder] -> the
// player's sound output, fed with the blocks from the frame the timeline
// plays (PCM, MP3 and Nellymoser straight from the movie's bytes, Speex a
// frame a buffer, ADPCM decoded here). Its position is the clock that paces
// the timeline (StreamClock maps it to frames).
//
// Threads: made and told on the UI thread, which never waits for the
// pipeline; fed on GStreamer's streaming thread.
#pragma once

#include <gst/app/gstappsrc.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "platform/flash/swf_movie.h"
#include "platform/flash/swf_sound_clock.h"
#include "platform/media/gst_bus_watch.h"

namespace tolvanix::platform::swf::gst_sound {

class GstStreamSound {
  public:
    explicit GstStreamSound(std::shared_ptr<const SwfMovie> movie);

    ~GstStreamSound() { pipeline_.reset(); }

    // The frame whose sound is heard now; none while nothing is heard (the
    // pipeline failed, the sound ran out, or it is past the sound's end).
    std::optional<int> HeardFrame();
    // The timeline plays from the frame, halts, or jumps there.
    void Play(int frame);
    void Pause();
    void Seek(int frame);

  private:
    // The sound is not where the frame's is (a frame either way is where it is).
    bool Away(int frame);
    void SeekTo(int frame);
    bool Build();

    // Streaming thread: the next block that holds sound into the source (the
    // source waits for ever on a need that brings nothing), or the end.
    void Feed(GstAppSrc* src);
    void BlockBuffers(std::size_t b, std::vector<GstBuffer*>& out);

    std::shared_ptr<const SwfMovie> movie_;
    const SoundStream& sound_;  // owned by the movie
    StreamClock clock_;
    std::unique_ptr<gst::WatchedPipeline> pipeline_;
    bool ok_ = false;
    bool started_ = false;
    bool playing_ = false;
    bool runOut_ = false;
    bool seekPending_ = false;
    unsigned asyncAtSeek_ = 0;
    int target_ = 0;
    std::atomic<std::size_t> next_{0};  // streaming thread
    std::atomic<std::size_t> seekBlock_{0};
};

}  // namespace tolvanix::platform::swf::gst_sound
