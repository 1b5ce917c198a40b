// Where each frame of a movie with stream sound lies in its sound. A frame
// with a block lasts as long as the block's samples, a frame without one
// (before the sound starts, or a gap) as long as the head says a block lasts
// on average (or one frame period at the header's rate). The sound, not the
// header's frame rate, sets the pace: writers put a false rate in the header
// of such movies (10 frames a second for blocks of 1152 samples, i.e. 38.3).
//
// Immutable once made; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/flash/swf_sound.h"

namespace tolvanix::platform::swf {

class SwfMovie;

class StreamClock {
  public:
    // For the movie's stream sound, with the movie's frame count and rate.
    StreamClock(const SoundStream& stream, int frameCount, double headerRate);

    int Rate() const { return rate_; }
    // The sample (per channel) at which the frame's sound starts.
    std::int64_t StartOf(int frame) const;
    // The frame whose sound is heard at the sample; the last frame past the end.
    int FrameAt(std::int64_t sample) const;
    // The end of the last block's samples: after it the sound has run out.
    std::int64_t End() const { return end_; }
    // The first block (index into the stream's blocks) of the frame or of a
    // later one; the block count when there is none.
    std::size_t FirstBlockFrom(int frame) const;
    // Where a block's samples start (after those of the blocks before it in
    // its frame), and how many it holds.
    std::int64_t BlockStart(std::size_t block) const { return blockStarts_[block]; }
    std::int64_t BlockSamples(std::size_t block) const { return blockSamples_[block]; }
    // Frames a second as the sound plays them, over the frames it covers.
    double SoundFrameRate() const;

  private:
    int rate_ = 0;
    std::vector<std::int64_t> starts_;  // per frame, and one past the last
    std::vector<int> blockFrames_;      // frame of each block
    std::vector<std::int64_t> blockStarts_, blockSamples_;
    std::int64_t end_ = 0;
    int coveredFrames_ = 0;
};

// The rate the timeline of the movie runs at: the header's, unless the
// movie's stream sound plays its frames more than a tenth faster or slower,
// then the sound's.
double PacedFrameRate(const SwfMovie& movie);

}  // namespace tolvanix::platform::swf
