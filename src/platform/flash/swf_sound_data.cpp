/*
 * Reads sample counts and samples of a movie's sound straight from tag bytes. ADPCM is walked bit
 * by bit through Bits, with one AdpcmChannel per channel stepping its predicted sample and step
 * index per code. AdpcmFrames instead counts samples from the bit length alone. PCM, Nellymoser,
 * Speex and MP3 counts come from sizes or header fields, and StreamBlockFrames picks among them by
 * the stream head's format.
 */
#include "platform/flash/swf_sound_data.h"

#include <algorithm>

#include "platform/flash/swf_sound_speex.h"

namespace tolvanix::platform::swf {

namespace {

// One sample per channel comes from the packet header, and the rest come from codes.
constexpr std::size_t kAdpcmPacketFrames = 4096;
constexpr int kAdpcmHeaderBits = 16 + 6;  // initial sample, initial index

// The index selects a step size here and is always kept within 0..88.
constexpr int kStepSizes[89] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Index changes for the code's magnitude bits, by code size (2 to 5 bits).
constexpr int kIndex2[] = {-1, 2};
constexpr int kIndex3[] = {-1, -1, 2, 4};
constexpr int kIndex4[] = {-1, -1, -1, -1, 2, 4, 6, 8};
constexpr int kIndex5[] = {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16};
// Chosen by code size minus 2; each table is indexed by the code without its sign bit.
constexpr const int* kIndexTables[] = {kIndex2, kIndex3, kIndex4, kIndex5};

// Bits from the most significant one of each byte on.
class Bits {
  public:
    explicit Bits(QByteArrayView data)
        : data_(reinterpret_cast<const std::uint8_t*>(data.data())), total_(std::size_t(data.size()) * 8) {}
    std::size_t Left() const { return total_ - pos_; }
    // The caller checks Left() first.
    std::uint32_t Read(int bits) {
        std::uint32_t v = 0;
        for (int i = 0; i < bits; ++i) {
            v = (v << 1) | ((data_[pos_ >> 3] >> (7 - (pos_ & 7))) & 1u);
            ++pos_;
        }
        return v;
    }

  private:
    const std::uint8_t* data_;
    std::size_t total_;
    std::size_t pos_ = 0;
};

struct AdpcmChannel {
    int sample = 0;
    int index = 0;

    std::int16_t Step(std::uint32_t code, int bits, const int* indexTable) {
        const std::uint32_t sign = 1u << (bits - 1);
        int step = kStepSizes[index];
        // diff starts at step shifted right by bits-1. Each set magnitude bit, highest first, adds
        // step, and step halves per bit: 4-bit code 0b0101 with step 16 gives 2 + 16 + 4 = 22.
        int diff = step >> (bits - 1);
        for (std::uint32_t mask = sign >> 1; mask != 0; mask >>= 1) {
            if (code & mask) diff += step;
            step >>= 1;
        }
        // Clamping to the 16-bit range makes an overshooting code saturate instead of wrapping.
        sample = std::clamp(code & sign ? sample - diff : sample + diff, -32768, 32767);
        // Example, 4-bit codes: magnitudes 0..3 lower the index by one, and 4..7 raise it by 2, 4,
        // 6 or 8.
        index = std::clamp(index + indexTable[code & (sign - 1)], 0, 88);
        return static_cast<std::int16_t>(sample);
    }
};

std::size_t WalkAdpcm(QByteArrayView data, bool stereo, std::size_t maxFrames,
                      std::vector<std::int16_t>& out) {
    Bits bits(data);
    if (bits.Left() < 2) return 0;
    const int codeBits = static_cast<int>(bits.Read(2)) + 2;
    const int* indexTable = kIndexTables[codeBits - 2];
    const int channels = stereo ? 2 : 1;
    AdpcmChannel state[2];
    std::size_t frames = 0;
    // A new packet starts only when its whole header, 22 bits per channel, is still left.
    while (frames < maxFrames && bits.Left() >= std::size_t(kAdpcmHeaderBits * channels)) {
        for (int c = 0; c < channels; ++c) {
            // Each packet resets every channel's sample and index and outputs that sample itself,
            // so the header counts as one frame.
            state[c].sample = static_cast<std::int16_t>(bits.Read(16));
            state[c].index = static_cast<int>(bits.Read(6));
            out.push_back(static_cast<std::int16_t>(state[c].sample));
        }
        ++frames;
        // A packet has at most 4095 codes per channel and no more than the frames still allowed.
        // Only whole groups of codes for all channels count, so a cut-off code is dropped.
        const std::size_t codes = std::min(
            {kAdpcmPacketFrames - 1, maxFrames - frames, bits.Left() / std::size_t(codeBits * channels)});
        for (std::size_t i = 0; i < codes; ++i) {
            for (int c = 0; c < channels; ++c)
                out.push_back(state[c].Step(bits.Read(codeBits), codeBits, indexTable));
        }
        frames += codes;
    }
    return frames;
}

}  // namespace

std::size_t AdpcmFrames(QByteArrayView data, bool stereo, std::size_t near) {
    const std::size_t totalBits = std::size_t(data.size()) * 8;
    if (totalBits < 2) return 0;
    Bits bits(data);
    const int codeBits = static_cast<int>(bits.Read(2)) + 2;
    const int channels = stereo ? 2 : 1;
    const std::size_t header = std::size_t(kAdpcmHeaderBits * channels);
    const std::size_t perFrame = std::size_t(codeBits * channels);
    const std::size_t packetBits = header + (kAdpcmPacketFrames - 1) * perFrame;
    const std::size_t available = totalBits - 2;
    // Example, mono 4-bit: a packet takes 22 + 4095*4 = 16402 bits. 20000 bits after the size
    // field hold one packet (4096 frames) and 3598 bits, giving 1 + (3598-22)/4 = 895 more, so
    // 4991 frames. This matches what WalkAdpcm decodes with no frame limit.
    std::size_t frames = (available / packetBits) * kAdpcmPacketFrames;
    const std::size_t left = available % packetBits;
    if (left >= header) frames += 1 + (left - header) / perFrame;
    if (near == 0) return frames;
    // The bits n frames take; fewer frames fit too while their end lies in
    // the last byte.
    const auto bitsOf = [&](std::size_t n) {
        const std::size_t packets = (n + kAdpcmPacketFrames - 1) / kAdpcmPacketFrames;
        return packets * header + (n - packets) * perFrame;
    };
    std::size_t best = frames;
    // Walks down from the full count while a count's bits still end within the last 8 available
    // bits. The count closest to near wins, and a tie keeps the larger one.
    for (std::size_t n = frames; n > 0 && bitsOf(n) + 8 > available; --n) {
        const auto distance = [near](std::size_t k) { return k > near ? k - near : near - k; };
        if (distance(n) < distance(best)) best = n;
    }
    return best;
}

std::size_t DecodeAdpcm(QByteArrayView data, bool stereo, std::size_t maxFrames,
                        std::vector<std::int16_t>& out) {
    return WalkAdpcm(data, stereo, maxFrames, out);
}

std::size_t PcmFrames(QByteArrayView data, const SoundShape& shape) {
    // One byte per frame for 8-bit mono, up to four for 16-bit stereo; a trailing partial frame is
    // dropped.
    const std::size_t bytesPerFrame = std::size_t(shape.sixteenBit ? 2 : 1) * (shape.stereo ? 2 : 1);
    return std::size_t(data.size()) / bytesPerFrame;
}

std::size_t DecodePcm(QByteArrayView data, const SoundShape& shape, std::size_t maxFrames,
                      std::vector<std::int16_t>& out) {
    const std::size_t frames = std::min(PcmFrames(data, shape), maxFrames);
    const std::size_t samples = frames * (shape.stereo ? 2 : 1);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
    out.reserve(out.size() + samples);
    for (std::size_t i = 0; i < samples; ++i) {
        if (shape.sixteenBit)
            out.push_back(static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
        else
            out.push_back(static_cast<std::int16_t>((bytes[i] - 128) * 256));
    }
    return frames;
}

QByteArrayView NellymoserBlocks(QByteArrayView data) {
    // Rounds the size down to whole 64-byte blocks, so 200 bytes keep 192.
    return data.first(data.size() / qsizetype{kNellymoserBlockBytes} * qsizetype{kNellymoserBlockBytes});
}

int SoundRate(const SoundShape& shape) {
    switch (static_cast<SoundFormat>(shape.format)) {
        case SoundFormat::Nellymoser16k:
        case SoundFormat::Speex:
            return 16000;
        case SoundFormat::Nellymoser8k:
            return 8000;
        default:
            return shape.sampleRate;
    }
}

int SoundChannels(const SoundShape& shape) {
    if (IsNellymoser(shape.format) || shape.format == static_cast<std::uint8_t>(SoundFormat::Speex)) return 1;
    return shape.stereo ? 2 : 1;
}

std::size_t StreamBlockFrames(QByteArrayView block, const SoundStreamHead& head) {
    const SoundShape& shape = head.stream;
    switch (static_cast<SoundFormat>(shape.format)) {
        case SoundFormat::Mp3:
            if (block.size() < 2) return 0;
            // The block starts with a little-endian 16-bit sample count; fewer than 2 bytes count
            // as no samples.
            return std::size_t(std::uint8_t(block[0])) | std::size_t(std::uint8_t(block[1])) << 8;
        case SoundFormat::Adpcm:
            return AdpcmFrames(block, shape.stereo,
                               static_cast<std::size_t>(std::max(head.samplesPerBlock, 0)));
        case SoundFormat::PcmNative:
        case SoundFormat::PcmLittle:
            return PcmFrames(block, shape);
        case SoundFormat::Nellymoser16k:
        case SoundFormat::Nellymoser8k:
        case SoundFormat::Nellymoser:
            return std::size_t(NellymoserBlocks(block).size()) / kNellymoserBlockBytes *
                   kNellymoserBlockSamples;
        case SoundFormat::Speex:
            return SpeexFrameCount(block) * kSpeexFrameSamples;
        default:
            return 0;
    }
}

QByteArrayView StreamBlockMp3(QByteArrayView block) {
    // Skips the 4-byte count and seek fields; a block of 4 bytes or fewer yields an empty view.
    return block.size() <= 4 ? QByteArrayView() : block.sliced(4);
}

QByteArrayView EventSoundMp3(QByteArrayView data) {
    return data.size() <= 2 ? QByteArrayView() : data.sliced(2);
}

}  // namespace tolvanix::platform::swf
