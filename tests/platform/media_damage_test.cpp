// Damaged files as downloads, disks and other programs leave them, and
// plug-ins that never give their thread back: the engine decides on what it
// finds, never waits without bound, and the player goes on.
#include <gtest/gtest.h>

#include <gst/gst.h>

#include <fcntl.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "media_test_util.h"
#include "platform/files/file_names.h"
#include "platform/media/filgraph_factory.h"
#include "platform/media/gst_renderers.h"
#include "platform/media/midi_check.h"
#include "support/damaged_media.h"
#include "support/failure_reports.h"
#include "support/test_env.h"

namespace tolvanix::test {

void PrintTo(const DamagedSource& source, std::ostream* os) {
    *os << source.type;
}

namespace {

using platform::HResult;
using platform::gst::CheckMidi;
using platform::gst::CheckMidiFile;
using platform::gst::MidiVerdict;

// --- MIDI files before the parser -------------------------------------------

QByteArray Be(quint32 value, int bytes) {
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>(value >> (8 * i));
    return out;
}

QByteArray Chunk(const char* id, const QByteArray& body) {
    return QByteArray(id, 4) + Be(quint32(body.size()), 4) + body;
}

QByteArray Header(unsigned format = 0, unsigned tracks = 1, unsigned division = 480, quint32 length = 6) {
    QByteArray body = Be(format, 2) + Be(tracks, 2) + Be(division, 2);
    body.resize(length, '\0');
    return QByteArray("MThd", 4) + Be(length, 4) + body;
}

QByteArray Bytes(const char* text, qsizetype size) {
    return QByteArray(text, size);
}

const QByteArray kEnd = Bytes("\x00\xff\x2f\x00", 4);  // a track's last event
// A note struck and let go (by running status), then the track's end.
const QByteArray kNote = Bytes("\x00\x90\x3c\x40\x60\x3c\x00", 7) + kEnd;

QByteArray Smf(const QByteArray& events) {
    return Header() + Chunk("MTrk", events);
}

QByteArray Rmid(const QByteArray& smf, qint64 dataLength = -1) {
    QByteArray data = QByteArray("data", 4);
    const quint32 length = quint32(dataLength < 0 ? smf.size() : dataLength);
    for (int i = 0; i < 4; ++i) data += static_cast<char>(length >> (8 * i));
    data += smf;
    QByteArray riff("RIFF", 4);
    const quint32 size = quint32(4 + data.size());
    for (int i = 0; i < 4; ++i) riff += static_cast<char>(size >> (8 * i));
    return riff + "RMID" + data;
}

TEST(MidiCheck, WalksEveryChunkAndEventAsTheParserWill) {
    const struct {
        const char* what;
        QByteArray bytes;
        MidiVerdict verdict;
    } cases[] = {
        {"a note and the track's end", Smf(kNote), MidiVerdict::Intact},
        {"tempo, text and system exclusive",
         Smf(Bytes("\x00\xff\x51\x03\x07\xa1\x20\x00\xff\x01\x02hi\x00\xf0\x03\x7e\x7f\xf7", 19) + kNote),
         MidiVerdict::Intact},
        {"a chunk of another kind before the track", Header() + Chunk("XFIH", "abc") + Chunk("MTrk", kNote),
         MidiVerdict::Intact},
        {"two tracks", Header(1, 2) + Chunk("MTrk", kEnd) + Chunk("MTrk", kNote), MidiVerdict::Intact},
        {"in a RIFF wrapper", Rmid(Smf(kNote)), MidiVerdict::Intact},
        {"a track that runs past the file (22 bytes)", MidiTrackPastEnd({}), MidiVerdict::Damaged},
        {"a tempo that runs past the file (26 bytes)", MidiTrackPastEnd(Bytes("\x00\xff\x51\x03", 4)),
         MidiVerdict::Damaged},
        {"the file cut inside its track", Smf(kNote).chopped(3), MidiVerdict::Damaged},
        {"an event cut off at the track's end", Smf(Bytes("\x00\x90\x3c", 3)), MidiVerdict::Damaged},
        {"a delta time with no event after it", Smf(kNote + Bytes("\x00", 1)), MidiVerdict::Damaged},
        {"data before any status", Smf(Bytes("\x00\x3c\x40", 3) + kEnd), MidiVerdict::Damaged},
        {"a status the parser does not know", Smf(Bytes("\x00\xf1\x00", 3) + kEnd), MidiVerdict::Damaged},
        {"a tempo shorter than three bytes", Smf(Bytes("\x00\xff\x51\x02\x07\xa1", 6) + kEnd),
         MidiVerdict::Damaged},
        {"a text longer than its track", Smf(Bytes("\x00\xff\x01\x40hi", 6)), MidiVerdict::Damaged},
        {"a header chunk of five bytes", Header(0, 1, 480, 5) + Chunk("MTrk", kNote), MidiVerdict::Damaged},
        {"no time division", Header(0, 1, 0) + Chunk("MTrk", kNote), MidiVerdict::Damaged},
        {"time-code division", Header(0, 1, 0xE728) + Chunk("MTrk", kNote), MidiVerdict::Damaged},
        {"format 2", Header(2, 1) + Chunk("MTrk", kNote), MidiVerdict::Damaged},
        {"no track", Header(), MidiVerdict::Damaged},
        {"a second header", Smf(kNote) + Header(), MidiVerdict::Damaged},
        {"a RIFF data chunk past the file", Rmid(Smf(kNote), 4096), MidiVerdict::Damaged},
        {"a wave file", Bytes("RIFF\x24\x00\x00\x00WAVEfmt ", 16), MidiVerdict::NotMidi},
        {"nothing", QByteArray(), MidiVerdict::NotMidi},
    };
    for (const auto& c : cases) EXPECT_EQ(CheckMidi(c.bytes), c.verdict) << c.what;
}

TEST(MidiCheck, TheTestMediaIsIntactAndItsCutCopyIsNot) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(CheckMidiFile(FixturePath("clip.mid")), MidiVerdict::Intact);
    EXPECT_EQ(CheckMidiFile(FixturePath("clip.mp3")), MidiVerdict::NotMidi);
    const std::vector<DamagedFile> made = MakeDamagedMedia(FixtureDir(), dir.path());
    ASSERT_FALSE(made.empty());
    for (const DamagedFile& f : made) {
        if (f.type == "mid" && (f.kind == "cut" || f.kind.startsWith("track_past_end"))) {
            EXPECT_EQ(CheckMidiFile(f.path), MidiVerdict::Damaged) << f.kind.toStdString();
        }
    }
}

// A file named in GBK on a Linux disk: its name is no UTF-8, and the
// engine and the MIDI check both open it by the name's own bytes.
TEST(MidiCheck, AFileNamedInBytesThatAreNoUtf8IsOpenedAndCheckedByThem) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto put = [&](const QByteArray& name, const QByteArray& data) {
        const QByteArray bytes = QFile::encodeName(dir.path()) + "/" + name;
        QFile file;
        const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        EXPECT_TRUE(fd >= 0 && file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
        EXPECT_EQ(file.write(data), data.size());
        return platform::FileNameFromBytes(bytes);
    };
    QFile clip(FixturePath("clip.mp4"));
    ASSERT_TRUE(clip.open(QIODevice::ReadOnly));
    const QString video = put("\xd6\xd0\xce\xc4.mp4", clip.readAll());  // "中文" in GBK
    const QString damaged = put("\xd6\xd0\xce\xc4.mid", Header() + Bytes("MTrk\xff\xff\xff\xff", 8) + kNote);

    auto graph = platform::CreateGstFilgraph();
    const PlayerOpen open = OpenAsThePlayer(*graph, video);
    EXPECT_EQ(open.opened, HResult::Ok);
    EXPECT_TRUE(open.hasLength);

    EXPECT_EQ(CheckMidiFile(damaged), MidiVerdict::Damaged);
    auto midi = platform::CreateGstFilgraph();
    EXPECT_EQ(OpenAsThePlayer(*midi, damaged).opened, HResult::CannotRender);
}

// --- every damaged kind of every built-in type --------------------------------

class DamagedFiles : public testing::TestWithParam<DamagedSource> {};

// Opened as the player opens a file, with the desktop's own sound output
// (where the waits were seen): each damaged file plays what it can or fails
// on what the engine finds in it; no step waits out the engine's bound, and
// a damaged MIDI file never reaches the parser.
TEST_P(DamagedFiles, OpenOnWhatTheEngineFindsAndNeverOnTheTimeOut) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<DamagedFile> made = MakeDamagedMedia(FixtureDir(), dir.path());
    ASSERT_FALSE(made.empty());
    platform::gst::SetAudioSinkMaker([] { return gst_element_factory_make("autoaudiosink", nullptr); });
    int tried = 0;
    for (const DamagedFile& f : made) {
        if (f.type != QLatin1String(GetParam().type)) continue;
        ++tried;
        SCOPED_TRACE(f.kind.toStdString());
        auto graph = platform::CreateGstFilgraph();
        const PlayerOpen open = OpenAsThePlayer(*graph, f.path);
        if (CheckMidiFile(f.path) == MidiVerdict::Damaged) {
            EXPECT_EQ(open.opened, HResult::CannotRender);
        }
        for (std::size_t i = 0; i < open.steps.size(); ++i)
            EXPECT_NE(open.steps[i], HResult::Timeout) << "step " << i;
    }
    platform::gst::SetAudioSinkMaker({});
    EXPECT_GE(tried, 3);
}

INSTANTIATE_TEST_SUITE_P(EveryType, DamagedFiles, testing::ValuesIn(DamagedSources()),
                         [](const auto& info) { return std::string(info.param.type); });

TEST(MediaDamage, TheFallBackDoesNotOpenAFileThatFailedAgain) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("notes.mp4");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    auto graph = platform::CreateGstFilgraph();
    const auto source = graph->AddSourceFilter(path);
    ASSERT_FALSE(source.ok());
    // Gone now: a second look would find no file; the fall-back answers
    // with what the first found.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(graph->RenderFile(path), source.status());
}

// --- a plug-in that never gives its thread back --------------------------------

// A sound output whose streaming thread is held in its first sample until
// the gate opens, as a plug-in looping on its thread holds it; notes when
// the output is freed.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool open = false;
    std::atomic<bool> freed{false};
};

using GateRef = std::shared_ptr<Gate>;

void OnHandoff(GstElement*, GstBuffer*, GstPad*, gpointer data) {
    Gate& gate = **static_cast<GateRef*>(data);
    std::unique_lock lock(gate.mutex);
    gate.held = true;
    gate.changed.notify_all();
    gate.changed.wait(lock, [&] { return gate.open; });
}

GstElement* MakeGatedSink(const GateRef& gate) {
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    g_object_set(sink, "signal-handoffs", TRUE, nullptr);
    g_signal_connect_data(
        sink, "handoff", G_CALLBACK(OnHandoff), new GateRef(gate),
        [](gpointer data, GClosure*) { delete static_cast<GateRef*>(data); }, GConnectFlags(0));
    g_object_weak_ref(
        G_OBJECT(sink),
        [](gpointer data, GObject*) {
            auto* gate = static_cast<GateRef*>(data);
            (*gate)->freed = true;
            delete gate;
        },
        new GateRef(gate));
    return sink;
}

// Whether the graph is closed while its output holds, or the output is
// taken out first (as a failed open takes its source out), the call returns
// and the player goes on.
TEST(MediaStop, AGraphThatDoesNotStopIsLeftToItsThreadAndThePlayerGoesOn) {
    for (const bool takenOut : {false, true}) {
        SCOPED_TRACE(takenOut ? "taken out" : "closed");
        LogCapture log("tolvanix.media");
        const GateRef gate = std::make_shared<Gate>();
        platform::gst::SetAudioSinkMaker([gate] { return MakeGatedSink(gate); });
        auto graph = platform::CreateGstFilgraph();
        const HResult built = BuildFileGraph(*graph, FixturePath("clip.wav"));
        platform::gst::SetAudioSinkMaker({});
        ASSERT_EQ(built, HResult::Ok);
        ASSERT_EQ(graph->Run(), HResult::Ok);
        ASSERT_TRUE(WaitFor([&] {
            std::lock_guard lock(gate->mutex);
            return gate->held;
        }));
        if (takenOut) {
            platform::FilterInfoPtr sound;
            for (const auto& filter : graph->FilterCollection().value_or({}))
                if (filter->Name().value_or("") == "Audio Renderer") sound = filter;
            ASSERT_TRUE(sound);
            // Given up on; the graph is of no further use.
            EXPECT_EQ(graph->RemoveFilter(sound), HResult::Fail);
            EXPECT_EQ(graph->Run(), HResult::Fail);
        }
        graph.reset();
        const QStringList lines = log.Lines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) {
            return l.contains("did not stop");
        })) << lines.join('\n').toStdString();
        EXPECT_FALSE(gate->freed.load());

        // The next file plays while the last one is still held.
        auto next = platform::CreateGstFilgraph();
        ASSERT_EQ(BuildFileGraph(*next, FixturePath("clip.mp3")), HResult::Ok);
        ASSERT_EQ(next->Run(), HResult::Ok);
        EXPECT_TRUE(WaitFor([&] { return PositionOf(*next) > 0.1; }));
        next.reset();

        // Let go, the abandoned graph stops on its own thread and is freed.
        {
            std::lock_guard lock(gate->mutex);
            gate->open = true;
        }
        gate->changed.notify_all();
        EXPECT_TRUE(WaitFor([&] { return gate->freed.load(); }));
    }
}

// --- a length the data does not hold --------------------------------------------

// The test FLV with its header claiming 15467 s (a little over 257
// minutes) and 50 bytes changed behind the header, as the generator's seed
// picks them: a time stamp or a gap far ahead of the data, or sound that
// jumps.
QString LongClaimFlv(const QDir& dir, std::uint32_t seed) {
    QByteArray flv = ReadAll(FixturePath("clip.flv"));
    const qsizetype duration = flv.indexOf("duration");
    if (duration < 0) return {};
    const qsizetype at = duration + 9;  // the name, then the number's type byte
    constexpr double kClaim = 15467.0;
    quint64 bits = 0;
    std::memcpy(&bits, &kClaim, sizeof bits);
    for (int i = 0; i < 8; ++i) flv[at + i] = static_cast<char>(bits >> (56 - 8 * i));
    QByteArray damaged = FlipBytes(flv, 50, seed);
    damaged.replace(0, at + 8, flv.left(at + 8));
    const QString path = dir.filePath(QStringLiteral("long_claim_%1.flv").arg(seed));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(damaged) != damaged.size()) return {};
    return path;
}

class LengthPastTheData : public testing::TestWithParam<std::uint32_t> {};

// The file ends where its data ends, and reads as ended: the play tick
// takes a position at the length for the end.
TEST_P(LengthPastTheData, EndsWhereTheDataEnds) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = LongClaimFlv(QDir(dir.path()), GetParam());
    ASSERT_FALSE(path.isEmpty());
    platform::gst::SetAudioSinkMaker([] { return gst_element_factory_make("autoaudiosink", nullptr); });
    auto graph = platform::CreateGstFilgraph();
    const HResult built = BuildFileGraph(*graph, path);
    platform::gst::SetAudioSinkMaker({});
    ASSERT_EQ(built, HResult::Ok);
    const auto duration = graph->Duration();
    ASSERT_TRUE(duration.ok());
    EXPECT_GT(*duration, 15000.0);
    ASSERT_EQ(graph->Run(), HResult::Ok);
    EXPECT_TRUE(WaitFor([&] { return PositionOf(*graph) >= *duration; })) << PositionOf(*graph);
}

// Seeds whose damage made the time run on past the data, each its own way:
// a gap of the picture far ahead (6), a first frame far ahead with a length
// to match (20), picture time stamps far ahead (15, 35).
INSTANTIATE_TEST_SUITE_P(Seeds, LengthPastTheData, testing::Values(6u, 15u, 20u, 35u));

}  // namespace
}  // namespace tolvanix::test
