/*
 * Turns file-name bytes into text and back so that no name is lost: FileNameFromBytes keeps each
 * well-formed UTF-8 character and maps every other byte from 0x80 up to one character U+EF00 +
 * byte, and FileNameBytes undoes both. Utf8At is the only decoder and AppendUtf8 the only encoder;
 * CarriesAByte marks the private range that both directions treat as single bytes. Bytes below
 * 0x80 are always whole characters, so only bytes 0x80 to 0xFF ever travel in the range.
 */
#include "platform/files/file_names.h"

#include <utility>

namespace tolvanix::platform {
namespace {

// The byte b is carried as kByteBase + b; bytes below 0x80 never need it, so the range used is
// U+EF80 to U+EFFF.
constexpr char32_t kByteBase = 0xEF00;  // + the byte, for 0x80 to 0xFF
constexpr char32_t kFirstByteChar = kByteBase + 0x80;
constexpr char32_t kLastByteChar = kByteBase + 0xFF;

bool CarriesAByte(char32_t c) {
    return c >= kFirstByteChar && c <= kLastByteChar;
}

// The character of the well-formed UTF-8 sequence at p (no overlong form,
// no surrogate, nothing above U+10FFFF) and its length; length 0 when there
// is none.
std::pair<char32_t, int> Utf8At(const unsigned char* p, qsizetype left) {
    const unsigned char b = p[0];
    if (b < 0x80) return {b, 1};
    // The sequence's length, the lead byte's bits and the least character
    // of that length (below it the form is overlong).
    const int length = b >= 0xC2 && b <= 0xDF   ? 2
                       : b >= 0xE0 && b <= 0xEF ? 3
                       : b >= 0xF0 && b <= 0xF4 ? 4
                                                : 0;
    if (length == 0) return {0, 0};
    // Keeps the lead byte's payload bits: 0x7F >> 2 is 0x1F (five bits) for two bytes, 0x0F for
    // three, 0x07 for four. C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9, "é", length 2.
    char32_t c = b & (0x7F >> length);
    const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (left < length) return {0, 0};
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return {0, 0};
        c = (c << 6) | (p[i] & 0x3F);
    }
    // Checked after decoding: E0 80 80 decodes to 0 (below 0x800, overlong), ED A0 80 to 0xD800 (a
    // surrogate); both come back as length 0 and go byte by byte.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0, 0};
    return {c, length};
}

void AppendUtf8(QByteArray& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

QString FileNameFromBytes(QByteArrayView bytes) {
    QString name;
    // Each valid sequence of n bytes gives at most two UTF-16 units and each other byte gives one,
    // so the byte count is enough room.
    name.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (qsizetype i = 0; i < bytes.size();) {
        const auto [c, length] = Utf8At(p + i, bytes.size() - i);
        // A well-formed character in the private range is split too: U+EF80 arrives as EE BE 80
        // and becomes U+EFEE U+EFBE U+EF80, which FileNameBytes turns back into EE BE 80, so the
        // text of that name differs from the text of the single byte 0x80.
        if (length == 0 || CarriesAByte(c)) {
            name += QChar(static_cast<char16_t>(kByteBase + p[i]));
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            name += QChar(QChar::highSurrogate(c));
            name += QChar(QChar::lowSurrogate(c));
        } else {
            name += QChar(static_cast<char16_t>(c));
        }
        i += length;
    }
    return name;
}

QByteArray FileNameBytes(QStringView name) {
    QByteArray out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        char32_t c = name[i].unicode();
        // Only a high half followed by a low half makes one character above U+FFFF; a lone half of
        // either kind is written as U+FFFD, the bytes EF BF BD.
        if (QChar::isHighSurrogate(c) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(name[i].unicode(), name[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(c)) {
            c = 0xFFFD;  // half a character names nothing
        }
        // A private-range character gives back its byte, so U+EFC0 becomes 0xC0 and not the three
        // bytes of its UTF-8 form.
        if (CarriesAByte(c))
            out += static_cast<char>(c - kByteBase);
        else
            AppendUtf8(out, c);
    }
    return out;
}

}  // namespace tolvanix::platform
