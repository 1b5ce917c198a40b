// The open road on the real engine: every built-in type the fixtures make
// opens with sound and, for video, a picture in the video window; the two
// exact-length clips fall on either side of the stand-alone limit; bad
// files end in "无法播放 " without holding the player up.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>

#include <functional>

#include "core/graph_build.h"
#include "core/graph_playback.h"
#include "core/open_road.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/utilities.h"
#include "mainwindow/main_form.h"
#include "platform/files/file_names.h"
#include "platform/registry/registry_store.h"
#include "support/forms.h"
#include "support/pipeline_messages.h"
#include "support/test_env.h"
#include "support/wait_for.h"
#include "videowindow/video_form.h"

namespace tolvanix {
namespace {

using test::WaitFor;

class OpenRoadMedia : public test::PlayerTest {
  protected:
    static QString Status() { return kForm->LabPlayInfo.Caption(); }
};

TEST_F(OpenRoadMedia, EveryBuiltInTypePlaysInItsMode) {
    struct Case {
        const char* name;
        const char* status;
        bool picture;
    };
    const Case cases[] = {
        {"clip.mp3", "正在播放 ", false},
        {"clip.wav", "正在播放 ", false},
        {"clip.wma", "正在播放 ", false},
        {"clip.mid", "正在播放 ", false},
        {"clip.asf", "正在播放 ", true},
        {"clip.wmv", "正在播放 ", true},
        {"clip.avi", "正在播放 ", true},
        {"clip.dat", "正在播放 ", true},
        {"clip.flv", "正在播放 ", true},
        {"clip.mkv", "正在播放 ", true},
        {"clip.mp4", "正在播放 ", true},
        {"clip.mpg", "正在播放 ", true},
        // Without an index of their own: the engine gives them one.
        {"clip.rm", "正在播放 ", true},
        {"clip.rmvb", "正在播放 ", true},
        {"clip_rv10.rm", "正在播放 ", true},
        {"exact_1000ms.mp4", "独立播放 ", true},
        {"exact_1001ms.mp4", "正在播放 ", true},
        {"silent_video.mp4", "正在播放 ", true},
        {"odd name 'q' ;$(touch PWNED) 中文.mp4", "正在播放 ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = test::FixturePath(QString::fromUtf8(c.name));
        OpenMediaFile(path);
        ASSERT_EQ(Status(), QString::fromUtf8(c.status) + GetFileName(path));
        EXPECT_EQ(gPlayState, PlayPlaying);
        EXPECT_GT(gDuration, 0);
        // The picture sits in the video window, which is up; sound files
        // leave it down.
        EXPECT_EQ(gVideoShown, c.picture ? 1 : 0);
        if (c.picture) {
            EXPECT_GT(gVideoWnd, 0);
            EXPECT_TRUE(vForm->Visible());
            EXPECT_EQ(gBasicVideo->VideoWidth().value_or(0), 160);
        }
        // Sound goes through the graph's own level, full at the open.
        if (QString(c.name) != "silent_video.mp4") {
            EXPECT_EQ(gBasicAudio->Volume().value_or(-1), 0);
        }
        // And it plays: the position moves on.
        EXPECT_TRUE(WaitFor([] { return GetGraphPosition() > 0; }, test::kWaitMs));
    }
    EXPECT_FALSE(QDir(test::FixtureDir()).exists("PWNED"));
}

// A file named in GBK on a Linux disk plays under the name's own bytes, a
// clip through the graph and a movie through the Flash engine alike.
TEST_F(OpenRoadMedia, AFileWhoseNameIsNoUtf8Plays) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* fixture : {"clip.mp4", "colors.swf"}) {
        SCOPED_TRACE(fixture);
        const QByteArray ext = QByteArray(fixture).sliced(QByteArray(fixture).lastIndexOf('.') + 1);
        const QByteArray bytes = QFile::encodeName(dir.path()) + "/\xd6\xd0\xce\xc4." + ext;  // "中文" in GBK
        QFile from(test::FixturePath(fixture));
        ASSERT_TRUE(from.open(QIODevice::ReadOnly));
        const QByteArray data = from.readAll();
        QFile to;
        const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_TRUE(fd >= 0 && to.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
        ASSERT_EQ(to.write(data), data.size());
        to.close();
        const QString path = platform::FileNameFromBytes(bytes);
        OpenMediaFile(path);
        EXPECT_EQ(Status(), "正在播放 " + GetFileName(path));
        EXPECT_EQ(gPlayState, PlayPlaying);
        EXPECT_GT(gDuration, 0);
        StopCurrentMedia();
    }
}

// GStreamer's demuxer of MPEG program streams (MPG, DAT) knows their length
// only from the first and last time stamps it finds before playing, which
// falls short of where the last frame ends: the player reads it once the
// file has played its first frames.
TEST_F(OpenRoadMedia, AnMpgOfTwentySecondsShowsTwentySeconds) {
    OpenMediaFile(test::FixturePath("length_20010ms.mpg"));
    ASSERT_EQ(gOpenMode, OpenSeekable);
    EXPECT_GE(gDuration, 20000);
    EXPECT_LE(gDuration, 20100);
    EXPECT_EQ(FormatPlayTime(gDuration), "0:20");
    EXPECT_TRUE(WaitFor([] { return GetGraphPosition() > 0; }, test::kWaitMs));
}

TEST_F(OpenRoadMedia, BadFilesShowCannotPlay) {
    const char* const names[] = {"empty.mp4", "text.mp4",    "truncated.mp4",     "dir.mp4",
                                 "fifo.mp3",  "missing.mp4", "cut_index_end.mp4", "noise.mp4"};
    OpenMediaFile(test::FixturePath("clip.mp4"));
    ASSERT_EQ(gOpenMode, OpenSeekable);
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const QString path = test::FixturePath(name);
        OpenMediaFile(path);
        if (gOpenMode != OpenNone) {
            // A cut file may still play what it holds; it never blocks.
            EXPECT_STREQ(name, "truncated.mp4");
            continue;
        }
        EXPECT_EQ(Status(), "无法播放 " + QString::fromLatin1(name));
        EXPECT_EQ(gPlayState, PlayStopped);
        EXPECT_EQ(gMediaControl, nullptr);
        EXPECT_EQ(gVideoShown, 0);
        EXPECT_TRUE(kForm->TimerUpdatePlayInfo.Enabled());
    }
}

// A file closed, or replaced by the next one, takes its graph with it: the
// graph object, its threads and its descriptors.
TEST_F(OpenRoadMedia, AClosedGraphIsFreed) {
    const auto descriptors = [] {
        return QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size();
    };
    const QString clip = test::FixturePath("clip.mp4");
    OpenMediaFile(clip);  // the first open sets up what every later one shares
    ASSERT_TRUE(WaitFor([] { return gPlayState == PlayPlaying && GetGraphPosition() > 0; }, 10000));
    CloseMediaCommand();
    const auto before = descriptors();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        OpenMediaFile(clip);
        ASSERT_TRUE(WaitFor([] { return gPlayState == PlayPlaying && GetGraphPosition() > 0; }, 10000));
        const std::weak_ptr<platform::IMediaControl> graph = gMediaControl;
        if (i % 2 == 0)
            CloseMediaCommand();
        else
            OpenMediaFile(test::FixturePath("clip.mkv"));
        EXPECT_TRUE(WaitFor([&] { return graph.expired(); }, 10000));
        CloseMediaCommand();
    }
    EXPECT_TRUE(WaitFor([&] { return descriptors() <= before; }, 10000)) << descriptors() << " > " << before;
}

TEST_F(OpenRoadMedia, PartPlayAtHalfTheBarStartsANewFileAtHalfItsLength) {
    gPartPlay = 1;
    gPartStart = gBarWidth / 2;
    gPartEnd = gBarWidth;
    QElapsedTimer since;
    since.start();
    OpenMediaFile(test::FixturePath("colors.mp4"));
    ASSERT_EQ(gOpenMode, OpenSeekable);
    const std::int32_t half = gDuration / 2;
    const std::int32_t at = GetGraphPosition();
    EXPECT_GE(at, half - 40);
    // It started at half and has played at most as long as the open took.
    EXPECT_LE(at, half + 40 + since.elapsed());
    // The second of the three colours is green.
    std::int32_t size = 0;
    ASSERT_TRUE(platform::Succeeded(gBasicVideo->GetCurrentImage(size, nullptr)));
    std::vector<std::int32_t> dib(static_cast<std::size_t>(size + 3) / 4);
    ASSERT_TRUE(platform::Succeeded(gBasicVideo->GetCurrentImage(size, dib.data())));
    const auto* pixel = reinterpret_cast<const std::uint8_t*>(dib.data()) + 40 + (60 * 160 + 80) * 4;
    EXPECT_LT(pixel[2], 40);   // red
    EXPECT_GT(pixel[1], 200);  // green
    EXPECT_LT(pixel[0], 40);   // blue
}

// The open starts the file where its range starts: the graph prerolls
// once, there, and the first picture is the one at the range start.
TEST_F(OpenRoadMedia, AFileStartsAtItsRangeStartWithOnePreroll) {
    struct Case {
        const char* what;
        std::int32_t partStart;  // in bar units
        int red, green, blue;    // the picture's centre, each high or low
    };
    const Case cases[] = {
        {"at the beginning", 0, 1, 0, 0},
        {"at a third and a half", gBarWidth / 2, 0, 1, 0},
        {"near the end", gBarWidth * 5 / 6, 0, 0, 1},
    };
    auto& prerolls = test::PipelineMessages::Get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CloseMediaCommand();
        gPartPlay = c.partStart > 0 ? 1 : 0;
        gPartStart = c.partStart;
        gPartEnd = gBarWidth;
        prerolls.Reset();
        const QString path = test::FixturePath("colors.mp4");
        OpenMediaFile(path);
        ASSERT_EQ(gOpenMode, OpenSeekable);
        EXPECT_EQ(Status(), "正在播放 " + GetFileName(path));
        const std::int32_t start = BarToPosition(c.partStart);
        EXPECT_GE(GetGraphPosition(), start - 40);
        // The first picture the graph shows comes from the range start.
        std::int32_t size = 0;
        ASSERT_TRUE(platform::Succeeded(gBasicVideo->GetCurrentImage(size, nullptr)));
        std::vector<std::int32_t> dib(static_cast<std::size_t>(size + 3) / 4);
        ASSERT_TRUE(platform::Succeeded(gBasicVideo->GetCurrentImage(size, dib.data())));
        const auto* pixel = reinterpret_cast<const std::uint8_t*>(dib.data()) + 40 + (60 * 160 + 80) * 4;
        EXPECT_EQ(pixel[2] > 200, c.red == 1) << int(pixel[2]);
        EXPECT_EQ(pixel[1] > 200, c.green == 1) << int(pixel[1]);
        EXPECT_EQ(pixel[0] > 200, c.blue == 1) << int(pixel[0]);
        // One graph played, after one preroll.
        EXPECT_TRUE(WaitFor([&] { return !prerolls.PrerollsBeforePlaying().empty(); }, test::kWaitMs));
        EXPECT_EQ(prerolls.PrerollsBeforePlaying(), std::vector<int>{1});
    }
}

}  // namespace
}  // namespace tolvanix
