// The sound of Flash movies: ADPCM and PCM decoding, where frames lie in
// the stream sound, the event sound mixer, and what the GStreamer sound
// player gives the sink for each kind of sound.
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>

#include <unistd.h>

#include <QDir>
#include <QFile>

#include <cmath>
#include <utility>

#include "media_test_util.h"
#include "platform/flash/swf_control.h"
#include "platform/flash/swf_sound_clock.h"
#include "platform/flash/swf_sound_data.h"
#include "platform/flash/swf_sound_gst.h"
#include "platform/flash/swf_sound_mix.h"
#include "platform/flash/swf_sound_speex.h"
#include "platform/media/gst_ref.h"
#include "platform/sound/wave_out.h"
#include "support/sound_probe.h"
#include "support/swf_sound_fixtures.h"
#include "support/test_env.h"
#include "support/test_files.h"
#include "swf_test_util.h"

namespace tolvanix::test {
namespace {

using namespace swf;
using platform::swf::SoundShape;

std::shared_ptr<const platform::swf::SwfMovie> LoadFixture(const QString& name) {
    return LoadSwf(Contents(FixturePath(name)));
}

// GStreamer's own decoder of the same data, for comparison.
std::vector<std::int16_t> DecodeWithGStreamer(const QByteArray& adpcm, int rate, bool stereo) {
    platform::gst::EnsureInitialized();
    GstElement* pipeline = gst_parse_launch(
        "appsrc name=src format=time ! avdec_adpcm_swf ! audioconvert ! "
        "audio/x-raw,format=S16LE,layout=interleaved ! appsink name=sink sync=false",
        nullptr);
    if (!pipeline) return {};
    GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    GstCaps* caps = gst_caps_new_simple("audio/x-adpcm", "layout", G_TYPE_STRING, "swf", "rate", G_TYPE_INT,
                                        rate, "channels", G_TYPE_INT, stereo ? 2 : 1, nullptr);
    g_object_set(src, "caps", caps, nullptr);
    gst_caps_unref(caps);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, static_cast<gsize>(adpcm.size()), nullptr);
    gst_buffer_fill(buffer, 0, adpcm.constData(), static_cast<gsize>(adpcm.size()));
    GST_BUFFER_PTS(buffer) = 0;
    gst_app_src_push_buffer(GST_APP_SRC(src), buffer);
    gst_app_src_end_of_stream(GST_APP_SRC(src));
    std::vector<std::int16_t> out;
    while (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 10 * GST_SECOND)) {
        GstMapInfo map;
        if (gst_buffer_map(gst_sample_get_buffer(sample), &map, GST_MAP_READ)) {
            const auto* s = reinterpret_cast<const std::int16_t*>(map.data);
            out.insert(out.end(), s, s + map.size / 2);
            gst_buffer_unmap(gst_sample_get_buffer(sample), &map);
        }
        gst_sample_unref(sample);
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(src);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    return out;
}

TEST(SwfSoundData, AdpcmDecodesAsGStreamersDecoderAndKeepsTheTone) {
    struct Case {
        bool stereo;
        int bits;
        int frames;  // across packet ends: a packet holds 4096
    };
    const Case cases[] = {{false, 4, 9000}, {true, 4, 4097}, {false, 2, 4096},
                          {false, 3, 5000}, {true, 5, 8192}, {false, 4, 1},
                          {true, 3, 100},   {false, 4, 882}, {false, 2, 1001}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits " + (c.stereo ? "stereo " : "mono ") +
                     std::to_string(c.frames));
        const std::vector<std::int16_t> tone = Tone(440, 22050, c.frames, c.stereo, 0.5, 660.0);
        const QByteArray data = Adpcm(tone, c.stereo, c.bits);
        std::vector<std::int16_t> ours;
        const std::size_t frames = platform::swf::DecodeAdpcm(data, c.stereo, SIZE_MAX, ours);
        // The last byte's padding may read as codes; told the count to
        // expect, the frames are counted right.
        EXPECT_GE(frames, static_cast<std::size_t>(c.frames));
        EXPECT_LT(frames, static_cast<std::size_t>(c.frames + 8 / c.bits));
        EXPECT_EQ(platform::swf::AdpcmFrames(data, c.stereo), frames);
        EXPECT_EQ(platform::swf::AdpcmFrames(data, c.stereo, static_cast<std::size_t>(c.frames)),
                  static_cast<std::size_t>(c.frames));
        EXPECT_EQ(ours, DecodeWithGStreamer(data, 22050, c.stereo));
        // The coarser the codes the rougher the tone, but it stays the tone.
        double error = 0, power = 0;
        for (std::size_t i = 0; i < tone.size(); ++i) {
            error += std::pow(double(ours[i]) - tone[i], 2);
            power += std::pow(double(tone[i]), 2);
        }
        if (c.frames > 1000) {
            EXPECT_LT(error, power * (c.bits >= 4 ? 0.01 : 0.25));
        }
    }
}

TEST(SwfSoundData, CutOrEmptyAdpcmGivesTheWholeSamplesOnly) {
    const QByteArray data = Adpcm(Tone(440, 22050, 5000, true), true, 4);
    std::vector<std::int16_t> whole;
    platform::swf::DecodeAdpcm(data, true, SIZE_MAX, whole);
    for (qsizetype cut : {qsizetype{0}, qsizetype{1}, qsizetype{5}, qsizetype{6}, qsizetype{7},
                          qsizetype{100}, data.size() / 2, data.size() - 1}) {
        SCOPED_TRACE(cut);
        std::vector<std::int16_t> part;
        const std::size_t frames =
            platform::swf::DecodeAdpcm(QByteArrayView(data).first(cut), true, SIZE_MAX, part);
        EXPECT_EQ(frames, platform::swf::AdpcmFrames(QByteArrayView(data).first(cut), true));
        ASSERT_EQ(part.size(), frames * 2);
        EXPECT_TRUE(std::equal(part.begin(), part.end(), whole.begin()));
    }
    // Two bits of code size and a stereo header of 44 bits make the first frame.
    std::vector<std::int16_t> none;
    EXPECT_EQ(platform::swf::DecodeAdpcm(QByteArrayView(data).first(5), true, SIZE_MAX, none), 0u);
    EXPECT_EQ(platform::swf::DecodeAdpcm(QByteArrayView(data).first(6), true, SIZE_MAX, none), 1u);
    // The cap holds.
    std::vector<std::int16_t> capped;
    EXPECT_EQ(platform::swf::DecodeAdpcm(data, true, 4100, capped), 4100u);
}

TEST(SwfSoundData, PcmSamplesAreUnsignedBytesOrLittleEndianWords) {
    struct Case {
        QByteArray data;
        bool sixteen, stereo;
        std::vector<std::int16_t> samples;
    };
    const Case cases[] = {
        {QByteArray("\x00\x80\xFF", 3), false, false, {-32768, 0, 32512}},
        {QByteArray("\x01\x02\xFF\xFF\x00\x80", 6), true, false, {0x0201, -1, -32768}},
        {QByteArray("\x01\x02\xFF\xFF\x00", 5), true, true, {0x0201, -1}},  // the cut frame is no sample
        {QByteArray("\x10\x20\x30", 3), false, true, {(0x10 - 128) * 256, (0x20 - 128) * 256}},
    };
    for (const Case& c : cases) {
        SoundShape shape;
        shape.format = 3;
        shape.sixteenBit = c.sixteen;
        shape.stereo = c.stereo;
        std::vector<std::int16_t> out;
        EXPECT_EQ(platform::swf::DecodePcm(c.data, shape, SIZE_MAX, out),
                  c.samples.size() / (c.stereo ? 2 : 1));
        EXPECT_EQ(out, c.samples);
        platform::swf::SoundStreamHead head;
        head.stream = shape;
        EXPECT_EQ(platform::swf::StreamBlockFrames(c.data, head), c.samples.size() / (c.stereo ? 2 : 1));
    }
}

// Bits laid one after another, closed as an encoder closes a packet.
class BitRun {
  public:
    void Append(QByteArrayView data, std::size_t bit, std::size_t bits) {
        for (std::size_t i = bit; i < bit + bits; ++i)
            Push((std::uint8_t(data[qsizetype(i / 8)]) >> (7 - i % 8)) & 1);
    }
    QByteArray Close() {
        if (used_ % 8 != 0) Push(0);
        while (used_ % 8 != 0) Push(1);
        return bytes_;
    }

  private:
    void Push(unsigned bit) {
        if (used_ % 8 == 0) bytes_.append('\0');
        if (bit) bytes_[bytes_.size() - 1] = char(std::uint8_t(bytes_.back()) | (0x80 >> (used_ % 8)));
        ++used_;
    }
    QByteArray bytes_;
    std::size_t used_ = 0;
};

std::vector<QByteArray> SpeexPackets(QByteArrayView data,
                                     const std::vector<platform::swf::SpeexFrame>& frames) {
    std::vector<QByteArray> packets;
    for (const auto& f : frames) {
        EXPECT_LE(f.bit + f.bits, std::size_t(data.size()) * 8);
        packets.push_back(platform::swf::SpeexPacket(data, f));
    }
    return packets;
}

TEST(SwfSoundSpeex, FramesAreFoundInEncodersPacketsAndInOneRunOfBits) {
    struct Case {
        const char* fixture;
        std::size_t framesPerPacket;
    };
    // Fixed and variable bit rates, at qualities whose frames end anywhere
    // in a byte, and with voice detection.
    const Case cases[] = {
        {"speex_f1.flv", 1}, {"speex_vbr_f4.flv", 4}, {"speex_q1_f3.flv", 3}, {"speex_dtx_f2.flv", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::vector<QByteArray> packets = FlvAudioPackets(Contents(FixturePath(c.fixture)));
        ASSERT_GE(packets.size(), 24u);
        // Each packet alone, as the encoder closed it.
        std::vector<QByteArray> frames;
        BitRun run;
        QByteArray joined;
        for (const QByteArray& packet : packets) {
            // The encoder's last packet may hold fewer.
            const auto found = platform::swf::SpeexFrames(packet);
            ASSERT_EQ(found.size(), &packet == &packets.back() ? found.size() : c.framesPerPacket);
            ASSERT_GE(found.size(), 1u);
            for (const auto& f : found) run.Append(packet, f.bit, f.bits);
            const auto alone = SpeexPackets(packet, found);
            frames.insert(frames.end(), alone.begin(), alone.end());
            joined.append(packet);
        }
        // The same frames in the packets one after another, and in one run of
        // bits without the packets' padding.
        const QByteArray oneRun = run.Close();
        for (const QByteArray& data : {joined, oneRun}) {
            const auto where = platform::swf::SpeexFrames(data);
            const std::vector<QByteArray> found = SpeexPackets(data, where);
            ASSERT_EQ(found.size(), frames.size());
            EXPECT_TRUE(found == frames);
            EXPECT_EQ(platform::swf::SpeexFrameCount(data), frames.size());
            // A cut gives the whole frames before it.
            const QByteArrayView half = QByteArrayView(data).first(data.size() / 2);
            const std::vector<QByteArray> before = SpeexPackets(half, platform::swf::SpeexFrames(half));
            const auto whole =
                static_cast<std::size_t>(std::count_if(where.begin(), where.end(), [&](const auto& f) {
                    return f.bit + f.bits <= std::size_t(half.size()) * 8;
                }));
            EXPECT_EQ(before.size(), whole);
            EXPECT_TRUE(std::equal(before.begin(), before.end(), frames.begin()));
        }
    }
}

TEST(SwfSoundSpeex, DamagedDataGivesFramesInsideItsBytesOnly) {
    struct Case {
        const char* name;
        QByteArray data;
        std::size_t frames;
    };
    QByteArray noise;
    std::uint32_t seed = 7;
    for (int i = 0; i < 4096; ++i) noise.append(char((seed = seed * 1103515245u + 12345u) >> 24));
    const Case cases[] = {
        {"empty", QByteArray(), 0},
        // An end marker (mode 15) in every byte.
        {"end markers", QByteArray(64, '\x7F'), 0},
        // Silence frames of 5 bits; 12 of them in 60 bits, the rest padding.
        {"silence frames", QByteArray(8, '\0'), 12},
        // A wideband layer with no narrowband frame before it.
        {"high band first", QByteArray(16, '\xFF'), 0},
        // Modes 9 to 12 do not exist.
        {"no such mode", QByteArray("\x48\x00\x00", 3), 0},
        // A mode-7 frame (492 bits) cut after 40 bytes.
        {"cut frame", QByteArray("\x38", 1) + QByteArray(39, '\x00'), 0},
        {"noise", noise, SIZE_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto frames = platform::swf::SpeexFrames(c.data);
        if (c.frames != SIZE_MAX) {
            EXPECT_EQ(frames.size(), c.frames);
        }
        std::size_t end = 0;
        for (const auto& f : frames) {
            EXPECT_GE(f.bit, end);
            end = f.bit + f.bits;
        }
        EXPECT_LE(end, std::size_t(c.data.size()) * 8);
        EXPECT_EQ(platform::swf::SpeexFrameCount(c.data), frames.size());
    }
}

TEST(SwfSoundClock, FramesLieWhereTheirSoundIs) {
    // Frames 0 and 1 without sound, blocks of 100 and 300 samples in frames
    // 2 and 3, none in 4, 100 in 5; the head says 200 a block.
    platform::swf::SoundStream stream;
    stream.head.stream.format = 3;
    stream.head.stream.sampleRate = 11025;
    stream.head.stream.sixteenBit = true;
    stream.head.samplesPerBlock = 200;
    const QByteArray s100(200, '\0'), s300(600, '\0');
    stream.blocks = {{2, s100}, {3, s300}, {5, s100}};
    const platform::swf::StreamClock clock(stream, 7, 12);
    const std::int64_t starts[] = {0, 200, 400, 500, 800, 1000, 1100, 1300};
    for (int f = 0; f <= 7; ++f) EXPECT_EQ(clock.StartOf(f), starts[f]) << f;
    struct At {
        std::int64_t sample;
        int frame;
    };
    for (const At& at : {At{0, 0}, At{199, 0}, At{200, 1}, At{499, 2}, At{500, 3}, At{799, 3}, At{800, 4},
                         At{1099, 5}, At{5000, 6}}) {
        EXPECT_EQ(clock.FrameAt(at.sample), at.frame) << at.sample;
    }
    EXPECT_EQ(clock.End(), 1100);
    EXPECT_EQ(clock.FirstBlockFrom(0), 0u);
    EXPECT_EQ(clock.FirstBlockFrom(3), 1u);
    EXPECT_EQ(clock.FirstBlockFrom(4), 2u);
    EXPECT_EQ(clock.FirstBlockFrom(6), 3u);
}

TEST(SwfSoundClock, TheSoundSetsTheRateWhereTheHeaderLies) {
    struct Case {
        const char* name;
        std::shared_ptr<const platform::swf::SwfMovie> movie;
        double header, paced;
    };
    const Case cases[] = {
        // ffmpeg's sound-only movie: 10 frames a second claimed, one MP3
        // frame of 1152 samples at 44.1 kHz in each.
        {"tone.swf", LoadFixture("tone.swf"), 10, 44100.0 / 1152},
        // Its movie of video and sound is right about the rate.
        {"colors_flv1.swf", LoadFixture("colors_flv1.swf"), 30, 30},
        {"ADPCM, 25 a second claimed as 10",
         LoadSwf(StreamSoundMovie({SoundCode::Adpcm, 22050, true, false}, 25, {440, 660}, 10)), 10, 25},
        {"PCM at the header's rate",
         LoadSwf(StreamSoundMovie({SoundCode::PcmLittle, 11025, true, true}, 25, {440}, 25)), 25, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.movie, nullptr);
        EXPECT_DOUBLE_EQ(c.movie->FrameRate(), c.header);
        EXPECT_NEAR(platform::swf::PacedFrameRate(*c.movie), c.paced, c.paced * 0.005);
    }
}

// Mixes a voice to its end (at most limit frames); the stereo output.
std::vector<float> MixAll(platform::swf::Voice& voice, std::size_t limit = 1 << 20) {
    std::vector<float> out;
    while (out.size() / 2 < limit) {
        std::vector<float> chunk(2 * 1000, 0.0f);
        const bool more = voice.Mix(chunk.data(), 1000);
        std::size_t used = 1000;
        if (!more) {
            // The frames after the voice ended stay 0; trim trailing silence
            // of this chunk only up to what was written.
            while (used > 0 && chunk[2 * used - 1] == 0 && chunk[2 * used - 2] == 0) --used;
        }
        out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(2 * used));
        if (!more) break;
    }
    return out;
}

TEST(SwfSoundMix, AVoicePlaysItsSoundInfo) {
    // A constant sound, so that lengths and levels read straight off.
    auto constant = [](int rate, int frames, bool stereo) {
        auto s = std::make_shared<platform::swf::DecodedSound>();
        s->rate = rate;
        s->channels = stereo ? 2 : 1;
        for (int i = 0; i < frames; ++i) {
            s->samples.push_back(16384);
            if (stereo) s->samples.push_back(-8192);
        }
        return s;
    };
    using Info = platform::swf::SoundInfo;
    struct Case {
        const char* name;
        int rate, frames;
        bool stereo;
        Info info;
        std::size_t length;  // output frames at 44.1 kHz
        float left, right;   // levels in the middle
    };
    Info loops;
    loops.loops = 3;
    Info points;
    points.inPoint = 1000;
    points.outPoint = 3000;
    Info envelope;
    envelope.envelope = {{0, 16384, 32768}, {4000, 16384, 32768}};
    Info resampledPoints;
    resampledPoints.inPoint = 4410;  // 44.1 kHz samples, whatever the sound's rate
    const Case cases[] = {
        {"once", 44100, 4410, false, Info{}, 4410, 0.5f, 0.5f},
        {"three times", 44100, 4410, false, loops, 3 * 4410, 0.5f, 0.5f},
        {"in and out points", 44100, 4410, false, points, 2000, 0.5f, 0.5f},
        {"stereo with an envelope", 44100, 4410, true, envelope, 4410, 0.25f, -0.25f},
        {"22 kHz twice as long", 22050, 2205, false, Info{}, 4410, 0.5f, 0.5f},
        {"5.5 kHz from its in point", 5512, 1102, false, resampledPoints, 4410, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::swf::Voice voice(1, constant(c.rate, c.frames, c.stereo), c.info);
        const std::vector<float> out = MixAll(voice);
        EXPECT_NEAR(static_cast<double>(out.size() / 2), static_cast<double>(c.length), 8.0);
        const std::size_t mid = out.size() / 4;
        EXPECT_NEAR(out[2 * mid], c.left, 1e-3);
        EXPECT_NEAR(out[2 * mid + 1], c.right, 1e-3);
        EXPECT_TRUE(voice.Done());
    }
    // An envelope fades between its points.
    Info fade;
    fade.envelope = {{0, 0, 0}, {4410, 32768, 32768}};
    platform::swf::Voice voice(1, constant(44100, 4410, false), fade);
    const std::vector<float> out = MixAll(voice);
    ASSERT_GE(out.size(), 2u * 4400);
    EXPECT_NEAR(out[0], 0.0f, 1e-3);
    EXPECT_NEAR(out[2 * 2205], 0.25f, 5e-3);
    EXPECT_NEAR(out[2 * 4400], 0.5f, 5e-3);
}

// The sound player of a movie, playing, with what its sink hears.
struct Playing {
    SoundProbe probe;  // before the player: its outputs use the probe's sink
    std::shared_ptr<const platform::swf::SwfMovie> movie;
    std::unique_ptr<platform::swf::ISwfSoundPlayer> player;

    explicit Playing(std::shared_ptr<const platform::swf::SwfMovie> m) : movie(std::move(m)) {
        if (movie) player = platform::swf::MakeGstSoundPlayer(movie);
    }
    bool HeardSeconds(double seconds, int timeoutMs = 20000) {
        return WaitFor([&] { return probe.HeardUpTo() >= seconds; }, timeoutMs);
    }
};

TEST(SwfSoundPlayer, StreamSoundReachesTheSinkInEveryFormat) {
    struct Case {
        const char* name;
        std::shared_ptr<const platform::swf::SwfMovie> movie;
        double left, right;  // Hz
    };
    const Case cases[] = {
        {"ADPCM mono 22 kHz",
         LoadSwf(StreamSoundMovie({SoundCode::Adpcm, 22050, true, false}, 25, {440, 880}, 25)), 440, 440},
        {"ADPCM stereo 44 kHz",
         LoadSwf(StreamSoundMovie({SoundCode::Adpcm, 44100, true, true}, 25, {880, 440}, 25)), 880, 440},
        {"PCM 16-bit stereo 11 kHz",
         LoadSwf(StreamSoundMovie({SoundCode::PcmLittle, 11025, true, true}, 25, {440, 880}, 25)), 440, 220},
        {"PCM 8-bit mono native 11 kHz",
         LoadSwf(StreamSoundMovie({SoundCode::PcmNative, 11025, false, false}, 25, {660, 880}, 25)), 660,
         660},
        {"MP3 (ffmpeg)", LoadFixture("colors_flv1.swf"), 440, 440},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Playing playing(c.movie);
        ASSERT_NE(playing.player, nullptr);
        playing.player->Play(0);
        ASSERT_TRUE(playing.HeardSeconds(0.8));
        playing.player->Pause();
        int rate = 0;
        std::vector<float> left = playing.probe.Channel(0, &rate);
        std::vector<float> right = playing.probe.Channel(1);
        ASSERT_GT(rate, 0);
        // The first tenth of a second is left out (an MP3 decoder starts late).
        const auto skip = static_cast<std::ptrdiff_t>(rate / 10);
        ASSERT_GT(left.size(), static_cast<std::size_t>(skip) * 5);
        left.erase(left.begin(), left.begin() + skip);
        right.erase(right.begin(), right.begin() + skip);
        left.resize(static_cast<std::size_t>(rate / 2));
        right.resize(static_cast<std::size_t>(rate / 2));
        EXPECT_NEAR(ToneFrequency(left, rate), c.left, c.left * 0.02);
        EXPECT_NEAR(ToneFrequency(right, rate), c.right, c.right * 0.02);
        // A sine of half full scale.
        EXPECT_NEAR(Rms(left), 0.5 / std::sqrt(2.0), 0.05);
    }
}

TEST(SwfSoundPlayer, TheClockIsTheFrameWhoseSoundIsHeard) {
    // 25 frames a second of sound in a movie whose header claims 10.
    Playing playing(
        LoadSwf(StreamSoundMovie({SoundCode::Adpcm, 22050, true, false}, 25, {440, 660, 880}, 10)));
    ASSERT_NE(playing.player, nullptr);
    // Before it plays, the clock stands at the frame it will start from.
    EXPECT_EQ(playing.player->ClockFrame(), std::optional<int>(0));
    playing.player->Play(0);
    int checks = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            const double heard = playing.probe.HeardUpTo();
            const std::optional<int> clock = playing.player->ClockFrame();
            if (heard > 0.2 && clock) {
                // The sink's newest chunk and the clock agree within a block.
                EXPECT_NEAR(*clock, heard * 25, 2.5) << heard;
                ++checks;
            }
            return heard >= 2.0;
        },
        20000));
    EXPECT_GT(checks, 3);
    // Once the sound has run out there is no clock: the timeline goes on by
    // its timer.
    ASSERT_TRUE(WaitFor([&] { return !playing.player->ClockFrame().has_value(); }, 20000));
    EXPECT_GE(playing.probe.HeardUpTo(), 2.9);
}

TEST(SwfSoundPlayer, PauseHoldsTheSoundAndAJumpMovesIt) {
    struct Jump {
        int frame;
        bool whilePlaying;
        double hz;
    };
    struct Case {
        const char* name;
        std::shared_ptr<const platform::swf::SwfMovie> movie;
        double fps;
        std::vector<Jump> jumps;
    };
    const Case cases[] = {
        {"PCM, a tone a second",
         LoadSwf(StreamSoundMovie({SoundCode::PcmLittle, 22050, true, false}, 25, {440, 660, 880, 1100}, 25)),
         25,
         {{75, false, 1100}, {25, true, 660}, {50, true, 880}}},
        // Six seconds a tone; the MP3 blocks go through the parser again.
        {"MP3 (ffmpeg)",
         LoadFixture("colors_flv1.swf"),
         30,
         {{560, false, 1100}, {200, true, 660}, {380, true, 880}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Playing playing(c.movie);
        ASSERT_NE(playing.player, nullptr);
        auto& player = *playing.player;
        player.Play(0);
        ASSERT_TRUE(playing.HeardSeconds(0.3));

        player.Pause();
        // Paused, nothing more reaches the sink and the clock stands still.
        std::size_t frames = playing.probe.Frames();
        ASSERT_TRUE(WaitFor(
            [&] {
                RunEventsFor(300);
                const std::size_t now = playing.probe.Frames();
                return std::exchange(frames, now) == now;
            },
            10000));
        const std::optional<int> held = player.ClockFrame();
        ASSERT_TRUE(held.has_value());
        RunEventsFor(300);
        EXPECT_EQ(playing.probe.Frames(), frames);
        EXPECT_EQ(player.ClockFrame(), held);

        for (const Jump& jump : c.jumps) {
            SCOPED_TRACE(jump.frame);
            const double at = jump.frame / c.fps;
            if (!jump.whilePlaying) player.Seek(jump.frame);
            playing.probe.Reset();
            if (jump.whilePlaying)
                player.Seek(jump.frame);
            else
                player.Play(jump.frame);
            ASSERT_TRUE(WaitFor(
                [&] {
                    const auto chunks = playing.probe.Chunks();
                    return !chunks.empty() && chunks.back().pts >= (at + 0.3) * GST_SECOND;
                },
                20000));
            // What is heard now is the sound of the frame jumped to.
            std::vector<float> after;
            int rate = 0;
            for (const auto& chunk : playing.probe.Chunks()) {
                if (chunk.pts < (at + 0.05) * GST_SECOND || chunk.pts > (at + 0.3) * GST_SECOND) continue;
                rate = chunk.rate;
                for (std::size_t i = 0; i < chunk.samples.size(); i += 2) after.push_back(chunk.samples[i]);
            }
            ASSERT_GT(after.size(), 1000u);
            EXPECT_NEAR(ToneFrequency(after, rate), jump.hz, jump.hz * 0.02);
            const std::optional<int> clock = player.ClockFrame();
            ASSERT_TRUE(clock.has_value());
            EXPECT_GE(*clock, jump.frame);
            EXPECT_LT(*clock, jump.frame + c.fps);
        }
    }
}

TEST(SwfSoundPlayer, ThePlayersVolumeAndMuteActOnTheMoviesSound) {
    Playing playing(LoadSwf(
        StreamSoundMovie({SoundCode::PcmLittle, 22050, true, true}, 25, std::vector<double>(20, 440.0), 25)));
    ASSERT_NE(playing.player, nullptr);
    playing.player->Play(0);
    ASSERT_TRUE(playing.HeardSeconds(0.2));
    struct Case {
        std::uint32_t word;
        bool muted;
        double left, right;  // RMS of the tone at full volume: 0.354
    };
    const Case cases[] = {{0xFFFFFFFFu, false, 0.354, 0.354},
                          {0x0000FFFFu, false, 0.354, 0},
                          {0x7FFF7FFFu, false, 0.177, 0.177},
                          {0xFFFFFFFFu, true, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        platform::SetWaveOutVolume(c.word);
        platform::SetSpeakerMute(c.muted);
        // Chunks that passed the level before the change are let go by.
        const double from = playing.probe.HeardUpTo() + 0.3;
        ASSERT_TRUE(playing.HeardSeconds(from + 0.3));
        std::vector<float> left, right;
        for (const auto& chunk : playing.probe.Chunks()) {
            if (static_cast<double>(chunk.pts) / GST_SECOND < from) continue;
            for (std::size_t i = 0; i < chunk.samples.size(); i += 2) {
                left.push_back(chunk.samples[i]);
                right.push_back(chunk.samples[i + 1]);
            }
        }
        EXPECT_NEAR(Rms(left), c.left, 0.02);
        EXPECT_NEAR(Rms(right), c.right, 0.02);
    }
    platform::SetWaveOutVolume(platform::kWaveOutFull);
    platform::SetSpeakerMute(false);
}

TEST(SwfSoundPlayer, TheTimelineRunsAtTheSoundsPaceAndDropsFramesNotSound) {
    // 25 frames a second of sound, a header that claims 10.
    SoundProbe probe;
    const QString path = QDir::tempPath() + "/tolvanix-swf-paced-" + QString::number(getpid()) + ".swf";
    Put(path, StreamSoundMovie({SoundCode::Adpcm, 22050, true, false}, 25, {440, 660, 880, 1100}, 10));
    platform::swf::SwfControl control(nullptr);
    ASSERT_EQ(control.SetMovie(path), platform::HResult::Ok);
    EXPECT_DOUBLE_EQ(control.FrameRate().value_or(0), 25);
    // The timeline is never ahead of the sound that has been heard.
    ASSERT_TRUE(WaitFor(
        [&] {
            const double heard = probe.HeardUpTo();
            EXPECT_LE(control.FrameNum().value_or(0), std::max(0.0, heard + 0.1) * 25 + 2) << heard;
            return heard >= 0.6;
        },
        20000));
    // The UI thread stalls while the sound plays on for 0.6 s more; nothing
    // moves the timeline meanwhile, and it catches up at its next ticks,
    // dropping the frames between.
    const int stalledAt = control.FrameNum().value_or(0);
    const double stalledHeard = probe.HeardUpTo();
    ASSERT_TRUE(StallUntil([&] { return probe.HeardUpTo() >= stalledHeard + 0.6; }));
    EXPECT_EQ(control.FrameNum().value_or(0), stalledAt);
    const double heard = probe.HeardUpTo();
    ASSERT_GE(heard, 1.2);
    ASSERT_TRUE(
        WaitFor([&] { return control.FrameNum().value_or(0) >= static_cast<int>(heard * 25) - 2; }, 20000));
    ASSERT_TRUE(WaitFor([&] { return probe.HeardUpTo() >= 2.0; }, 20000));
    // The sink got every sample from the start: no gap, nothing twice.
    double end = 0;
    for (const auto& chunk : probe.Chunks()) {
        const double at = static_cast<double>(chunk.pts) / GST_SECOND;
        EXPECT_NEAR(at, end, 1.0 / chunk.rate + 1e-6);
        end = at + static_cast<double>(chunk.samples.size() / 2) / chunk.rate;
    }
    QFile::remove(path);
}

// The MP3 frames of ffmpeg's sound-only movie as one event sound.
QByteArray Mp3EventSound(int* samples) {
    const auto tone = LoadFixture("tone.swf");
    QByteArray data("\0\0", 2);  // no seek samples
    *samples = 0;
    for (const auto& block : tone->StreamSound()->blocks) {
        *samples += platform::swf::StreamBlockFrames(block.data, tone->StreamSound()->head);
        data.append(platform::swf::StreamBlockMp3(block.data).toByteArray());
        if (*samples >= 44100) break;
    }
    return data;
}

TEST(SwfSoundPlayer, EventSoundsPlayWithTheirSoundInfoThroughTheControl) {
    int mp3Samples = 0;
    const QByteArray mp3 = Mp3EventSound(&mp3Samples);
    struct Case {
        const char* name;
        QByteArray movie;
        double hz;
        double seconds;  // heard, at 44.1 kHz
        double tolerance;
    };
    StartInfo twice;
    twice.loops = 2;
    StartInfo part;
    part.inPoint = 11025;
    part.outPoint = 33075;
    MovieWriter mp3Movie(QSize(160, 120), 25);
    mp3Movie.Tag(14, DefineSound(1, {SoundCode::Mp3, 44100, true, false},
                                 static_cast<std::uint32_t>(mp3Samples), mp3));
    mp3Movie.Tag(15, StartSound(1));
    for (int f = 0; f < 100; ++f) mp3Movie.ShowFrame();
    const Case cases[] = {
        {"ADPCM 22 kHz twice",
         EventSoundMovie({SoundCode::Adpcm, 22050, true, false}, 660, 11025, twice, 100), 660, 1.0, 0.05},
        {"PCM 44 kHz, its middle half",
         EventSoundMovie({SoundCode::PcmLittle, 44100, true, true}, 880, 44100, part, 100), 880, 0.5, 0.05},
        // Frame 10 comes 0.4 s after frame 0, by the timer, well before the
        // sound's 2 s are over.
        {"stopped by frame 10",
         EventSoundMovie({SoundCode::PcmLittle, 11025, true, false}, 440, 22050, {}, 100, 10), 440, 0.8, 0.6},
        // The decoder's start-up delay is part of the sound's samples.
        {"MP3", mp3Movie.Finish(), 440, mp3Samples / 44100.0 - 0.03, 0.04},
    };
    const QString folder = QDir::tempPath() + "/tolvanix-swf-event-" + QString::number(getpid());
    QDir().mkpath(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundProbe probe;
        const QString path = folder + "/event.swf";
        Put(path, c.movie);
        platform::swf::SwfControl control(nullptr);
        ASSERT_EQ(control.SetMovie(path), platform::HResult::Ok);
        // The movie's 100 frames take 4 s: the sound has played out by then.
        ASSERT_TRUE(
            WaitFor([&] { return control.FrameNum().value_or(0) >= 99 && probe.HeardUpTo() > 3.8; }, 30000));
        int rate = 0;
        const std::vector<float> left = probe.Channel(0, &rate);
        ASSERT_EQ(rate, 44100);
        std::size_t first = left.size(), last = 0;
        for (std::size_t i = 0; i < left.size(); ++i) {
            if (std::fabs(left[i]) > 0.05f) first = std::min(first, i), last = i;
        }
        ASSERT_LT(first, last);
        EXPECT_NEAR((last - first) / 44100.0, c.seconds, c.tolerance);
        const std::vector<float> middle(left.begin() + static_cast<std::ptrdiff_t>(first + 2000),
                                        left.begin() + static_cast<std::ptrdiff_t>(first + 10000));
        EXPECT_NEAR(ToneFrequency(middle, rate), c.hz, c.hz * 0.02);
    }
    QDir(folder).removeRecursively();
}

TEST(SwfSoundPlayer, ANoMultipleSoundIsNotLaidOverItself) {
    // StartSound of a 1 s sound in frames 0 and 5; without "no multiple" the
    // second start lays a second voice over the first.
    for (const bool noMultiple : {false, true}) {
        SCOPED_TRACE(noMultiple);
        SoundProbe probe;
        const auto movie =
            LoadSwf(EventSoundMovie({SoundCode::PcmLittle, 44100, true, false}, 440, 44100, {}, 50));
        ASSERT_NE(movie, nullptr);
        auto player = platform::swf::MakeGstSoundPlayer(movie);
        platform::swf::EventSound sound;
        sound.id = 1;
        sound.shape.format = 3;
        sound.shape.sampleRate = 44100;
        sound.shape.sixteenBit = true;
        const QByteArray pcm =
            Pcm(Tone(440, 44100, 44100, false), {SoundCode::PcmLittle, 44100, true, false});
        sound.data = pcm;
        sound.sampleCount = 44100;
        platform::swf::SoundInfo engineInfo;
        engineInfo.syncNoMultiple = noMultiple;
        player->Play(0);
        player->StartSound(sound, engineInfo);
        ASSERT_TRUE(WaitFor([&] { return probe.HeardUpTo() > 0.2; }, 20000));
        player->StartSound(sound, engineInfo);
        ASSERT_TRUE(WaitFor([&] { return probe.HeardUpTo() > 1.6; }, 20000));
        const std::vector<float> left = probe.Channel(0);
        std::size_t first = left.size(), last = 0;
        for (std::size_t i = 0; i < left.size(); ++i) {
            if (std::fabs(left[i]) > 0.05f) first = std::min(first, i), last = i;
        }
        ASSERT_LT(first, last);
        // One voice lasts its second; a second voice, started later, ends later.
        if (noMultiple)
            EXPECT_NEAR((last - first) / 44100.0, 1.0, 0.05);
        else
            EXPECT_GT((last - first) / 44100.0, 1.15);
    }
}

}  // namespace
}  // namespace tolvanix::test
