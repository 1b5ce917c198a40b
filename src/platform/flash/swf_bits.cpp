/*
 * Implements the BitReader reads. Byte reads first align, then take whole bytes, and U16, U32 and
 * Float are built little-endian from U8, so its single end check covers them all. Bit fields are
 * taken most significant bit first, with bit_ tracking progress through the current byte. Any read
 * past the end sets overrun_ and yields 0, an empty text or a shorter view.
 */
#include "platform/flash/swf_bits.h"

#include <algorithm>
#include <cstring>

namespace tolvanix::platform::swf {

std::uint8_t BitReader::U8() {
    Align();
    if (pos_ >= size_) {
        overrun_ = true;
        return 0;
    }
    return data_[pos_++];
}

// Example: bytes 0x34 0x12 give lo 0x34 and hi 0x12, so 0x1234. A byte missing at the end reads as
// 0.
std::uint16_t BitReader::U16() {
    const std::uint16_t lo = U8();
    const std::uint16_t hi = U8();
    return static_cast<std::uint16_t>(lo | (hi << 8));
}

std::uint32_t BitReader::U32() {
    const std::uint32_t lo = U16();
    const std::uint32_t hi = U16();
    return lo | (hi << 16);
}

float BitReader::Float() {
    const std::uint32_t bits = U32();
    float f;
    // memcpy reuses the 32 read bits as the float's bits without breaking C++ aliasing rules.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Example: byte 0xA0 with bit_ at 0 and UB(3) reads 1, 0, 1 and gives 5, leaving bit_ at 3.
// Running out midway returns 0 and drops the bits already gathered. Above 32 bits, the early bits
// shift out.
std::uint32_t BitReader::UB(int bits) {
    std::uint32_t v = 0;
    for (int i = 0; i < bits; ++i) {
        if (pos_ >= size_) {
            overrun_ = true;
            return 0;
        }
        const int bit = (data_[pos_] >> (7 - bit_)) & 1;
        v = (v << 1) | static_cast<std::uint32_t>(bit);
        if (++bit_ == 8) {
            bit_ = 0;
            ++pos_;
        }
    }
    return v;
}

std::int32_t BitReader::SB(int bits) {
    if (bits <= 0) return 0;
    const std::uint32_t v = UB(bits);
    // Example: bits 4 and v 0b1110 (14) give sign 8, then 14 ^ 8 = 6 and 6 - 8 = -2.
    if (bits >= 32) return static_cast<std::int32_t>(v);
    const std::uint32_t sign = 1u << (bits - 1);
    // Sign extension without shifting into the sign bit.
    return static_cast<std::int32_t>(v ^ sign) - static_cast<std::int32_t>(sign);
}

QByteArray BitReader::String() {
    Align();
    if (pos_ >= size_) {
        overrun_ = true;
        return {};
    }
    const std::size_t start = pos_;
    // The terminator is searched for only within the bytes left, so a missing one cannot run past
    // the end.
    const void* end = std::memchr(data_ + start, 0, size_ - start);
    if (end == nullptr) {
        // A text without its terminator ends the reader but does not mark it overrun.
        pos_ = size_;
        return QByteArray(reinterpret_cast<const char*>(data_ + start),
                          static_cast<qsizetype>(size_ - start));
    }
    const std::size_t length = static_cast<const std::uint8_t*>(end) - (data_ + start);
    pos_ = start + length + 1;
    return QByteArray(reinterpret_cast<const char*>(data_ + start), static_cast<qsizetype>(length));
}

QByteArrayView BitReader::Bytes(std::size_t n) {
    Align();
    const std::size_t take = std::min(n, Remaining());
    if (take < n) overrun_ = true;
    if (take == 0) return {};
    // The view points into the reader's bytes, so it is valid only while they live.
    const QByteArrayView view(reinterpret_cast<const char*>(data_ + pos_), static_cast<qsizetype>(take));
    pos_ += take;
    return view;
}

QByteArrayView BitReader::Rest() {
    return Bytes(Remaining());
}

void BitReader::Skip(std::size_t n) {
    Align();
    // Skipping too far marks overrun and parks the reader at the end.
    if (n > Remaining()) {
        overrun_ = true;
        pos_ = size_;
        return;
    }
    pos_ += n;
}

}  // namespace tolvanix::platform::swf
