#include "platform/flash/swf_sound_speex.h"

#include <cstring>
#include <optional>

namespace tolvanix::platform::swf {

namespace {

// Bits of a narrowband frame by its mode (0 to 8), the wideband bit and the
// mode itself included; mode 0 carries nothing else.
constexpr std::size_t kNarrowBits[9] = {5, 43, 119, 160, 220, 300, 364, 492, 79};
// Bits of the high band that follows it, by its mode (0 to 4), with the
// band's flag and mode.
constexpr std::size_t kHighBits[5] = {4, 36, 112, 192, 352};
// Bits an in-band request carries after its 4-bit code, by the code.
constexpr std::size_t kInBandBits[16] = {1, 1, 4, 4, 4, 4, 4, 4, 8, 8, 16, 16, 32, 32, 64, 64};
constexpr unsigned kTerminator = 15, kInBand = 14, kUserInBand = 13, kLastMode = 8;
// Frames a packet holds in the layouts tried (0: one run of bits).
constexpr std::size_t kLayouts[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

class Bits {
  public:
    explicit Bits(QByteArrayView data)
        : data_(reinterpret_cast<const std::uint8_t*>(data.data())), total_(std::size_t(data.size()) * 8) {}
    std::size_t Total() const { return total_; }
    // The n (at most 32) bits at pos; the caller checks they are there.
    std::uint32_t At(std::size_t pos, int n) const {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++pos) v = (v << 1) | ((data_[pos >> 3] >> (7 - (pos & 7))) & 1u);
        return v;
    }

  private:
    const std::uint8_t* data_;
    std::size_t total_;
};

enum class Step { Frame, Terminator, End, Damaged };

struct Parsed {
    Step step = Step::End;
    std::size_t next = 0;  // after the frame or the terminator
};

// One frame (with the in-band requests before it) from pos.
Parsed ParseFrame(const Bits& b, std::size_t pos) {
    const std::size_t total = b.Total();
    std::size_t p = pos;
    for (;;) {
        // Fewer bits than a mode takes: what is left pads the last byte.
        if (total - p < 5) return {Step::End, total};
        // A high band must follow its narrowband frame.
        if (b.At(p, 1) != 0) return {Step::Damaged, p};
        const unsigned mode = b.At(p + 1, 4);
        p += 5;
        if (mode == kTerminator) return {Step::Terminator, p};
        if (mode == kInBand || mode == kUserInBand) {
            if (total - p < 4) return {Step::Damaged, p};
            const unsigned code = b.At(p, 4);
            p += 4;
            const std::size_t skip = mode == kInBand ? kInBandBits[code] : 5 + 8 * std::size_t{code};
            if (total - p < skip) return {Step::Damaged, p};
            p += skip;
            continue;
        }
        if (mode > kLastMode) return {Step::Damaged, p};
        const std::size_t body = kNarrowBits[mode] - 5;
        if (total - p < body) return {Step::Damaged, p};
        p += body;
        if (p < total && b.At(p, 1) == 1) {
            if (total - p < 4) return {Step::Damaged, p};
            const unsigned high = b.At(p + 1, 3);
            if (high >= std::size(kHighBits) || total - p < kHighBits[high]) return {Step::Damaged, p};
            p += kHighBits[high];
        }
        return {Step::Frame, p};
    }
}

std::size_t NextByte(std::size_t pos) {
    return (pos + 7) / 8 * 8;
}

// The bits from pos to the end of its byte are a 0 and then 1s only.
bool LooksLikePadding(const Bits& b, std::size_t pos) {
    const std::size_t end = NextByte(pos);
    if (end == pos || end >= b.Total()) return false;
    const int n = static_cast<int>(end - pos);
    return b.At(pos, n) == (1u << (n - 1)) - 1;
}

// The frames of one layout: packets of packetFrames frames (0: one run of
// bits), each padded to its byte when its last bits look so; an end marker
// closes a packet in every layout.
template <typename Visit>
std::size_t WalkLayout(const Bits& b, std::size_t packetFrames, std::size_t maxFrames, Visit visit) {
    std::size_t pos = 0, frames = 0, inPacket = 0;
    while (frames < maxFrames) {
        const Parsed parsed = ParseFrame(b, pos);
        if (parsed.step == Step::End || parsed.step == Step::Damaged) break;
        if (parsed.step == Step::Terminator) {
            pos = NextByte(parsed.next);
            inPacket = 0;
            continue;
        }
        visit(SpeexFrame{pos, parsed.next - pos});
        ++frames;
        pos = parsed.next;
        if (packetFrames != 0 && ++inPacket == packetFrames) {
            inPacket = 0;
            if (LooksLikePadding(b, pos)) pos = NextByte(pos);
        }
    }
    return frames;
}

// Encoders put a fixed number of frames into each packet. Too short for an
// end marker, a packet's padding reads as the start of a frame, and the
// start of a frame as padding: the layout under which most frames read
// whole is the data's.
template <typename Visit>
void Walk(QByteArrayView data, std::size_t maxFrames, Visit visit) {
    const Bits b(data);
    std::size_t best = 0, bestFrames = 0;
    for (const std::size_t layout : kLayouts) {
        const std::size_t frames = WalkLayout(b, layout, SIZE_MAX, [](const SpeexFrame&) {});
        if (frames > bestFrames) best = layout, bestFrames = frames;
    }
    WalkLayout(b, best, maxFrames, visit);
}

void Put32(QByteArray& out, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.append(static_cast<char>((u >> (8 * i)) & 0xFF));
}

}  // namespace

std::vector<SpeexFrame> SpeexFrames(QByteArrayView data, std::size_t maxFrames) {
    std::vector<SpeexFrame> frames;
    Walk(data, maxFrames, [&](const SpeexFrame& f) { frames.push_back(f); });
    return frames;
}

std::size_t SpeexFrameCount(QByteArrayView data) {
    std::size_t n = 0;
    Walk(data, SIZE_MAX, [&](const SpeexFrame&) { ++n; });
    return n;
}

QByteArray SpeexPacket(QByteArrayView data, const SpeexFrame& frame) {
    const Bits b(data);
    QByteArray out(static_cast<qsizetype>((frame.bits + 7) / 8), '\0');
    auto* bytes = reinterpret_cast<std::uint8_t*>(out.data());
    std::size_t i = 0;
    for (; i + 8 <= frame.bits; i += 8) bytes[i / 8] = static_cast<std::uint8_t>(b.At(frame.bit + i, 8));
    if (i < frame.bits) {
        const int n = static_cast<int>(frame.bits - i);
        // The frame's last bits, a 0, then 1s to the end of the byte.
        const std::uint32_t tail = (b.At(frame.bit + i, n) << (8 - n)) | ((1u << (7 - n)) - 1);
        bytes[i / 8] = static_cast<std::uint8_t>(tail);
    }
    return out;
}

QByteArray SpeexHeaderPacket() {
    QByteArray h("Speex   ", 8);
    char version[20] = {};
    std::strcpy(version, "1.2");
    h.append(version, sizeof version);
    Put32(h, 1);                                     // header version
    Put32(h, 80);                                    // header size
    Put32(h, kSpeexRate);                            // rate
    Put32(h, 1);                                     // mode: wideband
    Put32(h, 4);                                     // mode bitstream version
    Put32(h, 1);                                     // channels
    Put32(h, -1);                                    // bit rate: not known
    Put32(h, static_cast<int>(kSpeexFrameSamples));  // frame size
    Put32(h, 0);                                     // variable bit rate
    Put32(h, 1);                                     // frames a packet
    Put32(h, 0);                                     // extra headers
    Put32(h, 0);
    Put32(h, 0);
    return h;
}

QByteArray SpeexCommentPacket() {
    QByteArray c;
    Put32(c, 0);  // vendor string length
    Put32(c, 0);  // comments
    return c;
}

}  // namespace tolvanix::platform::swf
