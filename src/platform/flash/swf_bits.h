// Reading the bytes and bit fields of an SWF tag. A read past the end of
// the bytes gives 0 (and an empty text) and marks the reader overrun, so a
// damaged tag can never make a parser touch memory outside it; parsers look
// at Overrun() where a value would steer what comes next.
//
// Values are little-endian; bit fields are read from the most significant
// bit of each byte, and a byte-sized read first moves to the next whole
// byte, as the file format lays them out.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

namespace tolvanix::platform::swf {

// The part of v from pos, at most n bytes (all when n < 0), clamped to v.
inline QByteArrayView Mid(QByteArrayView v, qsizetype pos, qsizetype n = -1) {
    if (pos < 0) pos = 0;
    if (pos >= v.size()) return {};
    const qsizetype rest = v.size() - pos;
    return v.sliced(pos, n < 0 || n > rest ? rest : n);
}

class BitReader {
  public:
    BitReader() = default;
    explicit BitReader(QByteArrayView bytes)
        : data_(reinterpret_cast<const std::uint8_t*>(bytes.data())),
          size_(static_cast<std::size_t>(bytes.size())) {}

    std::uint8_t U8();
    std::uint16_t U16();
    std::int16_t S16() { return static_cast<std::int16_t>(U16()); }
    std::uint32_t U32();
    float Float();
    // An 8.8 fixed-point number.
    double Fixed8() { return S16() / 256.0; }
    // Unsigned and signed bit fields of up to 32 bits.
    std::uint32_t UB(int bits);
    std::int32_t SB(int bits);
    // A 16.16 fixed-point bit field.
    double FB(int bits) { return SB(bits) / 65536.0; }
    bool Flag() { return UB(1) != 0; }
    // A zero-terminated text; without its terminator the rest of the bytes.
    QByteArray String();
    // The next n bytes as a view into the reader's bytes (fewer at the end).
    QByteArrayView Bytes(std::size_t n);
    // The bytes from here to the end.
    QByteArrayView Rest();
    void Skip(std::size_t n);

    void Align() {
        if (bit_ != 0) {
            bit_ = 0;
            ++pos_;
        }
    }
    std::size_t Position() const { return pos_; }
    std::size_t Remaining() const { return pos_ < size_ ? size_ - pos_ : 0; }
    bool AtEnd() const { return Remaining() == 0; }
    bool Overrun() const { return overrun_; }

  private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
    int bit_ = 0;  // bits of data_[pos_] already read; 0 when aligned
    bool overrun_ = false;
};

}  // namespace tolvanix::platform::swf
