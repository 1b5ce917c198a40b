// Stream video of Flash movies through GStreamer's decoders: ffmpeg's FLV1
// and Screen video movies decode to their colours in any order of frames,
// key frames are found, and damaged streams draw nothing without a hang.
#include <QByteArray>

#include "platform/flash/swf_control.h"
#include "platform/flash/swf_video_gst.h"
#include "support/swf_sound_writer.h"
#include "support/test_env.h"
#include "support/test_files.h"
#include "support/wait_for.h"
#include "swf_test_util.h"

namespace tolvanix::test {
namespace {

using namespace swf;

// colors_flv1.swf and colors_screen.swf: 30 fps, six seconds each of red,
// green, blue, yellow.
QColor QuarterColour(int frame) {
    const QColor colours[] = {kRed, kGreen, kBlue, kYellow};
    return colours[std::clamp(frame / 180, 0, 3)];
}

const platform::swf::VideoStream* OnlyStream(const platform::swf::SwfMovie& movie) {
    if (movie.VideoStreams().size() != 1) return nullptr;
    return &movie.VideoStreams().begin()->second;
}

TEST(SwfVideo, KeyFramesAreFoundInEachCodec) {
    // ffmpeg made the movies with a key frame every 10 frames.
    struct Fixture {
        const char* name;
        qsizetype offset;  // ffmpeg writes a byte before each Screen video packet
    };
    for (const Fixture& f : {Fixture{"colors_flv1.swf", 0}, Fixture{"colors_screen.swf", 1}}) {
        SCOPED_TRACE(f.name);
        const auto movie = LoadSwf(Contents(FixturePath(f.name)));
        ASSERT_NE(movie, nullptr);
        const auto* stream = OnlyStream(*movie);
        ASSERT_NE(stream, nullptr);
        ASSERT_EQ(stream->frames.size(), 720u);
        EXPECT_EQ(platform::swf::VideoPacketOffset(*stream), f.offset);
        for (std::size_t i = 0; i < stream->frames.size(); ++i) {
            // Screen video sends an unchanged picture as empty blocks, so a
            // steady colour makes every tenth frame the only whole one too.
            const QByteArrayView packet =
                stream->frames[i].data.sliced(platform::swf::VideoPacketOffset(*stream));
            EXPECT_EQ(platform::swf::IsKeyVideoFrame(stream->codec, packet), i % 10 == 0) << i;
        }
    }
    // A Screen video stream as the file format lays it out has no such byte.
    const QByteArray plainPacket("\x30\xA0\x30\x78\x00\x00", 6);
    platform::swf::VideoStream plain;
    plain.codec = 3;
    plain.width = 160;
    plain.height = 120;
    plain.frames.push_back({0, 0, plainPacket});
    EXPECT_EQ(platform::swf::VideoPacketOffset(plain), 0);

    struct Case {
        int codec;
        QByteArray payload;
        bool key;
    };
    const Case cases[] = {
        {4, QByteArray("\x00\x10", 2), true},              // VP6: frame mode 0
        {4, QByteArray("\x80\x10", 2), false},             // VP6: an inter frame
        {5, QByteArray("\x00\x00\x10\x00\x10", 5), true},  // VP6 alpha: the alpha offset first
        {5, QByteArray("\x00\x00\x10\x80\x10", 5), false},
        {2, QByteArray("\x00\x00\x80", 3), false},  // H.263 cut after its start code
        {2, QByteArray(), false},
        {3, QByteArray("\x10\x10", 2), false},  // a cut Screen video header
        {6, QByteArray(64, '\x10'), false},     // Screen video 2 counts from its first frame
        {4, QByteArray(), false},
        {9, QByteArray(8, '\0'), false},  // no such codec
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::swf::IsKeyVideoFrame(static_cast<std::uint8_t>(c.codec), c.payload), c.key)
            << c.codec << " " << c.payload.toHex().constData();
    }
}

TEST(SwfVideo, PicturesAreTheFramesAskedForInAnyOrder) {
    for (const char* name : {"colors_flv1.swf", "colors_screen.swf"}) {
        SCOPED_TRACE(name);
        const auto movie = LoadSwf(Contents(FixturePath(name)));
        ASSERT_NE(movie, nullptr);
        const auto* stream = OnlyStream(*movie);
        ASSERT_NE(stream, nullptr);
        auto decoder = platform::swf::MakeGstVideoDecoder(movie, *stream);
        // Onward frame by frame, onward past key frames, back, to the last.
        for (int frame : {0, 1, 2, 3, 170, 185, 186, 200, 400, 10, 11, 555, 719, 0, 359, 360}) {
            SCOPED_TRACE(frame);
            QImage picture;
            // The wait for one picture is bounded; a loaded machine may need
            // a few asks for a long run of frames.
            for (int ask = 0; ask < 40; ++ask) {
                picture = decoder->Picture(frame);
                if (!picture.isNull() && Near(picture.pixelColor(80, 60), QuarterColour(frame), 40)) break;
            }
            ASSERT_FALSE(picture.isNull());
            EXPECT_EQ(picture.size(), QSize(160, 120));
            EXPECT_TRUE(Near(picture.pixelColor(80, 60), QuarterColour(frame), 40))
                << ColorText(picture.pixelColor(80, 60));
            EXPECT_TRUE(Near(picture.pixelColor(2, 2), QuarterColour(frame), 40));
        }
    }
}

TEST(SwfVideo, TheMovieDrawsItsVideoOnTheStage) {
    const QString path = FixturePath("colors_flv1.swf");
    platform::swf::SwfControl control(nullptr);
    ASSERT_EQ(control.SetMovie(path), platform::HResult::Ok);
    control.Stop();
    for (int frame : {30, 200, 700, 400, 5}) {
        SCOPED_TRACE(frame);
        ASSERT_EQ(control.GotoFrame(frame), platform::HResult::Ok);
        // The 160x120 stage shown in 320x200: scaled to 267x200, centred,
        // black bands at the sides. The frame's picture is decoded on its
        // own time: a loaded machine may need a few draws.
        QImage drawn;
        EXPECT_TRUE(test::WaitFor([&] {
            drawn = control.RenderFrame(QSize(320, 200));
            return Near(drawn.pixelColor(160, 100), QuarterColour(frame), 40);
        })) << ColorText(drawn.pixelColor(160, 100));
        EXPECT_EQ(drawn.pixelColor(10, 100), QColor(0, 0, 0));
    }
}

TEST(SwfVideo, DamagedOrUndecodableStreamsDrawNothing) {
    MovieWriter m(QSize(160, 120), 25);
    struct Stream {
        std::uint16_t id;
        int codec;
        QByteArray frame;
    };
    const Stream streams[] = {
        {1, 2, QByteArray(300, '\x5A')},                    // not H.263 at all
        {2, 4, QByteArray("\x00\xFF\xFF\xFF\xFF\xFF", 6)},  // a "key" VP6 frame of noise
        {3, 3, QByteArray("\xF0\xA0\xF0\x78\xFF\xFF", 6)},  // Screen video blocks past the end
        {4, 5, QByteArray("\xFF\xFF\xFF", 3)},              // VP6 alpha, offset past the end
        {5, 77, QByteArray(16, '\1')},                      // no such codec
    };
    for (const Stream& s : streams) m.Tag(60, DefineVideoStream(s.id, 3, 160, 120, s.codec));
    for (int f = 0; f < 3; ++f) {
        for (const Stream& s : streams) {
            m.Tag(61, VideoFrame(s.id, f, s.frame));
            if (f == 0) m.PlaceObject2(Tags::Place(s.id).Id(s.id).Ratio(0));
        }
        m.ShowFrame();
    }
    const auto movie = LoadSwf(m.Finish());
    ASSERT_NE(movie, nullptr);
    ASSERT_EQ(movie->VideoStreams().size(), 5u);
    for (const auto& [id, stream] : movie->VideoStreams()) {
        SCOPED_TRACE(id);
        auto decoder = platform::swf::MakeGstVideoDecoder(movie, stream);
        for (int frame : {0, 1, 2, 0, 9}) {
            const QImage picture = decoder->Picture(frame);
            // No picture where nothing decodes; whatever a decoder made of
            // the noise otherwise, but never more than the stream's size.
            if (id == 1 || id == 5) {
                EXPECT_TRUE(picture.isNull());
            }
            if (!picture.isNull()) {
                EXPECT_LE(picture.width(), 160);
            }
        }
    }
    // The stage draws them all, whatever they gave.
    RunningSwf swf(m.Finish());
    ASSERT_TRUE(swf.ok());
    swf.Advance(2);
    EXPECT_EQ(swf.Draw().size(), QSize(160, 120));
}

}  // namespace
}  // namespace tolvanix::test
