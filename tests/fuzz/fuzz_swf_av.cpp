// The readers of a Flash movie's sound and video data: any movie's stream
// sound is counted and placed on its frames (every frame's sound starts
// where the one before it ends, within the sound's end), its ADPCM and PCM
// blocks and event sounds decode to whole samples within their counts, its
// Nellymoser data is taken in whole blocks from its start, and
// the key frames and packet starts of its video streams are found without
// reading outside the frames. The decoding by GStreamer itself is not ours.
#include "fuzz_check.h"
#include "platform/flash/swf_character.h"
#include "platform/flash/swf_movie.h"
#include "platform/flash/swf_read.h"
#include "platform/flash/swf_sound_clock.h"
#include "platform/flash/swf_sound_data.h"
#include "platform/flash/swf_sound_mix.h"
#include "platform/flash/swf_tags.h"
#include "platform/flash/swf_video_gst.h"

using namespace tolvanix::platform::swf;

namespace {

SwfLimits FuzzLimits() {
    SwfLimits l;
    l.maxMovieBytes = 8 << 20;
    l.maxTags = 1 << 16;
    return l;
}

// Decoding is checked on so many samples of a sound at most.
constexpr std::size_t kMaxFrames = 1 << 16;

// The whole blocks of Nellymoser data: its start, all but a cut block.
void CheckNellymoser(QByteArrayView data) {
    const QByteArrayView blocks = NellymoserBlocks(data);
    FUZZ_CHECK(blocks.data() == data.data() || data.isEmpty());
    FUZZ_CHECK(static_cast<std::size_t>(blocks.size()) % kNellymoserBlockBytes == 0);
    FUZZ_CHECK(static_cast<std::size_t>(data.size() - blocks.size()) < kNellymoserBlockBytes);
}

void CheckStreamSound(const SwfMovie& movie) {
    const auto& sound = movie.StreamSound();
    if (!sound) return;
    const int frames = movie.Main().FrameCount();
    const StreamClock clock(*sound, frames, movie.FrameRate());
    for (int f = 0; f < frames; ++f) {
        FUZZ_CHECK(clock.StartOf(f) <= clock.StartOf(f + 1));
        FUZZ_CHECK(clock.FrameAt(clock.StartOf(f)) == f);
    }
    FUZZ_CHECK(clock.End() <= clock.StartOf(frames));
    FUZZ_CHECK(clock.FirstBlockFrom(0) == 0);
    FUZZ_CHECK(clock.FirstBlockFrom(frames) == sound->blocks.size());
    FUZZ_CHECK(PacedFrameRate(movie) > 0);
    const SoundShape& shape = sound->head.stream;
    for (const SoundStreamBlock& block : sound->blocks) {
        const std::size_t counted = StreamBlockFrames(block.data, sound->head);
        if (shape.format == static_cast<std::uint8_t>(SoundFormat::Adpcm)) {
            std::vector<std::int16_t> samples;
            const std::size_t decoded =
                DecodeAdpcm(block.data, shape.stereo, std::min(counted, kMaxFrames), samples);
            FUZZ_CHECK(decoded == std::min(counted, kMaxFrames));
            FUZZ_CHECK(samples.size() == decoded * (shape.stereo ? 2 : 1));
        } else if (IsPcm(shape.format)) {
            FUZZ_CHECK(counted * (shape.sixteenBit ? 2 : 1) * (shape.stereo ? 2 : 1) <=
                       static_cast<std::size_t>(block.data.size()));
        } else if (IsNellymoser(shape.format)) {
            CheckNellymoser(block.data);
            FUZZ_CHECK(counted ==
                       NellymoserBlocks(block.data).size() / kNellymoserBlockBytes * kNellymoserBlockSamples);
        }
    }
}

void CheckEventSounds(const SwfMovie& movie) {
    const Timeline& main = movie.Main();
    for (const TagRef& tag : main.tags) {
        if (tag.code != kTagDefineSound) continue;
        const std::optional<EventSound> sound = ReadEventSound(movie.Payload(tag));
        if (!sound) continue;
        // Nellymoser goes to GStreamer in its whole blocks.
        if (IsNellymoser(sound->shape.format)) CheckNellymoser(sound->data);
        const auto decoded = DecodeEventSound(*sound, kMaxFrames);
        if (!decoded) continue;
        FUZZ_CHECK(decoded->Frames() <= kMaxFrames);
        if (IsPcm(sound->shape.format)) FUZZ_CHECK(decoded->Frames() <= PcmFrames(sound->data, sound->shape));
        FUZZ_CHECK(decoded->samples.size() % static_cast<std::size_t>(decoded->channels) == 0);
        SoundInfo info;
        info.loops = 2;
        Voice voice(sound->id, decoded, info);
        std::vector<float> out(2 * 4096, 0.0f);
        for (int i = 0; i < 4 && voice.Mix(out.data(), 4096); ++i) {
        }
    }
}

void CheckVideo(const SwfMovie& movie) {
    for (const auto& [id, stream] : movie.VideoStreams()) {
        const qsizetype offset = VideoPacketOffset(stream);
        FUZZ_CHECK(offset == 0 || offset == 1);
        for (const VideoFrameData& frame : stream.frames) {
            (void)IsKeyVideoFrame(stream.codec, Mid(frame.data, offset));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const SwfLimits limits = FuzzLimits();
    SwfMovieResult result = ReadSwf(tolvanix::fuzz::Bytes(data, size), limits);
    auto* movie = std::get_if<std::shared_ptr<const SwfMovie>>(&result);
    if (movie == nullptr) return 0;
    CheckStreamSound(**movie);
    CheckEventSounds(**movie);
    CheckVideo(**movie);
    return 0;
}
