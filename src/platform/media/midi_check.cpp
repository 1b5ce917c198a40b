#include "platform/media/midi_check.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <optional>

#include "platform/files/file_names.h"

namespace tolvanix::platform::gst {

namespace {

using Bytes = QByteArrayView;

std::uint32_t Be32(Bytes b, qsizetype at) {
    return std::uint32_t(std::uint8_t(b[at])) << 24 | std::uint32_t(std::uint8_t(b[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 8 | std::uint32_t(std::uint8_t(b[at + 3]));
}

std::uint32_t Le32(Bytes b, qsizetype at) {
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

unsigned Be16(Bytes b, qsizetype at) {
    return unsigned(std::uint8_t(b[at])) << 8 | unsigned(std::uint8_t(b[at + 1]));
}

// A variable-length number of at most four bytes, every one of them inside
// the track (the parser reads four whatever is left); its value and the
// bytes it took.
std::optional<std::pair<std::uint32_t, qsizetype>> VarLen(Bytes track, qsizetype at) {
    std::uint32_t value = 0;
    for (qsizetype i = 0; i < 4; ++i) {
        if (at + i >= track.size()) return std::nullopt;
        const auto byte = std::uint8_t(track[at + i]);
        value = value << 7 | (byte & 0x7F);
        if ((byte & 0x80) == 0) return std::make_pair(value, i + 1);
    }
    return std::nullopt;
}

// One track as the parser walks it: a delta time, then an event, until the
// track's end falls where a delta time would start. The parser loops for
// ever on an event it cannot take, so every one must be whole.
bool TrackIntact(Bytes track) {
    qsizetype at = 0;
    // A data byte before any status is taken as a meta event's.
    std::uint8_t running = 0xFF;
    for (;;) {
        if (at >= track.size()) return true;
        const auto delta = VarLen(track, at);
        // Four bytes that never end the number end the track for the parser.
        if (!delta) return at + 4 <= track.size();
        at += delta->second;
        if (at >= track.size()) return false;  // an event must follow
        const auto status = std::uint8_t(track[at]);
        const bool own = (status & 0x80) != 0;
        const std::uint8_t event = own ? status : running;
        if ((event & 0x80) == 0) return false;
        qsizetype data = 0;
        switch (event & 0xF0) {
            case 0xF0: {
                // Meta events and system exclusive messages: the parser
                // steps over one byte, whether it is a status or not.
                const bool meta = event == 0xFF;
                if (!meta && event != 0xF0 && event != 0xF7) return false;
                qsizetype p = at + 1;
                std::uint8_t type = 0;
                if (meta) {
                    if (p >= track.size()) return false;
                    type = std::uint8_t(track[p++]);
                }
                const auto length = VarLen(track, p);
                if (!length) return false;
                p += length->second;
                if (qint64(length->first) > track.size() - p) return false;
                // A tempo is read as three bytes whatever its length says.
                if (meta && type == 0x51 && length->first < 3) return false;
                at = p + qsizetype(length->first);
                break;
            }
            case 0xC0:
            case 0xD0:
                data = 1;
                break;
            case 0x80:
            case 0x90:
            case 0xA0:
            case 0xB0:
            case 0xE0:
                data = 2;
                break;
            default:
                return false;
        }
        if (data > 0) {
            // After a running status the parser passes one byte more on.
            if (at + data + 1 > track.size()) return false;
            at += own ? data + 1 : data;
        }
        if (event < 0xF8) running = event;
    }
}

// A Standard MIDI File: the header chunk first, then chunks that each lie
// within the bytes, the parser's tracks intact.
MidiVerdict SmfVerdict(Bytes smf) {
    if (smf.size() < 14 || !smf.startsWith("MThd")) return MidiVerdict::Damaged;
    const std::uint32_t headerLength = Be32(smf, 4);
    if (headerLength < 6 || qint64(headerLength) > smf.size() - 8) return MidiVerdict::Damaged;
    const unsigned format = Be16(smf, 8);
    const unsigned tracks = Be16(smf, 10);
    const unsigned division = Be16(smf, 12);
    // Format 2 and time codes are not played; a division of 0 has no time.
    if (format > 1 || tracks == 0 || (format == 0 && tracks != 1) || (division & 0x8000) != 0 ||
        division == 0)
        return MidiVerdict::Damaged;
    qsizetype at = 8 + qsizetype(headerLength);
    unsigned parsed = 0;
    while (at < smf.size()) {
        if (smf.size() - at < 8) return MidiVerdict::Damaged;
        const std::uint32_t length = Be32(smf, at + 4);
        if (qint64(length) > smf.size() - at - 8) return MidiVerdict::Damaged;
        const Bytes chunk = smf.sliced(at, 4);
        const Bytes body = smf.sliced(at + 8, qsizetype(length));
        if (chunk == "MThd") return MidiVerdict::Damaged;
        // Tracks beyond the header's count are not read.
        if (chunk == "MTrk" && parsed < tracks) {
            if (!TrackIntact(body)) return MidiVerdict::Damaged;
            ++parsed;
        }
        at += 8 + qsizetype(length);
    }
    return parsed > 0 ? MidiVerdict::Intact : MidiVerdict::Damaged;
}

// A RIFF RMID file, walked to its "data" chunk as the parser does (which
// counts the chunks against the RIFF length alone).
MidiVerdict RmidVerdict(Bytes riff) {
    if (riff.size() < 12) return MidiVerdict::Damaged;
    std::uint32_t left = Le32(riff, 4);
    if (qint64(left) > riff.size()) return MidiVerdict::Damaged;
    qsizetype at = 12;
    for (;;) {
        if (left < 8 || riff.size() - at < 8) return MidiVerdict::Damaged;
        const std::uint32_t length = Le32(riff, at + 4);
        left -= 8;
        if (left < length || qint64(length) > riff.size() - at - 8) return MidiVerdict::Damaged;
        left -= length;
        if (riff.sliced(at, 4) == "data") return SmfVerdict(riff.sliced(at + 8, qsizetype(length)));
        at += 8 + qsizetype(length);
    }
}

}  // namespace

MidiVerdict CheckMidi(QByteArrayView bytes) {
    if (bytes.startsWith("MThd")) return SmfVerdict(bytes);
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.sliced(8, 4) == "RMID")
        return RmidVerdict(bytes);
    return MidiVerdict::NotMidi;
}

MidiVerdict CheckMidiFile(const QString& path) {
    // By the name's own bytes, as the engine opens it; never waiting on a FIFO.
    const int fd = ::open(FileNameBytes(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return MidiVerdict::NotMidi;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return MidiVerdict::NotMidi;
    }
    const QByteArray head = file.peek(12);
    if (CheckMidi(head) == MidiVerdict::NotMidi) return MidiVerdict::NotMidi;
    if (file.size() > kMaxMidiBytes) return MidiVerdict::Damaged;
    const QByteArray whole = file.read(kMaxMidiBytes + 1);
    if (whole.size() > kMaxMidiBytes) return MidiVerdict::Damaged;
    return CheckMidi(whole);
}

}  // namespace tolvanix::platform::gst
