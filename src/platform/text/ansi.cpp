#include "platform/text/ansi.h"

#include <iconv.h>

#include <QStringDecoder>

#include <cerrno>
#include <string>

namespace tolvanix::platform {
namespace {

constexpr const char kAnsiCharset[] = "GB18030";

// Owns one iconv conversion descriptor. A descriptor keeps shift state, so
// each conversion opens its own: the functions above stay thread-safe.
class IconvHandle {
  public:
    IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~IconvHandle() {
        if (ok()) iconv_close(cd_);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

  private:
    iconv_t cd_;
};

// Converts all of `in`. Input that the source charset cannot decode is
// replaced by `replacement` (one per offending byte) and skipped.
std::string Convert(IconvHandle& cd, const QByteArray& in, const std::string& replacement) {
    std::string out;
    if (!cd.ok() || in.isEmpty()) return out;
    iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);

    char* src = const_cast<char*>(in.constData());
    size_t srcLeft = static_cast<size_t>(in.size());
    std::string buf(4096, '\0');
    while (srcLeft > 0) {
        char* dst = buf.data();
        size_t dstLeft = buf.size();
        const size_t rc = iconv(cd.get(), &src, &srcLeft, &dst, &dstLeft);
        out.append(buf.data(), buf.size() - dstLeft);
        if (rc != static_cast<size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        // EILSEQ (invalid sequence) or EINVAL (cut off at the end): replace
        // one byte and go on, so a damaged byte costs one character only.
        out += replacement;
        ++src;
        --srcLeft;
        iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
    }
    char* dst = buf.data();
    size_t dstLeft = buf.size();
    iconv(cd.get(), nullptr, nullptr, &dst, &dstLeft);
    out.append(buf.data(), buf.size() - dstLeft);
    return out;
}

// U+FFFD in each charset.
const std::string& Utf8Replacement() {
    static const std::string r = "\xEF\xBF\xBD";
    return r;
}
const std::string& AnsiReplacement() {
    static const std::string r("\x84\x31\xA4\x37", 4);
    return r;
}

}  // namespace

QByteArray ToAnsi(const QString& text) {
    if (text.isEmpty()) return {};
    IconvHandle cd(kAnsiCharset, "UTF-8");
    // Every Unicode character has a GB18030 form; only a lone surrogate,
    // which toUtf8 has already replaced, could fail.
    const std::string out = Convert(cd, text.toUtf8(), AnsiReplacement());
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

QString FromAnsi(const QByteArray& bytes) {
    if (bytes.isEmpty()) return {};
    IconvHandle cd("UTF-8", kAnsiCharset);
    const std::string out = Convert(cd, bytes, Utf8Replacement());
    return DecodeUtf8(QByteArrayView(out.data(), static_cast<qsizetype>(out.size())));
}

int AnsiByteCount(const QString& text) {
    return static_cast<int>(ToAnsi(text).size());
}

QString CutToAnsiBytes(const QString& text, int maxBytes) {
    if (text.isEmpty() || maxBytes <= 0) return {};
    IconvHandle cd(kAnsiCharset, "UTF-8");
    // GB18030 has no shift state, so the byte count of a leading part is the
    // sum of its characters' counts; measuring one character at a time gives
    // the same answer as converting every leading part.
    // Characters beyond the BMP are measured too: most take four bytes, but
    // a few have two-byte codes (FE 52 is U+20089).
    qsizetype used = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        const qsizetype units =
            c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        qsizetype bytes = 1;
        if (c.unicode() >= 0x80)
            bytes =
                static_cast<qsizetype>(Convert(cd, text.mid(i, units).toUtf8(), AnsiReplacement()).size());
        if (used + bytes > maxBytes) break;
        used += bytes;
        i += units;
    }
    return text.left(i);
}

bool IsValidUtf8(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        char32_t cp = 0;
        char32_t min = 0;
        if ((b & 0xE0) == 0xC0) {
            extra = 1, cp = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, cp = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, cp = b & 0x07, min = 0x10000;
        } else {
            return false;
        }
        if (i + extra >= n) return false;  // cut off at the end
        for (int k = 1; k <= extra; ++k) {
            const unsigned char cb = p[i + k];
            if ((cb & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cb & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

QString DecodeUtf8(QByteArrayView bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

QString DecodeTextFile(const QByteArray& bytes) {
    if (IsValidUtf8(bytes)) {
        // One byte-order mark goes; a second one is text.
        const bool bom = bytes.startsWith("\xEF\xBB\xBF");
        return DecodeUtf8(QByteArrayView(bytes).sliced(bom ? 3 : 0));
    }
    return FromAnsi(bytes);
}

}  // namespace tolvanix::platform
