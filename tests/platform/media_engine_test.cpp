// Contract of the GStreamer engine on the fixture media: opening, duration,
// transport, position and rate.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "media_test_util.h"
#include "platform/media/filgraph_factory.h"
#include "platform/media/rm_index_source.h"
#include "support/pipeline_messages.h"
#include "support/test_env.h"

namespace tolvanix::test {
namespace {

using platform::FilterState;
using platform::HResult;

platform::FilgraphPtr OpenFixture(const QString& name) {
    auto graph = platform::CreateGstFilgraph();
    const HResult hr = BuildFileGraph(*graph, FixturePath(name));
    EXPECT_EQ(hr, HResult::Ok) << name.toStdString();
    return graph;
}

// Plays on until the position reads the end (a duration of about `end`)
// and answers the furthest position read on the way; nothing when the end
// did not come.
std::optional<double> FurthestBeforeTheEnd(platform::IMediaPosition& position, double end) {
    double furthest = 0;
    const bool ended = WaitFor(
        [&] {
            const double p = PositionOf(position);
            if (p < end) furthest = std::max(furthest, p);
            return p >= end;
        },
        30000);
    if (!ended) return std::nullopt;
    return furthest;
}

class EveryType : public testing::TestWithParam<const char*> {};

TEST_P(EveryType, ReadsItsDuration) {
    auto graph = OpenFixture(QString::fromLatin1(GetParam()));
    auto duration = graph->Duration();
    ASSERT_TRUE(duration.ok()) << static_cast<int>(duration.status());
    EXPECT_NEAR(*duration, 2.0, 0.15);
}

TEST_P(EveryType, SeeksExactlyWhenItSaysItCanAndPlaysOnWhenItCannot) {
    // Some files claim seeking and then refuse it; what the graph says must
    // be what a seek does.
    auto graph = OpenFixture(QString::fromLatin1(GetParam()));
    const auto forward = graph->CanSeekForward();
    ASSERT_TRUE(forward.ok());
    EXPECT_EQ(graph->CanSeekBackward().value_or(1), *forward);
    ASSERT_EQ(graph->Pause(), HResult::Ok);
    if (*forward == platform::kOaTrue) {
        ASSERT_EQ(graph->SetCurrentPosition(1.0), HResult::Ok);
        EXPECT_NEAR(PositionOf(*graph), 1.0, 0.001);
    } else {
        EXPECT_EQ(*forward, platform::kOaFalse);
        EXPECT_EQ(graph->SetCurrentPosition(1.0), HResult::NotSeekable);
    }
    const double from = PositionOf(*graph);
    ASSERT_EQ(graph->Run(), HResult::Ok);
    EXPECT_TRUE(WaitFor([&] { return PositionOf(*graph) > from + 0.1; }, test::kWaitMs));
}

// RealMedia as ffmpeg writes it has no index, which GStreamer's demuxer
// needs for every seek; the engine offers it one. A file with an index of
// its own (written here as a producer would) plays from the file as it is.
TEST(RealMedia, SeeksWithOrWithoutAnIndexOfItsOwn) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The same file with its index written into it.
    const auto indexed = [&](const char* name) {
        const QString from = FixturePath(QString::fromLatin1(name));
        platform::gst::RealMediaIndex index;
        EXPECT_TRUE(platform::gst::BuildRealMediaIndex(QFile::encodeName(from), &index)) << name;
        QFile in(from);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray bytes = in.readAll();
        for (int i = 0; i < 4; ++i)
            bytes[index.offsetField + i] =
                static_cast<char>(static_cast<quint32>(index.fileSize) >> (24 - 8 * i));
        bytes += index.chunks;
        const QString to = dir.filePath(QStringLiteral("indexed_") + QString::fromLatin1(name));
        QFile out(to);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return to;
    };
    const struct {
        const char* what;
        QString path;
        bool hasIndex;
    } files[] = {
        {"RealVideo 1 without an index", FixturePath("clip_rv10.rm"), false},
        {"RealVideo 1 with an index", indexed("clip_rv10.rm"), true},
        {"RealVideo 2 without an index", FixturePath("clip.rm"), false},
        {"RealVideo 2 with an index", indexed("clip.rm"), true},
        {"RealVideo 2, variable rate, without an index", FixturePath("clip.rmvb"), false},
        // Nothing decodes its sound: the picture plays alone, as the player
        // opens it, and seeks.
        {"RealVideo 2 with RealAudio 1, without an index", FixturePath("clip_ra144.rm"), false},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.what);
        platform::gst::RealMediaIndex index;
        // Only a file without an index is given one.
        EXPECT_EQ(platform::gst::BuildRealMediaIndex(QFile::encodeName(f.path), &index), !f.hasIndex);
        auto graph = platform::CreateGstFilgraph();
        if (platform::Failed(BuildFileGraph(*graph, f.path))) {
            ASSERT_EQ(graph->RenderFile(f.path), HResult::False);
        }
        EXPECT_EQ(graph->CanSeekForward().value_or(0), platform::kOaTrue);
        ASSERT_EQ(graph->Pause(), HResult::Ok);
        for (const double to : {1.2, 0.4}) {
            ASSERT_EQ(graph->SetCurrentPosition(to), HResult::Ok) << to;
            EXPECT_NEAR(PositionOf(*graph), to, 0.001) << to;
        }
        ASSERT_EQ(graph->Run(), HResult::Ok);
        EXPECT_TRUE(WaitFor([&] { return PositionOf(*graph) > 0.6; }, test::kWaitMs));
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, EveryType,
                         testing::Values("clip.mp3", "clip.wav", "clip.wma", "clip.asf", "clip.avi",
                                         "clip.dat", "clip.flv", "clip.mkv", "clip.mp4", "clip.mpg",
                                         "clip.rm", "clip.rmvb", "clip_rv10.rm", "clip.wmv", "clip.mid"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '.') c = '_';
                             return name;
                         });

int ThreadsOfThisProcess() {
    return int(QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// The process waits for the warm-up before it ends: a plugin still being
// mapped while the libraries' destructors run aborts the exit.
TEST(MediaEngine, TheWarmUpEndsWhenAskedAndNoneStartsAfterwards) {
    const int before = ThreadsOfThisProcess();
    platform::WarmUpMediaEngine();
    EXPECT_EQ(ThreadsOfThisProcess(), before + 1);
    platform::EndMediaEngineWarmUp();
    EXPECT_EQ(ThreadsOfThisProcess(), before);
    platform::EndMediaEngineWarmUp();
    platform::WarmUpMediaEngine();
    EXPECT_EQ(ThreadsOfThisProcess(), before);
    // The engine itself is untouched by it.
    auto graph = OpenFixture("clip.mp4");
    EXPECT_GT(graph->Duration().value_or(0), 0);
}

TEST(MediaEngine, ExactDurationsKeepTheirMilliseconds) {
    // The player tells 1000 ms (stand-alone) from 1001 ms (seekable).
    auto shortClip = OpenFixture("exact_1000ms.mp4");
    auto longClip = OpenFixture("exact_1001ms.mp4");
    EXPECT_NEAR(shortClip->Duration().value_or(0), 1.000, 1e-6);
    EXPECT_NEAR(longClip->Duration().value_or(0), 1.001, 1e-6);
}

TEST(MediaEngine, PlaysToTheEndAndThenReadsTheDuration) {
    auto& messages = PipelineMessages::Get();
    messages.Reset();
    auto graph = OpenFixture("exact_1001ms.mp4");
    ASSERT_EQ(graph->SetRate(2.0), HResult::Ok);
    ASSERT_EQ(graph->Run(), HResult::Ok);
    const double duration = graph->Duration().value_or(0);
    double last = 0;
    bool monotonic = true;
    const bool ended = WaitFor(
        [&] {
            const double now = PositionOf(*graph);
            monotonic &= now >= last;
            last = now;
            return now >= duration;
        },
        5000);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(monotonic);
    // And once the pipeline has told the end of its streams too.
    EXPECT_TRUE(WaitFor([&] { return messages.EndsOfStream() == 1; }, test::kWaitMs));
    EXPECT_DOUBLE_EQ(PositionOf(*graph), duration);
}

TEST(MediaEngine, SeekWhilePausedLandsExactly) {
    auto graph = OpenFixture("clip.mp4");
    ASSERT_EQ(graph->Pause(), HResult::Ok);
    for (double target : {1.2, 0.4, 1.96}) {
        ASSERT_EQ(graph->SetCurrentPosition(target), HResult::Ok);
        EXPECT_NEAR(PositionOf(*graph), target, 0.001) << target;
    }
    EXPECT_EQ(graph->GetState(1000).value_or(FilterState::Stopped), FilterState::Paused);
}

TEST(MediaEngine, SeekBeforeTheFirstRunIsKept) {
    auto graph = OpenFixture("clip.wav");
    ASSERT_EQ(graph->SetCurrentPosition(1.5), HResult::Ok);
    EXPECT_NEAR(PositionOf(*graph), 1.5, 0.001);
    ASSERT_EQ(graph->Pause(), HResult::Ok);
    EXPECT_NEAR(PositionOf(*graph), 1.5, 0.001);
}

class PlaybackRate : public testing::TestWithParam<double> {};

TEST_P(PlaybackRate, MediaTimeRunsAtTheRate) {
    const double rate = GetParam();
    auto graph = OpenFixture("clip.mp4");
    ASSERT_EQ(graph->Pause(), HResult::Ok);
    ASSERT_EQ(graph->SetRate(rate), HResult::Ok);
    EXPECT_DOUBLE_EQ(graph->Rate().value_or(0), rate);
    ASSERT_EQ(graph->SetCurrentPosition(0.2), HResult::Ok);
    ASSERT_EQ(graph->Run(), HResult::Ok);
    graph->GetState(2000);
    const double start = PositionOf(*graph);
    QElapsedTimer wall;
    wall.start();
    // Half a second of real time at the rate: the media gets there, and
    // never sooner than the rate allows (a load can only slow it down).
    const double target = 0.5 * rate;
    ASSERT_TRUE(WaitFor([&] { return PositionOf(*graph) - start >= target; }, 30000)) << "rate " << rate;
    const double advanced = PositionOf(*graph) - start;
    EXPECT_GE(rate * wall.elapsed() / 1000.0 + 0.12, advanced) << "rate " << rate;
}

INSTANTIATE_TEST_SUITE_P(HalfAndDouble, PlaybackRate, testing::Values(0.5, 2.0));

TEST(MediaEngine, RefusesRatesThatAreNotPositive) {
    auto graph = OpenFixture("clip.wav");
    for (double rate : {0.0, -1.0}) EXPECT_EQ(graph->SetRate(rate), HResult::InvalidArg) << rate;
    EXPECT_DOUBLE_EQ(graph->Rate().value_or(0), 1.0);
}

TEST(MediaEngine, PauseHoldsThePositionAndRunResumes) {
    auto graph = OpenFixture("clip.mp4");
    ASSERT_EQ(graph->SetRate(2.0), HResult::Ok);
    ASSERT_EQ(graph->Run(), HResult::Ok);
    ASSERT_TRUE(WaitFor([&] { return PositionOf(*graph) > 0.3; }, test::kWaitMs));
    ASSERT_EQ(graph->Pause(), HResult::Ok);
    graph->GetState(2000);
    const double held = PositionOf(*graph);
    // A second graph of the file plays as far as the paused one would have.
    auto other = OpenFixture("clip.mp4");
    ASSERT_EQ(other->SetRate(2.0), HResult::Ok);
    ASSERT_EQ(other->Run(), HResult::Ok);
    ASSERT_TRUE(WaitFor([&] { return PositionOf(*other) > 0.6; }, test::kWaitMs));
    EXPECT_NEAR(PositionOf(*graph), held, 0.02);
    ASSERT_EQ(graph->Run(), HResult::Ok);
    EXPECT_TRUE(WaitFor([&] { return PositionOf(*graph) > held + 0.2; }, test::kWaitMs));
    EXPECT_EQ(graph->GetState(0).value_or(FilterState::Stopped), FilterState::Running);
}

TEST(MediaEngine, EverySeekSetsItsStopPosition) {
    auto graph = OpenFixture("clip.wav");
    ASSERT_EQ(graph->SetStopTime(0.6), HResult::Ok);
    ASSERT_EQ(graph->SetCurrentPosition(0.2), HResult::Ok);
    EXPECT_DOUBLE_EQ(graph->StopTime().value_or(0), 0.6);
    ASSERT_EQ(graph->Run(), HResult::Ok);
    // The end comes at the stop position, not at the end of the file 1.8 s
    // on; the end then reads as the duration. No position on the way passes
    // the stop.
    const std::optional<double> furthest = FurthestBeforeTheEnd(*graph, 2.0);
    ASSERT_TRUE(furthest);
    EXPECT_LE(*furthest, 0.6 + 0.05);
}

// As the player opens a file: its length, the seeking question, the stop
// and the start, then the first run. The graph prerolls once, at the start,
// and plays from there to the stop.
TEST(MediaEngine, AStartAskedBeforeTheFirstRunIsWhereTheGraphFirstPrerolls) {
    struct Case {
        const char* file;
        double start;
        double stop;  // negative: none
    };
    const Case cases[] = {
        {"clip.mp4", 0.0, -1}, {"clip.mp4", 1.2, -1},  {"clip.mkv", 0.8, -1},
        {"clip.rm", 1.0, -1},  {"clip.wav", 0.2, 0.6},
    };
    auto& prerolls = PipelineMessages::Get();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " from " + std::to_string(c.start));
        prerolls.Reset();
        auto graph = OpenFixture(QString::fromLatin1(c.file));
        EXPECT_NEAR(graph->Duration().value_or(0), 2.0, 0.15);
        ASSERT_EQ(graph->CanSeekForward().value_or(0), platform::kOaTrue);
        if (c.stop >= 0) {
            ASSERT_EQ(graph->SetStopTime(c.stop), HResult::Ok);
        }
        ASSERT_EQ(graph->SetCurrentPosition(c.start), HResult::Ok);
        EXPECT_NEAR(PositionOf(*graph), c.start, 0.001);
        ASSERT_EQ(graph->Pause(), HResult::Ok);
        EXPECT_NEAR(PositionOf(*graph), c.start, 0.001);
        ASSERT_EQ(graph->Run(), HResult::Ok);
        ASSERT_EQ(graph->GetState(10000).value_or(FilterState::Stopped), FilterState::Running);
        EXPECT_TRUE(WaitFor([&] { return !prerolls.PrerollsBeforePlaying().empty(); }, test::kWaitMs));
        EXPECT_EQ(prerolls.PrerollsBeforePlaying(), std::vector<int>{1});
        if (c.stop < 0) continue;
        const std::optional<double> furthest = FurthestBeforeTheEnd(*graph, 2.0);
        ASSERT_TRUE(furthest);
        EXPECT_LE(*furthest, c.stop + 0.05);
    }
}

TEST(MediaEngine, SoundFileHasNoPicture) {
    auto graph = OpenFixture("clip.mp3");
    EXPECT_EQ(graph->SetWindowStyle(0), HResult::NoInterface);
    EXPECT_EQ(graph->VideoWidth().status(), HResult::NoInterface);
    EXPECT_EQ(graph->SetVolume(0), HResult::Ok);
}

TEST(MediaEngine, PictureWithoutSoundHasNoVolume) {
    auto graph = OpenFixture("silent_video.mp4");
    EXPECT_EQ(graph->SetVolume(0), HResult::NotImpl);
    EXPECT_EQ(graph->Volume().status(), HResult::NotImpl);
    EXPECT_EQ(graph->VideoWidth().value_or(0), 160);
    EXPECT_EQ(graph->VideoHeight().value_or(0), 120);
}

TEST(MediaEngine, VolumeIsFullOrSilent) {
    auto graph = OpenFixture("clip.wav");
    EXPECT_EQ(graph->Volume().value_or(1), 0);
    ASSERT_EQ(graph->SetVolume(platform::kVolumeSilent), HResult::Ok);
    EXPECT_EQ(graph->Volume().value_or(1), platform::kVolumeSilent);
    ASSERT_EQ(graph->SetVolume(0), HResult::Ok);
    EXPECT_EQ(graph->Volume().value_or(1), 0);
    for (int bad : {1, -10001}) EXPECT_EQ(graph->SetVolume(bad), HResult::InvalidArg) << bad;
}

}  // namespace
}  // namespace tolvanix::test
