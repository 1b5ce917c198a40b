// Damaged copies of the test media, as downloads, disks and other programs
// leave them: a file cut at a tenth of its length, one with 50 bytes
// changed at places spread over it, one whose first bytes are another
// kind's header, and for MIDI the short files whose track runs past their
// end. Made from the fixtures of tests/fixtures/make_fixtures.sh into a
// folder of the caller's; the same bytes every time. Header-only: the
// benchmarks make the same files.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tolvanix::test {

struct DamagedFile {
    QString type;  // the built-in type, as its extension in lower case
    QString kind;  // "cut", "flipped", "header" or a MIDI form
    QString path;
};

// Each built-in type the filter graph plays, with the kind whose header is
// laid over it.
struct DamagedSource {
    const char* type;
    const char* fixture;
    const char* headerFrom;
};

inline const std::vector<DamagedSource>& DamagedSources() {
    static const std::vector<DamagedSource> sources = {
        {"mid", "clip.mid", "clip.rm"},    {"mp3", "clip.mp3", "clip.wav"}, {"wav", "clip.wav", "clip.mp3"},
        {"wma", "clip.wma", "clip.mp4"},   {"asf", "clip.asf", "clip.mkv"}, {"avi", "clip.avi", "clip.flv"},
        {"dat", "clip.dat", "clip.avi"},   {"flv", "clip.flv", "clip.mpg"}, {"mkv", "clip.mkv", "clip.asf"},
        {"mp4", "clip.mp4", "clip.mid"},   {"mpg", "clip.mpg", "clip.wmv"}, {"rm", "clip.rm", "clip.dat"},
        {"rmvb", "clip.rmvb", "clip.mkv"}, {"wmv", "clip.wmv", "clip.rm"},
    };
    return sources;
}

// Changes count bytes at places a fixed generator picks (the same places
// for the same size), each to another value.
inline QByteArray FlipBytes(QByteArray bytes, int count, std::uint32_t seed = 45) {
    if (bytes.isEmpty()) return bytes;
    std::uint32_t state = seed;
    for (int i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;  // the common 32-bit LCG
        const auto at = static_cast<qsizetype>((state >> 8) % static_cast<std::uint32_t>(bytes.size()));
        bytes[at] = static_cast<char>(bytes[at] ^ static_cast<char>(((state >> 4) & 0xFF) | 1));
    }
    return bytes;
}

// The first bytes of header laid over bytes, its length kept.
inline QByteArray WithHeaderOf(QByteArray bytes, const QByteArray& header) {
    constexpr qsizetype kHeaderBytes = 1024;
    const qsizetype n = std::min({kHeaderBytes, header.size(), bytes.size()});
    bytes.replace(0, n, header.left(n));
    return bytes;
}

// A Standard MIDI File header (format 0, one track, 480 ticks a quarter)
// and one track chunk that says it is longer than what follows it.
inline QByteArray MidiTrackPastEnd(const QByteArray& events) {
    QByteArray midi("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0", 14);
    midi += QByteArray("MTrk\xff\xff\xff\xff", 8);
    return midi + events;
}

inline QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes every damaged file into outDir; the files made (empty when a
// fixture is missing).
inline std::vector<DamagedFile> MakeDamagedMedia(const QString& fixtureDir, const QString& outDir) {
    std::vector<DamagedFile> made;
    QDir().mkpath(outDir);
    const auto put = [&](const QString& type, const QString& kind, const QByteArray& bytes) {
        const QString path = outDir + "/" + kind + "." + type;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            return false;
        made.push_back({type, kind, path});
        return true;
    };
    for (const DamagedSource& source : DamagedSources()) {
        const QByteArray whole = ReadAll(fixtureDir + "/" + source.fixture);
        const QByteArray header = ReadAll(fixtureDir + "/" + source.headerFrom);
        if (whole.isEmpty() || header.isEmpty()) return {};
        const QString type = QString::fromLatin1(source.type);
        if (!put(type, "cut", whole.left(whole.size() / 10)) || !put(type, "flipped", FlipBytes(whole, 50)) ||
            !put(type, "header", WithHeaderOf(whole, header)))
            return {};
    }
    // 22 bytes: a track with no events at all; 26: one tempo event cut off.
    if (!put("mid", "track_past_end_22", MidiTrackPastEnd({})) ||
        !put("mid", "track_past_end_26", MidiTrackPastEnd(QByteArray("\x00\xff\x51\x03", 4))))
        return {};
    return made;
}

}  // namespace tolvanix::test
