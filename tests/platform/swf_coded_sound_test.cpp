// Nellymoser and Speex sound, as ffmpeg's encoders make it, in each place a
// movie holds sound: an event sound, the main timeline's stream sound (which
// paces the timeline) and a sprite's stream sound. What the player's sink
// hears is checked: the tone, its level, and silence where the sound ends.
#include <unistd.h>

#include <QDir>

#include <cmath>
#include <tuple>

#include "platform/flash/swf_control.h"
#include "support/sound_probe.h"
#include "support/swf_sound_fixtures.h"
#include "support/test_env.h"
#include "support/test_files.h"
#include "support/wait_for.h"

namespace tolvanix::test {
namespace {

using namespace swf;

struct CodedCase {
    const char* name;
    const char* fixture;  // 440 Hz for a second, then 880 Hz for a second
    SoundFormat format;   // as the movie's tags give it
    int rate;             // what its samples play at
    int samplesPerPacket;
    int fps;  // of the stream sound: at least a packet a frame
};

// Formats 4 and 5 and Speex have a rate of their own: the tags' rate field
// says something else.
const CodedCase kCases[] = {
    {"Nellymoser16k", "nelly_16000.flv", {SoundCode::Nellymoser16k, 44100, true, false}, 16000, 256, 25},
    {"Nellymoser8k", "nelly_8000.flv", {SoundCode::Nellymoser8k, 22050, true, false}, 8000, 256, 25},
    {"Nellymoser11k", "nelly_11025.flv", {SoundCode::Nellymoser, 11025, true, false}, 11025, 256, 25},
    {"Nellymoser44k", "nelly_44100.flv", {SoundCode::Nellymoser, 44100, true, false}, 44100, 256, 25},
    {"SpeexFramePackets", "speex_f1.flv", {SoundCode::Speex, 5512, true, false}, 16000, 320, 25},
    {"SpeexVariableRate", "speex_vbr_f4.flv", {SoundCode::Speex, 5512, true, false}, 16000, 4 * 320, 12},
};

enum class Kind { Event, Stream, Sprite };

class SwfCodedSound : public testing::TestWithParam<std::tuple<CodedCase, Kind>> {};

// The left channel heard from from to to seconds (by the chunks' times).
std::vector<float> Heard(SoundProbe& probe, double from, double to, int* rate) {
    std::vector<float> out;
    for (const auto& chunk : probe.Chunks()) {
        const double at = static_cast<double>(chunk.pts) / GST_SECOND;
        if (at < from || at > to) continue;
        *rate = chunk.rate;
        for (std::size_t i = 0; i < chunk.samples.size(); i += 2) out.push_back(chunk.samples[i]);
    }
    return out;
}

// Where the left channel is not silent, in samples.
std::pair<std::size_t, std::size_t> Sounding(const std::vector<float>& s) {
    std::size_t first = s.size(), last = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (std::fabs(s[i]) > 0.05f) first = std::min(first, i), last = i;
    }
    return {first, last};
}

std::vector<float> Part(const std::vector<float>& s, std::size_t from, std::size_t n) {
    from = std::min(from, s.size());
    return {s.begin() + static_cast<std::ptrdiff_t>(from),
            s.begin() + static_cast<std::ptrdiff_t>(std::min(s.size(), from + n))};
}

TEST_P(SwfCodedSound, TheToneIsHeardWhereTheMovieHasIt) {
    const auto& [c, kind] = GetParam();
    CodedSound sound{c.format, c.rate, c.samplesPerPacket, FlvAudioPackets(Contents(FixturePath(c.fixture)))};
    ASSERT_GT(sound.packets.size(), 10u);
    // A sine of half full scale (RMS 0.354), give or take what the codecs lose.
    constexpr double kLevel = 0.5 / std::sqrt(2.0), kLevelTolerance = 0.1;

    QByteArray movie;
    // The sprite, two seconds long, loops and goes in the second tone of its
    // second time round.
    const int removeAt = static_cast<int>(std::lround(3.52 * c.fps));
    switch (kind) {
        case Kind::Event:
            // The first second as an event sound, in a movie of 6 s.
            movie = CodedEventMovie(sound, static_cast<std::size_t>(c.rate / c.samplesPerPacket), 150);
            break;
        case Kind::Stream:
            // The header claims 10 frames a second.
            movie = CodedStreamMovie(sound, c.fps, 10);
            break;
        case Kind::Sprite:
            movie = CodedSpriteMovie(sound, c.fps, 6 * c.fps, removeAt);
            break;
    }
    SoundProbe probe;
    const QString path = QDir::tempPath() + "/tolvanix-swf-coded-" + QString::number(getpid()) + ".swf";
    Put(path, movie);
    platform::swf::SwfControl control(nullptr);
    ASSERT_EQ(control.SetMovie(path), platform::HResult::Ok);
    QFile::remove(path);

    if (kind == Kind::Stream) {
        // The sound sets the pace, and each second's tone is heard in its second.
        EXPECT_NEAR(control.FrameRate().value_or(0), c.fps, 0.5);
        ASSERT_TRUE(WaitFor([&] { return probe.HeardUpTo() >= 1.8; }, 30000));
        for (const auto& [from, hz] : {std::pair{0.15, 440.0}, std::pair{1.15, 880.0}}) {
            SCOPED_TRACE(hz);
            int rate = 0;
            const std::vector<float> heard = Heard(probe, from, from + 0.5, &rate);
            ASSERT_GT(heard.size(), 1000u);
            EXPECT_NEAR(ToneFrequency(heard, rate), hz, hz * 0.02);
            EXPECT_NEAR(Rms(heard), kLevel, kLevelTolerance);
        }
        return;
    }
    // Well after the sound has ended; the movie goes on. The sink's time
    // when the sprite goes is noted.
    double gone = -1;
    ASSERT_TRUE(WaitFor(
        [&] {
            if (gone < 0 && control.FrameNum().value_or(0) >= removeAt) gone = probe.HeardUpTo();
            return probe.HeardUpTo() > 4.0 && (kind == Kind::Event || gone >= 0);
        },
        30000));
    int rate = 0;
    const std::vector<float> left = probe.Channel(0, &rate);
    ASSERT_EQ(rate, 44100);
    const auto [first, last] = Sounding(left);
    ASSERT_LT(first, last);
    if (kind == Kind::Event) {
        // Its second of the first tone, then silence.
        const std::vector<float> start = Part(left, first + 2000, 8000);
        EXPECT_NEAR(ToneFrequency(start, rate), 440, 440 * 0.02);
        EXPECT_NEAR(Rms(start), kLevel, kLevelTolerance);
        EXPECT_NEAR((last - first) / 44100.0, 1.0, 0.06);
    } else {
        // It starts where the sprite is once decoded, plays on with its
        // sprite, again from the start when the sprite loops, into the second
        // tone, and is silent from when the sprite goes.
        const std::vector<float> end = Part(left, last - 6000, 4000);
        EXPECT_NEAR(ToneFrequency(end, rate), 880, 880 * 0.02);
        EXPECT_NEAR(Rms(end), kLevel, kLevelTolerance);
        EXPECT_NEAR(last / 44100.0, gone, 0.15);
    }
}

std::string CaseName(const testing::TestParamInfo<std::tuple<CodedCase, Kind>>& info) {
    static const char* const kinds[] = {"Event", "Stream", "Sprite"};
    return std::string(std::get<0>(info.param).name) + kinds[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Formats, SwfCodedSound,
                         testing::Combine(testing::ValuesIn(kCases),
                                          testing::Values(Kind::Event, Kind::Stream, Kind::Sprite)),
                         CaseName);

}  // namespace
}  // namespace tolvanix::test
