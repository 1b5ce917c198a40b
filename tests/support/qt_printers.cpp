#include "support/qt_printers.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstdio>

namespace {

// Bytes past this many are left out of a printed QByteArray, which may hold
// a whole picture.
constexpr qsizetype kMaxPrintedBytes = 16384;

// A character as it stands between the quotes: escaped when it would not
// show or would end the quotes.
void PrintCharacter(char32_t c, std::ostream* os) {
    switch (c) {
        case '"':
            *os << "\\\"";
            return;
        case '\\':
            *os << "\\\\";
            return;
        case '\n':
            *os << "\\n";
            return;
        case '\r':
            *os << "\\r";
            return;
        case '\t':
            *os << "\\t";
            return;
        default:
            break;
    }
    if (QChar::isPrint(c)) {
        *os << QString::fromUcs4(&c, 1).toStdString();
        return;
    }
    char escaped[16];
    std::snprintf(escaped, sizeof escaped, c <= 0xFFFF ? "\\u%04X" : "\\U%08X", static_cast<unsigned>(c));
    *os << escaped;
}

void PrintByte(unsigned char b, std::ostream* os) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
    *os << escaped;
}

// The character of the well-formed UTF-8 sequence at bytes[at] and its
// length; length 0 when there is none.
struct Utf8Character {
    char32_t c = 0;
    qsizetype length = 0;
};

Utf8Character Utf8CharacterAt(const QByteArray& bytes, qsizetype at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    const qsizetype length = lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    if (length == 0 || at + length > bytes.size()) return {};
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QList<uint> decoded = QString(decoder(QByteArrayView(bytes.constData() + at, length))).toUcs4();
    if (decoder.hasError() || decoded.size() != 1) return {};
    return {decoded.front(), length};
}

}  // namespace

void PrintTo(const QString& text, std::ostream* os) {
    *os << '"';
    for (const char32_t c : text.toUcs4()) PrintCharacter(c, os);
    *os << '"';
}

void PrintTo(const QStringList& texts, std::ostream* os) {
    *os << '{';
    for (qsizetype i = 0; i < texts.size(); ++i) {
        *os << (i ? ", " : " ");
        PrintTo(texts[i], os);
    }
    *os << (texts.isEmpty() ? "}" : " }");
}

// Text where the bytes are text (UTF-8 included), escapes for the rest.
void PrintTo(const QByteArray& bytes, std::ostream* os) {
    const qsizetype shown = std::min(bytes.size(), kMaxPrintedBytes);
    *os << '"';
    for (qsizetype i = 0; i < shown;) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            if ((b >= 0x20 && b < 0x7F) || b == '\n' || b == '\r' || b == '\t')
                PrintCharacter(b, os);
            else
                PrintByte(b, os);
            ++i;
        } else if (const Utf8Character u = Utf8CharacterAt(bytes, i); u.length > 0) {
            PrintCharacter(u.c, os);
            i += u.length;
        } else {
            PrintByte(b, os);
            ++i;
        }
    }
    *os << '"';
    if (shown < bytes.size()) *os << " and " << bytes.size() - shown << " bytes more";
}

void PrintTo(const QColor& colour, std::ostream* os) {
    if (!colour.isValid()) {
        *os << "QColor()";
        return;
    }
    *os << "QColor(" << colour.red() << ", " << colour.green() << ", " << colour.blue();
    if (colour.alpha() != 255) *os << ", alpha " << colour.alpha();
    *os << ')';
}
