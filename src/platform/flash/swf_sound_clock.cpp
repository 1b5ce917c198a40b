/*
 * Lays a movie's frames out along the samples of its stream sound and answers lookups both ways.
 * The constructor sums each frame's block samples, gives frames without blocks a nominal length,
 * and records where each block starts. StartOf, FrameAt and FirstBlockFrom search these tables,
 * and PacedFrameRate uses the covered length to choose the timeline's rate.
 */
#include "platform/flash/swf_sound_clock.h"

#include <algorithm>
#include <cmath>

#include "platform/flash/swf_movie.h"
#include "platform/flash/swf_sound_data.h"

namespace tolvanix::platform::swf {

StreamClock::StreamClock(const SoundStream& stream, int frameCount, double headerRate)
    : rate_(SoundRate(stream.head.stream)) {
    // A header rate of zero or less falls back to 12 frames a second.
    const double rate = headerRate > 0 ? headerRate : 12;
    const std::int64_t nominal = stream.head.samplesPerBlock > 0
                                     ? stream.head.samplesPerBlock
                                     : std::max<std::int64_t>(1, std::llround(rate_ / rate));
    std::vector<std::int64_t> blockSamples(static_cast<std::size_t>(std::max(frameCount, 0)), 0);
    for (const SoundStreamBlock& block : stream.blocks) {
        blockFrames_.push_back(block.frame);
        blockSamples_.push_back(static_cast<std::int64_t>(StreamBlockFrames(block.data, stream.head)));
        // Blocks outside the frame range still get their own entries but lengthen no frame.
        if (block.frame >= 0 && block.frame < frameCount) blockSamples[block.frame] += blockSamples_.back();
    }
    starts_.reserve(blockSamples.size() + 1);
    std::int64_t at = 0;
    int lastBlockFrame = -1;
    for (int f = 0; f < frameCount; ++f) {
        starts_.push_back(at);
        at += blockSamples[f] > 0 ? blockSamples[f] : nominal;
        if (blockSamples[f] > 0) lastBlockFrame = f;
    }
    starts_.push_back(at);
    // Trailing frames without blocks have nominal lengths but lie past the end; with no block at
    // all the end is 0.
    end_ = lastBlockFrame < 0 ? 0 : starts_[lastBlockFrame + 1];
    coveredFrames_ = lastBlockFrame + 1;
    int frame = -1;
    for (std::size_t b = 0; b < blockFrames_.size(); ++b) {
        // The first block of a frame starts at that frame's start; each further block of the same
        // frame follows on.
        if (blockFrames_[b] != frame) frame = blockFrames_[b], at = StartOf(frame);
        blockStarts_.push_back(at);
        at += blockSamples_[b];
    }
}

std::int64_t StreamClock::StartOf(int frame) const {
    if (starts_.empty()) return 0;
    return starts_[std::clamp<std::size_t>(static_cast<std::size_t>(std::max(frame, 0)), 0,
                                           starts_.size() - 1)];
}

int StreamClock::FrameAt(std::int64_t sample) const {
    if (starts_.size() < 2) return 0;
    // Searching the frame starts without the one-past-last entry maps any later sample to the last
    // frame, and negative ones to frame 0.
    const auto after = std::upper_bound(starts_.begin(), starts_.end() - 1, sample);
    return std::max(0, static_cast<int>(after - starts_.begin()) - 1);
}

std::size_t StreamClock::FirstBlockFrom(int frame) const {
    return static_cast<std::size_t>(std::lower_bound(blockFrames_.begin(), blockFrames_.end(), frame) -
                                    blockFrames_.begin());
}

double StreamClock::SoundFrameRate() const {
    if (end_ <= 0 || rate_ <= 0) return 0;
    return coveredFrames_ * static_cast<double>(rate_) / static_cast<double>(end_);
}

double PacedFrameRate(const SwfMovie& movie) {
    const double header = movie.FrameRate();
    const auto& sound = movie.StreamSound();
    if (!sound || !IsPlayable(sound->head.stream.format)) return header;
    const double paced = StreamClock(*sound, movie.Main().FrameCount(), header).SoundFrameRate();
    // Example: a paced 12 against a header of 12.5 differs by 0.5, within 1.25, so 12.5 stays.
    if (paced <= 0 || std::abs(paced - header) <= header / 10) return header;
    return paced;
}

}  // namespace tolvanix::platform::swf
