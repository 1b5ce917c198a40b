/*
 * Writes sound and video tag payloads field by field through BitWriter, and makes the sample data
 * they carry. Tone makes sine samples, Pcm and Adpcm encode them, and the tag builders lay out the
 * fields in file order. ADPCM keeps one Encoder per channel: its prediction is reset at each
 * packet header, while its step index carries across packets. FlvAudioPackets pulls audio packets
 * out of an FLV file so that encoder-made sound can go into these tags.
 */
#include "support/swf_sound_writer.h"

#include <algorithm>
#include <cmath>

namespace tolvanix::test::swf {

namespace {

int RateCode(int rate) {
    // Every rate not listed, 44100 and 8000 alike, gets 3.
    switch (rate) {
        case 5512:
            return 0;
        case 11025:
            return 1;
        case 22050:
            return 2;
        default:
            return 3;
    }
}

// Four bits: a 2-bit rate code, 1 bit for 16-bit samples and 1 bit for stereo.
void Shape(BitWriter& w, const SoundFormat& format) {
    w.UB(RateCode(format.rate), 2);
    w.UB(format.sixteenBit ? 1 : 0, 1);
    w.UB(format.stereo ? 1 : 0, 1);
}

// The IMA step table, which ADPCM of the file format uses.
const int kSteps[89] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Row bits-2 serves codes of `bits` bits. It has 2^(bits-1) entries, one for each value of the
// magnitude bits, so small magnitudes shrink the step index and large ones grow it.
const std::vector<std::vector<int>> kIndexShift = {
    {-1, 2},
    {-1, -1, 2, 4},
    {-1, -1, -1, -1, 2, 4, 6, 8},
    {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16}};

struct Encoder {
    int predicted = 0;
    int index = 0;

    // The code that brings the prediction nearest the sample, and the
    // prediction a decoder then makes.
    std::uint32_t Encode(int sample, int bits) {
        // Worked example: with 4 bits, index 0 (step 7), predicted 0 and sample 20, the loop sets
        // all three magnitude bits, giving code 7 and change 11. The prediction becomes 11 and the
        // index becomes 0 + 8 = 8.
        const std::uint32_t sign = 1u << (bits - 1);
        int step = kSteps[index];
        int diff = sample - predicted;
        std::uint32_t code = 0;
        if (diff < 0) {
            code = sign;
            diff = -diff;
        }
        // Starts the change at the step shifted right by bits-1, to stand for the part below the
        // lowest magnitude bit.
        int change = step >> (bits - 1);
        for (std::uint32_t mask = sign >> 1; mask; mask >>= 1) {
            if (diff >= step) {
                code |= mask;
                diff -= step;
                change += step;
            }
            step >>= 1;
        }
        predicted = std::clamp(code & sign ? predicted - change : predicted + change, -32768, 32767);
        // The index stays within the 89 entries of kSteps.
        index = std::clamp(index + kIndexShift[bits - 2][code & (sign - 1)], 0, 88);
        return code;
    }
};

}  // namespace

QByteArray SoundStreamHead2(const SoundFormat& format, int samplesPerBlock) {
    BitWriter w;
    // Four zero bits come first. The playback and stream formats are then written alike, from the
    // same format.
    w.UB(0, 4);
    Shape(w, format);  // playback
    w.UB(static_cast<std::uint32_t>(format.code), 4);
    Shape(w, format);
    w.U16(static_cast<std::uint16_t>(samplesPerBlock));
    // For MP3 only, the header has an extra 16-bit field, written as zero.
    if (format.code == SoundCode::Mp3) w.U16(0);
    return w.Data();
}

std::vector<std::int16_t> Tone(double frequency, int rate, int frames, bool stereo, double amplitude,
                               std::optional<double> rightFrequency) {
    std::vector<std::int16_t> out;
    out.reserve(static_cast<std::size_t>(frames) * (stereo ? 2 : 1));
    for (int i = 0; i < frames; ++i) {
        // frames counts samples per channel, and t is the time in seconds of sample i.
        const double t = static_cast<double>(i) / rate;
        out.push_back(
            static_cast<std::int16_t>(std::lround(32767 * amplitude * std::sin(2 * M_PI * frequency * t))));
        if (stereo) {
            const double f = rightFrequency.value_or(frequency);
            out.push_back(
                static_cast<std::int16_t>(std::lround(32767 * amplitude * std::sin(2 * M_PI * f * t))));
        }
    }
    return out;
}

QByteArray Pcm(const std::vector<std::int16_t>& samples, const SoundFormat& format) {
    QByteArray out;
    for (std::int16_t s : samples) {
        if (format.sixteenBit) {
            out.append(static_cast<char>(s & 0xFF));
            out.append(static_cast<char>((s >> 8) & 0xFF));
        } else {
            // 8-bit samples keep the high byte offset by 128: -32768 becomes 0, 0 becomes 128 and
            // 32767 becomes 255.
            out.append(static_cast<char>((s >> 8) + 128));
        }
    }
    return out;
}

QByteArray Adpcm(const std::vector<std::int16_t>& samples, bool stereo, int codeBits) {
    const int channels = stereo ? 2 : 1;
    // In stereo, an odd last sample is dropped by this division.
    const std::size_t frames = samples.size() / channels;
    BitWriter w;
    w.UB(static_cast<std::uint32_t>(codeBits - 2), 2);
    Encoder enc[2];
    for (std::size_t f = 0; f < frames; ++f) {
        // Every 4096 frames a new packet starts. That frame is stored raw in the packet header and
        // is not coded.
        if (f % 4096 == 0) {
            // A packet starts with the sample itself and the step index.
            for (int c = 0; c < channels; ++c) {
                enc[c].predicted = samples[f * channels + c];
                w.SB(enc[c].predicted, 16);
                // The step index is not reset here, so each packet header carries the index left
                // by the previous packet.
                w.UB(static_cast<std::uint32_t>(enc[c].index), 6);
            }
            continue;
        }
        for (int c = 0; c < channels; ++c) w.UB(enc[c].Encode(samples[f * channels + c], codeBits), codeBits);
    }
    return w.Data();
}

QByteArray DefineSound(std::uint16_t id, const SoundFormat& format, std::uint32_t sampleCount,
                       const QByteArray& data) {
    BitWriter w;
    w.U16(id);
    w.UB(static_cast<std::uint32_t>(format.code), 4);
    Shape(w, format);
    w.U32(sampleCount);
    w.Bytes(data);
    return w.Data();
}

QByteArray StartSound(std::uint16_t id, const StartInfo& info) {
    BitWriter w;
    w.U16(id);
    w.UB(0, 2);
    // The flags come in this order, but the optional fields follow below in the reverse order: in
    // point, out point, loops, envelope.
    w.UB(info.syncStop, 1);
    w.UB(info.noMultiple, 1);
    w.UB(!info.envelope.empty(), 1);
    w.UB(info.loops.has_value(), 1);
    w.UB(info.outPoint.has_value(), 1);
    w.UB(info.inPoint.has_value(), 1);
    if (info.inPoint) w.U32(*info.inPoint);
    if (info.outPoint) w.U32(*info.outPoint);
    if (info.loops) w.U16(*info.loops);
    if (!info.envelope.empty()) {
        // The point count is a single byte.
        w.U8(static_cast<std::uint8_t>(info.envelope.size()));
        for (const auto& p : info.envelope) {
            w.U32(p.position44);
            w.U16(p.left);
            w.U16(p.right);
        }
    }
    return w.Data();
}

QByteArray DefineVideoStream(std::uint16_t id, int frames, int width, int height, int codec) {
    BitWriter w;
    w.U16(id);
    w.U16(static_cast<std::uint16_t>(frames));
    w.U16(static_cast<std::uint16_t>(width));
    w.U16(static_cast<std::uint16_t>(height));
    w.U8(0);  // no deblocking, no smoothing
    w.U8(static_cast<std::uint8_t>(codec));
    return w.Data();
}

QByteArray VideoFrame(std::uint16_t id, int frameNum, const QByteArray& data) {
    BitWriter w;
    w.U16(id);
    w.U16(static_cast<std::uint16_t>(frameNum));
    w.Bytes(data);
    return w.Data();
}

std::vector<QByteArray> FlvAudioPackets(const QByteArray& flv) {
    const auto byte = [&](qsizetype i) {
        // Reads an unsigned byte, so values at or above 128 do not sign-extend into the size
        // fields.
        return static_cast<std::uint32_t>(static_cast<std::uint8_t>(flv[i]));
    };
    std::vector<QByteArray> packets;
    // The file header (9 bytes) and the first tag's back pointer; then tags
    // of an 11-byte header, their data and a 4-byte back pointer.
    for (qsizetype at = 13; at + 11 <= flv.size();) {
        const std::uint32_t type = byte(at);
        // The data size is a 24-bit big-endian field after the tag type.
        const qsizetype size = (byte(at + 1) << 16) | (byte(at + 2) << 8) | byte(at + 3);
        // A tag that runs past the end of the file ends the scan, so a truncated file yields only
        // its whole tags.
        if (at + 11 + size > flv.size()) break;
        // Type 8 is an audio tag. Its first data byte, which describes the audio format, is
        // dropped, and tags with no bytes after it are skipped.
        if (type == 8 && size > 1) packets.push_back(flv.mid(at + 12, size - 1));
        at += 11 + size + 4;
    }
    return packets;
}

}  // namespace tolvanix::test::swf
