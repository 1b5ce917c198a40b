// Bitmaps: the pixels a bitmap character decodes from its bytes when first
// drawn. JPEG through Qt's image reader, the lossless formats by hand.
#include <QBuffer>
#include <QImageReader>

#include <algorithm>

#include "platform/flash/swf_bits.h"
#include "platform/flash/swf_character.h"
#include "platform/flash/swf_inflate.h"
#include "platform/flash/swf_tags.h"

namespace tolvanix::platform::swf {

namespace {

// Walks the marker segments of a JPEG stream into out: every segment before
// the scan, the start and end markers dropped (one pair is put around the
// whole); from the scan on, the rest of the stream as it stands. True once
// the scan was reached.
bool CopySegments(QByteArrayView s, QByteArray& out) {
    const auto* b = reinterpret_cast<const unsigned char*>(s.data());
    const qsizetype n = s.size();
    qsizetype i = 0;
    // Two bytes are needed to see a marker: the 0xFF and the code after it.
    while (i + 1 < n) {
        if (b[i] != 0xFF) {
            ++i;  // stray bytes between segments
            continue;
        }
        const unsigned char marker = b[i + 1];
        if (marker == 0xFF) {
            ++i;  // fill byte
            continue;
        }
        if (marker == 0xD8 || marker == 0xD9) {  // start or end of an image
            i += 2;
            continue;
        }
        // These markers have no length field, so each is copied as its two bytes alone.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            out.append(Mid(s, i, 2));
            i += 2;
            continue;
        }
        // From the start of scan on, the entropy-coded data has no segment lengths to follow, so
        // everything up to the stream's end, an end marker included, is copied as it stands.
        if (marker == 0xDA) {
            out.append(Mid(s, i));
            return true;
        }
        // The length field counts its own two bytes but not the marker: FF DB 00 43 gives 67, and
        // the segment copied is 69 bytes.
        if (i + 3 >= n) break;
        const qsizetype length = (qsizetype{b[i + 2]} << 8) | b[i + 3];
        // A length under 2 or one running past the bytes ends the walk; false follows, since no
        // scan was reached.
        if (length < 2 || i + 2 + length > n) break;
        out.append(Mid(s, i, 2 + length));
        i += 2 + length;
    }
    return false;
}

// PNG and GIF data go to Qt's reader whole, without the JPEG join.
bool IsOtherImage(QByteArrayView data) {
    return data.startsWith("\x89PNG\r\n\x1a\n") || data.startsWith("GIF89a") || data.startsWith("GIF87a");
}

// Qt picks the decoder from the bytes, not from a file name.
QImage ReadImage(const QByteArray& bytes, std::int64_t maxPixels) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // A 4000 by 3000 header gives 12,000,000 pixels, compared with maxPixels before anything is
    // decoded.
    const QSize size = reader.size();
    // The header's size is checked before any pixel is allocated.
    if (!size.isValid() || size.isEmpty() || std::int64_t{size.width()} * size.height() > maxPixels)
        return {};
    QImage image;
    if (!reader.read(&image)) return {};
    return image;
}

QImage DecodeJpeg(QByteArrayView tables, QByteArrayView data, std::int64_t maxPixels) {
    if (IsOtherImage(data)) return ReadImage(data.toByteArray(), maxPixels);
    // Empty when the data never reaches a scan, so no half-built stream is decoded.
    const QByteArray stream = JoinJpeg(tables, data);
    if (stream.isEmpty()) return {};
    return ReadImage(stream, maxPixels);
}

// The alpha plane of DefineBitsJPEG3, one byte a pixel; missing bytes are
// opaque.
QImage WithAlpha(const QImage& rgb, QByteArrayView zlibAlpha) {
    const std::int64_t pixels = std::int64_t{rgb.width()} * rgb.height();
    // At most one byte a pixel is inflated; fewer bytes leave the later pixels as the conversion
    // made them.
    const Inflated alpha = InflateBounded(zlibAlpha, pixels);
    QImage out = rgb.convertToFormat(QImage::Format_ARGB32);
    if (out.isNull()) return {};
    const auto* a = reinterpret_cast<const unsigned char*>(alpha.bytes.constData());
    const qsizetype have = alpha.bytes.size();
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            // Row-major index into the alpha plane; once it reaches the bytes there are, every
            // later pixel is past them too.
            const qsizetype k = qsizetype{y} * out.width() + x;
            if (k >= have) break;
            // The colour is stored unscaled in ARGB32; the final conversion to premultiplied
            // scales it by the alpha.
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), a[k]);
        }
    }
    return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage DecodeLossless(QByteArrayView payload, bool withAlpha, std::int64_t maxPixels) {
    BitReader r(payload);
    const int format = r.U8();
    const int width = r.U16();
    const int height = r.U16();
    int tableSize = 0;
    // The table size is stored minus one, so 0 means one entry and 255 means 256.
    if (format == 3) tableSize = r.U8() + 1;
    if (r.Overrun() || width == 0 || height == 0) return {};
    if (std::int64_t{width} * height > maxPixels) return {};
    std::int64_t rowBytes = 0;
    std::int64_t tableBytes = 0;
    switch (format) {
        case 3:
            // Rows of table indices are padded to four bytes: a width of 5 takes 8 bytes a row.
            rowBytes = (width + 3) & ~3;
            tableBytes = std::int64_t{tableSize} * (withAlpha ? 4 : 3);
            break;
        case 4:
            if (withAlpha) return {};
            // Two bytes a pixel, padded: a width of 3 takes 6 bytes, padded to 8.
            rowBytes = (std::int64_t{width} * 2 + 3) & ~3;
            break;
        case 5:
            rowBytes = std::int64_t{width} * 4;
            break;
        default:
            return {};
    }
    // The table comes first, then the rows: 16 entries without alpha at width 5 and height 2 need
    // 48 + 8 * 2 = 64 bytes.
    const std::int64_t expected = tableBytes + rowBytes * height;
    const Inflated data = InflateBounded(r.Rest(), expected);
    // Refusing short data here means every read below, table and rows alike, stays inside the
    // inflated bytes.
    if (data.bytes.size() < expected) return {};
    const auto* d = reinterpret_cast<const unsigned char*>(data.bytes.constData());

    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    std::vector<QRgb> table;
    for (int i = 0; i < tableSize; ++i) {
        // Entries are RGB, or RGBA when the tag has alpha.
        const unsigned char* e = d + i * (withAlpha ? 4 : 3);
        table.push_back(withAlpha ? qRgba(e[0], e[1], e[2], e[3]) : qRgb(e[0], e[1], e[2]));
    }
    // Colours with alpha come premultiplied; a colour brighter than its
    // alpha is damage and is held to it.
    const auto premultiplied = [](int a, int r, int g, int b) {
        // An entry with alpha 128 and red 200 gives red 128.
        return qRgba(std::min(r, a), std::min(g, a), std::min(b, a), a);
    };
    const unsigned char* pixels = d + tableBytes;
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = pixels + rowBytes * y;
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            switch (format) {
                case 3: {
                    const int k = row[x];
                    if (k >= tableSize) {
                        // An index past the table gives a fully transparent pixel.
                        line[x] = 0;
                    } else {
                        const QRgb c = table[k];
                        line[x] = withAlpha ? premultiplied(qAlpha(c), qRed(c), qGreen(c), qBlue(c)) : c;
                    }
                    break;
                }
                case 4: {
                    // The high byte comes first; red, green and blue take five bits each from bit
                    // 10 down, and the top bit is not used.
                    const int v = (row[2 * x] << 8) | row[2 * x + 1];
                    // Spreads five bits to eight by repeating the top bits: 31 gives 255 and 16
                    // gives 132.
                    const auto expand = [](int c) { return (c << 3) | (c >> 2); };
                    line[x] = qRgb(expand((v >> 10) & 31), expand((v >> 5) & 31), expand(v & 31));
                    break;
                }
                default: {
                    const unsigned char* p = row + 4 * x;
                    // The bytes are alpha, red, green, blue; without alpha the first byte is
                    // skipped and the pixel is opaque.
                    line[x] = withAlpha ? premultiplied(p[0], p[1], p[2], p[3]) : qRgb(p[1], p[2], p[3]);
                    break;
                }
            }
        }
    }
    return image;
}

}  // namespace

QByteArray JoinJpeg(QByteArrayView tables, QByteArrayView data) {
    // The stream opens with one start-of-image marker, since CopySegments drops those of both
    // inputs.
    QByteArray out("\xFF\xD8", 2);
    // The tables' result is not checked: table segments come before any scan.
    CopySegments(tables, out);
    if (!CopySegments(data, out)) return {};
    // Adds an end marker only when the copied scan did not already end with one.
    if (!out.endsWith("\xFF\xD9")) out.append("\xFF\xD9", 2);
    return out;
}

QImage BitmapCharacter::Decode(std::int64_t maxPixels) const {
    QImage image;
    switch (code_) {
        // Only DefineBits uses the movie's shared JPEGTables.
        case kTagDefineBits:
            image = DecodeJpeg(jpegTables_, payload_, maxPixels);
            break;
        case kTagDefineBitsJpeg2:
            image = DecodeJpeg({}, payload_, maxPixels);
            break;
        case kTagDefineBitsJpeg3: {
            BitReader r(payload_);
            // The offset counts from just after this 4-byte field and gives where the zlib alpha
            // plane starts.
            const std::uint32_t alphaOffset = r.U32();
            const QByteArrayView rest = r.Rest();
            if (alphaOffset > static_cast<std::uint32_t>(rest.size())) return {};
            image = DecodeJpeg({}, Mid(rest, 0, alphaOffset), maxPixels);
            // PNG or GIF data is not given the separate alpha plane.
            if (!image.isNull() && !IsOtherImage(rest)) image = WithAlpha(image, Mid(rest, alphaOffset));
            break;
        }
        case kTagDefineBitsLossless:
        case kTagDefineBitsLossless2:
            // Returned directly, since DecodeLossless already builds premultiplied ARGB32.
            return DecodeLossless(payload_, code_ == kTagDefineBitsLossless2, maxPixels);
        default:
            return {};
    }
    if (image.isNull()) return {};
    // Every decoded image leaves in the same premultiplied format.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace tolvanix::platform::swf
