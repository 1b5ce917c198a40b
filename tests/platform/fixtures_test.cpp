// The test media themselves: every file that tests/fixtures/make_fixtures.sh
// makes must have the streams, durations, tone and pictures the engine tests
// count on. A broken generator fails here, by name, instead of as a puzzling
// engine failure later.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "support/test_env.h"

namespace tolvanix::test {
namespace {

// Deleter for unique_ptr holding GStreamer objects; it also checks for null itself.
struct ObjectUnref {
    void operator()(gpointer object) const {
        if (object) gst_object_unref(object);
    }
};
// Deleter for plain GObjects such as the discoverer, its info and stream infos, which are not
// GstObjects.
struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object) g_object_unref(object);
    }
};
// unique_ptr calls its deleter only for a non-null pointer, so no check is needed here or in
// GFree.
struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct GFree {
    void operator()(gchar* text) const { g_free(text); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
using TextPtr = std::unique_ptr<gchar, GFree>;

// Called at the start of both Discover and Decode so that either can run first; gst_init may be
// called again after the first time.
void EnsureGst() {
    gst_init(nullptr, nullptr);
}

// Goes from the path's file-name bytes, not its UTF-8, to a file URI; gives an empty string if no
// URI could be made, and frees any error.
std::string FileUri(const QString& path) {
    GError* error = nullptr;
    TextPtr uri(gst_filename_to_uri(QFile::encodeName(path).constData(), &error));
    ErrorPtr owned(error);
    return uri ? std::string(uri.get()) : std::string();
}

// What the discoverer reports about one file. Only leaf streams count: a MIDI
// file shows as a MIDI stream that the synthesiser turns into an audio stream.
struct Discovered {
    bool ok = false;
    std::string error;
    // Stays GST_CLOCK_TIME_NONE unless discovery succeeded; the duration test asserts it is valid.
    GstClockTime duration = GST_CLOCK_TIME_NONE;
    int video_streams = 0;
    int audio_streams = 0;
    int width = 0;
    int height = 0;
};

// A stream counts only when it has no next stream info; the reference get_next returns is released
// by the unique_ptr each time round.
int CountLeaves(GList* streams) {
    int count = 0;
    for (GList* l = streams; l; l = l->next) {
        auto* info = GST_DISCOVERER_STREAM_INFO(l->data);
        std::unique_ptr<GstDiscovererStreamInfo, GObjectUnref> next(
            gst_discoverer_stream_info_get_next(info));
        if (!next) ++count;
    }
    return count;
}

// Fills in ok and the stream facts only when the discoverer reports GST_DISCOVERER_OK; otherwise
// only error is set, from the GError when there is one.
Discovered Discover(const QString& path) {
    EnsureGst();
    Discovered found;
    GError* error = nullptr;
    // Each file gets at most 20 seconds to be discovered.
    std::unique_ptr<GstDiscoverer, GObjectUnref> discoverer(gst_discoverer_new(20 * GST_SECOND, &error));
    ErrorPtr make_error(error);
    if (!discoverer) {
        found.error = make_error ? make_error->message : "no discoverer";
        return found;
    }
    error = nullptr;
    std::unique_ptr<GstDiscovererInfo, GObjectUnref> info(
        gst_discoverer_discover_uri(discoverer.get(), FileUri(path).c_str(), &error));
    ErrorPtr discover_error(error);
    // A timeout, missing plugin or any other result than OK fails, with the GError message when
    // one came.
    if (!info || gst_discoverer_info_get_result(info.get()) != GST_DISCOVERER_OK) {
        found.error = discover_error ? discover_error->message : "not discovered";
        return found;
    }
    found.ok = true;
    found.duration = gst_discoverer_info_get_duration(info.get());
    GList* video = gst_discoverer_info_get_video_streams(info.get());
    GList* audio = gst_discoverer_info_get_audio_streams(info.get());
    found.video_streams = CountLeaves(video);
    found.audio_streams = CountLeaves(audio);
    // Width and height come from the first video stream only; sound-only files leave them 0.
    if (video) {
        auto* first = GST_DISCOVERER_VIDEO_INFO(video->data);
        found.width = static_cast<int>(gst_discoverer_video_info_get_width(first));
        found.height = static_cast<int>(gst_discoverer_video_info_get_height(first));
    }
    // The stream lists are owned by the caller and freed after counting and reading the first
    // entry.
    gst_discoverer_stream_info_list_free(video);
    gst_discoverer_stream_info_list_free(audio);
    return found;
}

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// The time stays GST_CLOCK_TIME_NONE when a buffer carries none; the colour test asserts every
// time is valid.
struct Frame {
    GstClockTime pts = GST_CLOCK_TIME_NONE;
    int width = 0;
    int height = 0;
    Rgb centre;
    Rgb corner;
};

// Everything a file decodes to, taken from playbin through two app sinks that
// do not wait for the clock: the sound as 44.1 kHz mono samples and, for each
// picture, its time and two pixels.
struct Decoded {
    bool reached_end = false;
    std::string error;
    std::vector<int16_t> samples;
    std::vector<Frame> frames;
};

constexpr int kSampleRate = 44100;

// Shared by the two sinks' callbacks, which run on streaming threads; lock guards the vectors in
// out against both appending at once.
struct DecodeSink {
    std::mutex lock;
    Decoded* out = nullptr;
};

// Reads packed RGB, three bytes a pixel, stepping rows by the plane stride: the centre of a
// 160x120 picture, (80, 60), starts at 60 * stride + 240.
Rgb PixelAt(const GstVideoFrame& frame, int x, int y) {
    const auto* row = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)) +
                      static_cast<size_t>(y) * GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
    const uint8_t* p = row + static_cast<size_t>(x) * 3;
    return {p[0], p[1], p[2]};
}

// A sample whose caps or buffer cannot be mapped is dropped without error, so only the frame count
// shows it.
GstFlowReturn OnVideoSample(GstAppSink* sink, gpointer data) {
    auto* target = static_cast<DecodeSink*>(data);
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample) return GST_FLOW_ERROR;
    GstVideoInfo info;
    GstVideoFrame frame;
    if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) &&
        gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
        Frame seen;
        seen.pts = GST_BUFFER_PTS(gst_sample_get_buffer(sample));
        seen.width = GST_VIDEO_INFO_WIDTH(&info);
        seen.height = GST_VIDEO_INFO_HEIGHT(&info);
        seen.centre = PixelAt(frame, seen.width / 2, seen.height / 2);
        // Samples four pixels in from the top-left corner, beside the centre, so a picture that is
        // one colour at only one of them fails.
        seen.corner = PixelAt(frame, 4, 4);
        gst_video_frame_unmap(&frame);
        std::lock_guard<std::mutex> hold(target->lock);
        target->out->frames.push_back(seen);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

// The caps in Decode make each buffer S16LE mono at 44.1 kHz, so the bytes are appended as samples
// directly.
GstFlowReturn OnAudioSample(GstAppSink* sink, gpointer data) {
    auto* target = static_cast<DecodeSink*>(data);
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample) return GST_FLOW_ERROR;
    GstMapInfo map;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        const auto* first = reinterpret_cast<const int16_t*>(map.data);
        std::lock_guard<std::mutex> hold(target->lock);
        // Whole samples only: a 4096-byte buffer adds 2048 samples.
        target->out->samples.insert(target->out->samples.end(), first, first + map.size / sizeof(int16_t));
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

// Ghost pads expose the bin's open ends to playbin; the appsink must be named "sink" in the
// description, since it is looked up by that name to get the callbacks.
GstElement* MakeSinkBin(const char* description, GstFlowReturn (*on_sample)(GstAppSink*, gpointer),
                        DecodeSink* target) {
    GError* error = nullptr;
    GstElement* bin = gst_parse_bin_from_description(description, TRUE, &error);
    ErrorPtr owned(error);
    if (!bin) return nullptr;
    std::unique_ptr<GstElement, ObjectUnref> sink(gst_bin_get_by_name(GST_BIN(bin), "sink"));
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = on_sample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink.get()), &callbacks, target, nullptr);
    return bin;
}

// Plays the file to its end or to an error and returns what the sinks collected, with reached_end
// true only on end of stream.
Decoded Decode(const QString& path) {
    EnsureGst();
    Decoded decoded;
    // target and decoded live on this stack frame and the callbacks write into them, which is why
    // playbin is taken to GST_STATE_NULL before returning.
    DecodeSink target;
    target.out = &decoded;
    std::unique_ptr<GstElement, ObjectUnref> playbin(gst_element_factory_make("playbin", nullptr));
    if (!playbin) {
        decoded.error = "no playbin";
        return decoded;
    }
    GstElement* audio = MakeSinkBin(
        "audioconvert ! audioresample ! audio/x-raw,format=S16LE,channels=1,rate=44100 ! "
        "appsink name=sink sync=false",
        OnAudioSample, &target);
    GstElement* video = MakeSinkBin("videoconvert ! video/x-raw,format=RGB ! appsink name=sink sync=false",
                                    OnVideoSample, &target);
    // Only sound and picture: no subtitles, no visualisation of the sound.
    g_object_set(playbin.get(), "uri", FileUri(path).c_str(), "audio-sink", audio, "video-sink", video,
                 "flags", 0x3, nullptr);
    std::unique_ptr<GstBus, ObjectUnref> bus(gst_element_get_bus(playbin.get()));
    gst_element_set_state(playbin.get(), GST_STATE_PLAYING);
    // Blocks for up to 30 seconds on the bus; other messages are discarded meanwhile.
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus.get(), 30 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    if (!message) {
        decoded.error = "neither end of stream nor an error within 30 s";
    } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        ErrorPtr owned(error);
        decoded.error = owned ? owned->message : "error";
    } else {
        decoded.reached_end = true;
    }
    if (message) gst_message_unref(message);
    // Stops the streaming threads, so no callback can touch target or decoded after they go out of
    // scope.
    gst_element_set_state(playbin.get(), GST_STATE_NULL);
    return decoded;
}

// Frequency of the sound from its upward zero crossings, over the middle of
// the clip so that encoder start-up and the fade at the end do not count.
double ToneFrequency(const std::vector<int16_t>& samples) {
    // margin is 8820 samples, 0.2 s; at least 26460 samples (0.6 s) are needed or the result is 0.
    const size_t margin = kSampleRate / 5;
    if (samples.size() < 3 * margin) return 0;
    int crossings = 0;
    for (size_t i = margin + 1; i < samples.size() - margin; ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) ++crossings;
    }
    // Crossings per second over the middle: a 2 s clip gives 88200 - 17640 - 1 = 70559 samples,
    // 1.6 s, so 440 Hz shows about 704 crossings and 704 * 44100 / 70559 is about 440.
    return crossings * static_cast<double>(kSampleRate) /
           static_cast<double>(samples.size() - 2 * margin - 1);
}

// Widens to int before abs so that -32768 gives 32768 instead of overflowing int16_t.
int Peak(const std::vector<int16_t>& samples) {
    int peak = 0;
    for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

enum class Sound { kNone, kTone440, kNotes };

struct Fixture {
    const char* name;
    bool video;
    Sound sound;
    int duration_ms;
    int tolerance_ms;  // 0: the reported duration must be exactly this
    int frames;        // decoded pictures, 0 for sound only
    int width;
    int height;
};

// Mixes spaces, a quote, a semicolon, $() and non-ASCII characters; the bad-input check later
// looks for a file named PWNED to be absent.
const char kOddName[] = "odd name 'q' ;$(touch PWNED) 中文.mp4";

// The MPEG program streams (DAT, MPG) report the span of their time stamps,
// which falls one frame and an audio packet short of the clip.
const Fixture kFixtures[] = {
    {"clip.mp3", false, Sound::kTone440, 2000, 60, 0, 0, 0},
    {"clip.wav", false, Sound::kTone440, 2000, 5, 0, 0, 0},
    {"clip.wma", false, Sound::kTone440, 2000, 60, 0, 0, 0},
    {"clip.asf", true, Sound::kTone440, 2000, 60, 50, 160, 120},
    {"clip.avi", true, Sound::kTone440, 2000, 60, 50, 160, 120},
    {"clip.dat", true, Sound::kTone440, 2000, 150, 50, 160, 120},
    {"clip.flv", true, Sound::kTone440, 2000, 60, 50, 160, 120},
    {"clip.mkv", true, Sound::kTone440, 2000, 60, 50, 160, 120},
    {"clip.mp4", true, Sound::kTone440, 2000, 60, 50, 160, 120},
    {"clip.mpg", true, Sound::kTone440, 2000, 150, 50, 160, 120},
    {"clip.rm", true, Sound::kTone440, 2000, 60, 50, 160, 120},
    {"clip.rmvb", true, Sound::kTone440, 2000, 60, 50, 160, 120},
    {"clip.wmv", true, Sound::kTone440, 2000, 60, 50, 160, 120},
    {"clip.mid", false, Sound::kNotes, 2000, 60, 0, 0, 0},
    {"silent_video.mp4", true, Sound::kNone, 2000, 60, 50, 160, 120},
    {"exact_1000ms.mp4", true, Sound::kTone440, 1000, 0, 25, 160, 120},
    {"exact_1001ms.mp4", true, Sound::kTone440, 1001, 0, 13, 160, 120},
    {"colors.mp4", true, Sound::kTone440, 3000, 60, 75, 160, 120},
    {"quarters.mp4", true, Sound::kTone440, 4000, 60, 100, 160, 120},
    {kOddName, true, Sound::kTone440, 2000, 60, 50, 160, 120},
};

// Case names and printed parameters stay plain ASCII: the odd name would
// otherwise reach ctest's generated test list.
std::string CaseName(const Fixture& f) {
    // Compared by content, not by pointer; other names only lose their dots, "clip.mp3" becoming
    // "clip_mp3".
    if (f.name == std::string(kOddName)) return "odd_name";
    std::string name = f.name;
    for (char& c : name) {
        if (c == '.') c = '_';
    }
    return name;
}
std::string FixtureCaseName(const testing::TestParamInfo<Fixture>& info) {
    return CaseName(info.param);
}
// Found by argument-dependent lookup, so gtest prints the case name instead of the struct's bytes.
void PrintTo(const Fixture& f, std::ostream* os) {
    *os << CaseName(f);
}

class FixtureMedia : public testing::TestWithParam<Fixture> {};

TEST_P(FixtureMedia, DiscoveredWithItsStreamsAndDuration) {
    const Fixture& f = GetParam();
    const Discovered found = Discover(FixturePath(QString::fromUtf8(f.name)));
    ASSERT_TRUE(found.ok) << found.error;
    // A MIDI file still counts one audio stream, through the synthesiser.
    EXPECT_EQ(found.video_streams, f.video ? 1 : 0);
    EXPECT_EQ(found.audio_streams, f.sound == Sound::kNone ? 0 : 1);
    if (f.video) {
        EXPECT_EQ(found.width, f.width);
        EXPECT_EQ(found.height, f.height);
    }
    ASSERT_TRUE(GST_CLOCK_TIME_IS_VALID(found.duration));
    // In nanoseconds: 1001 ms is 1001000000; tolerance 0 demands exactly this.
    const GstClockTime expected = static_cast<GstClockTime>(f.duration_ms) * GST_MSECOND;
    if (f.tolerance_ms == 0) {
        EXPECT_EQ(found.duration, expected);
    } else {
        // Absolute gap in milliseconds: 2040 ms reported against 2000 is 40, within the usual 60.
        const double off_ms =
            std::abs(static_cast<double>(found.duration) - static_cast<double>(expected)) / GST_MSECOND;
        EXPECT_LE(off_ms, f.tolerance_ms) << "duration " << found.duration / GST_MSECOND << " ms";
    }
}

TEST_P(FixtureMedia, PlaysToTheEndWithItsPictureAndSound) {
    const Fixture& f = GetParam();
    const Decoded decoded = Decode(FixturePath(QString::fromUtf8(f.name)));
    ASSERT_TRUE(decoded.reached_end) << decoded.error;

    if (f.video) {
        ASSERT_FALSE(decoded.frames.empty());
        // Within two pictures of the expected count: 50 for a 2 s clip allows 48 to 52.
        EXPECT_NEAR(static_cast<double>(decoded.frames.size()), f.frames, 2);
        EXPECT_EQ(decoded.frames.front().width, f.width);
        EXPECT_EQ(decoded.frames.front().height, f.height);
    } else {
        EXPECT_TRUE(decoded.frames.empty());
    }

    // The samples are mono at 44.1 kHz: 88200 of them are 2.0 s.
    const double seconds = static_cast<double>(decoded.samples.size()) / kSampleRate;
    switch (f.sound) {
        case Sound::kNone:
            EXPECT_TRUE(decoded.samples.empty());
            break;
        case Sound::kTone440:
            EXPECT_NEAR(seconds, f.duration_ms / 1000.0, 0.15);
            // A 440 Hz tone may measure 432 to 448 Hz.
            EXPECT_NEAR(ToneFrequency(decoded.samples), 440.0, 8.0);
            break;
        case Sound::kNotes:
            // The synthesiser must have found a sound font: silence means it did not.
            EXPECT_NEAR(seconds, f.duration_ms / 1000.0, 0.15);
            // Out of at most 32768; any real note clears 1000.
            EXPECT_GT(Peak(decoded.samples), 1000);
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Each, FixtureMedia, testing::ValuesIn(kFixtures), FixtureCaseName);

// The largest difference in any one channel, so one channel off by 7 fails even if the others
// match.
int Distance(const Rgb& a, const Rgb& b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// colors.mp4 is three seconds of 25 pictures each: red, then green, then blue.
TEST(FixtureColours, EachSecondIsOneSolidPrimaryColour) {
    const Decoded decoded = Decode(FixturePath("colors.mp4"));
    ASSERT_TRUE(decoded.reached_end) << decoded.error;
    ASSERT_FALSE(decoded.frames.empty());
    const std::array<Rgb, 3> expected = {Rgb{255, 0, 0}, Rgb{0, 255, 0}, Rgb{0, 0, 255}};
    std::array<int, 3> seen = {0, 0, 0};
    for (const Frame& frame : decoded.frames) {
        ASSERT_TRUE(GST_CLOCK_TIME_IS_VALID(frame.pts));
        // The whole second of a picture's time picks its colour, held at 2 so anything from 3 s on
        // counts as blue: 1520 ms gives 1, green.
        const size_t second = std::min<size_t>(frame.pts / GST_SECOND, 2);
        ++seen[second];
        const Rgb& want = expected[second];
        // Up to 6 per channel is allowed for what encoding changes.
        EXPECT_LE(Distance(frame.centre, want), 6)
            << "centre at " << frame.pts / GST_MSECOND << " ms: " << frame.centre.r << "," << frame.centre.g
            << "," << frame.centre.b;
        EXPECT_LE(Distance(frame.corner, want), 6)
            << "corner at " << frame.pts / GST_MSECOND << " ms: " << frame.corner.r << "," << frame.corner.g
            << "," << frame.corner.b;
    }
    // The count per second is exact, so a picture landing in the wrong second fails here even if
    // its colour matched.
    EXPECT_EQ(seen, (std::array<int, 3>{25, 25, 25}));
}

// lstat does not follow a symbolic link, so a link to a FIFO is not taken for one.
bool IsFifo(const QString& path) {
    struct stat st {};
    return lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// Gives an empty array when the file will not open, so callers check the kind of file before
// trusting an empty result.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

enum class Bad { kEmpty, kText, kFirstHalfOfClip, kDirectory, kFifo, kCopyOfClip };

struct BadInput {
    const char* name;
    Bad kind;
};

// The odd name serves here too: its file must be a byte-for-byte copy of clip.mp4.
const BadInput kBadInputs[] = {
    {"empty.mp4", Bad::kEmpty},   {"text.mp4", Bad::kText}, {"truncated.mp4", Bad::kFirstHalfOfClip},
    {"dir.mp4", Bad::kDirectory}, {"fifo.mp3", Bad::kFifo}, {kOddName, Bad::kCopyOfClip},
};

class FixtureBadInput : public testing::TestWithParam<BadInput> {};

TEST_P(FixtureBadInput, IsWhatItsNameSays) {
    const BadInput& bad = GetParam();
    const QString path = FixturePath(QString::fromUtf8(bad.name));
    const QFileInfo info(path);
    const QByteArray clip = ReadAll(FixturePath("clip.mp4"));
    // A clip this big keeps the half-file comparison from passing on two empty arrays.
    ASSERT_GT(clip.size(), 1000);
    switch (bad.kind) {
        case Bad::kEmpty:
            ASSERT_TRUE(info.isFile());
            EXPECT_EQ(info.size(), 0);
            EXPECT_FALSE(Discover(path).ok);
            break;
        case Bad::kText: {
            ASSERT_TRUE(info.isFile());
            const QByteArray text = ReadAll(path);
            EXPECT_GT(text.size(), 0);
            // Any byte at or above 0x80 fails whether char is signed (it is negative) or unsigned
            // (it is at least 0x7f).
            for (char c : text) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << int(c);
            EXPECT_FALSE(Discover(path).ok);
            break;
        }
        case Bad::kFirstHalfOfClip:
            ASSERT_TRUE(info.isFile());
            // size / 2 rounds down: a 12345-byte clip must leave exactly its first 6172 bytes.
            EXPECT_EQ(ReadAll(path), clip.left(clip.size() / 2));
            break;
        case Bad::kDirectory:
            EXPECT_TRUE(info.isDir());
            break;
        case Bad::kFifo:
            // Never opened here: opening a FIFO for reading waits for a writer.
            EXPECT_TRUE(IsFifo(path));
            break;
        case Bad::kCopyOfClip:
            // Found under its literal name, so no shell ever expanded the $().
            ASSERT_TRUE(info.isFile());
            EXPECT_EQ(ReadAll(path), clip);
            EXPECT_FALSE(QFileInfo::exists(FixturePath("PWNED")));
            break;
    }
}

// Indexed by the enum's value, so these names must keep the order of Bad.
std::string BadLabel(const BadInput& bad) {
    static const char* const names[] = {"empty", "text", "truncated", "directory", "fifo", "odd_name"};
    return names[static_cast<int>(bad.kind)];
}
std::string BadCaseName(const testing::TestParamInfo<BadInput>& info) {
    return BadLabel(info.param);
}
void PrintTo(const BadInput& bad, std::ostream* os) {
    *os << BadLabel(bad);
}

INSTANTIATE_TEST_SUITE_P(Each, FixtureBadInput, testing::ValuesIn(kBadInputs), BadCaseName);

// Only the title set's first VOB is discovered; the other files need only exist, and 720x576 is
// checked as the picture size.
TEST(FixtureDvd, FolderHoldsOnePalTitle) {
    const QString videoTs = FixturePath("dvd/VIDEO_TS");
    for (const char* name :
         {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VIDEO_TS.VOB", "VTS_01_0.IFO", "VTS_01_0.BUP"}) {
        EXPECT_TRUE(QFileInfo(videoTs + "/" + name).isFile()) << name;
    }
    const Discovered title = Discover(videoTs + "/VTS_01_1.VOB");
    ASSERT_TRUE(title.ok) << title.error;
    EXPECT_EQ(title.video_streams, 1);
    EXPECT_EQ(title.audio_streams, 1);
    EXPECT_EQ(title.width, 720);
    EXPECT_EQ(title.height, 576);
}

// ctest calls the generator before every run; when nothing changed it must
// leave the files alone rather than make them again under running tests.
TEST(FixtureScript, SecondRunLeavesTheFilesAlone) {
    const QString clip = FixturePath("clip.mp4");
    const QDateTime before = QFileInfo(clip).lastModified();
    ASSERT_TRUE(before.isValid());
    QProcess script;
    // Runs the generator with bash on the fixture folder the tests read from, allowing it two
    // minutes.
    script.start("/bin/bash", {SourceDir() + "/tests/fixtures/make_fixtures.sh", FixtureDir()});
    ASSERT_TRUE(script.waitForFinished(120000));
    EXPECT_EQ(script.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    // An unchanged modification time on clip.mp4 is taken as the sign that the second run made
    // nothing again.
    EXPECT_EQ(QFileInfo(clip).lastModified(), before);
}

}  // namespace
}  // namespace tolvanix::test
