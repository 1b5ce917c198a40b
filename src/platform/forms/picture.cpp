/*
 * Loads, saves and draws pictures through Qt's image reader and painter. TryLoadPicture requires
 * an existing file, lets the reader judge the format from the content, accepts only the listed
 * formats and wraps the decoded image in a Picture with a fresh handle; LoadPicture turns the same
 * failures into FormsError codes. SavePictureBmp encodes into memory before an atomic file write,
 * and DrawDibBits checks a raw bitmap's size against its buffer before converting and painting it.
 */
#include "platform/forms/picture.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

#include <atomic>
#include <climits>

#include "platform/files/atomic_file.h"
#include "platform/forms/errors.h"

namespace tolvanix::platform::forms {
namespace {

// Handles start at 1 and rise by one per non-null Picture; the atomic counter gives concurrent
// callers distinct values.
std::int32_t NextPictureHandle() {
    static std::atomic<std::int32_t> next{1};
    return next++;
}

// Names as the reader reports them; "jpg" is also accepted and stored as "jpeg".
bool Supported(const QByteArray& format) {
    return format == "bmp" || format == "ico" || format == "jpeg" || format == "jpg" || format == "gif" ||
           format == "png" || format == "cur";
}

}  // namespace

Picture::Picture(QImage image, QString format)
    : image_(std::move(image)),
      format_(std::move(format)),
      handle_(image_.isNull() ? 0 : NextPictureHandle()) {}

std::optional<Picture> TryLoadPicture(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isFile()) return std::nullopt;
    QImageReader reader(path);
    // The content wins over the suffix, so a PNG named .bmp still loads, as "png".
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    if (!Supported(format)) return std::nullopt;
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return Picture(std::move(image), QString::fromLatin1(format == "jpg" ? QByteArray("jpeg") : format));
}

Picture LoadPicture(const QString& path) {
    // Checked here as well so a missing file raises error 53, not the 481 a nullopt would give.
    if (!QFileInfo(path).isFile())
        throw FormsError(kErrFileNotFound, QStringLiteral("file not found: ") + path);
    std::optional<Picture> p = TryLoadPicture(path);
    if (!p) throw FormsError(kErrBadPicture, QStringLiteral("invalid picture: ") + path);
    return *p;
}

std::optional<QIcon> LoadIconFile(const QString& path, int width, int height) {
    if (!QFileInfo(path).isFile()) return std::nullopt;
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (reader.format() != "ico") return std::nullopt;
    // Set before read so the decoder itself delivers, for example, a 16x16 image.
    reader.setScaledSize(QSize(width, height));
    const QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return QIcon(QPixmap::fromImage(image));
}

bool SavePictureBmp(const QImage& image, const QString& path) {
    if (image.isNull() || path.isEmpty()) return false;
    // BMP has no alpha in the common readers: flatten onto opaque pixels.
    const QImage opaque = image.convertToFormat(QImage::Format_RGB888);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // Encoding into a buffer first means a failed encode never touches the target file.
    if (!buffer.open(QIODevice::WriteOnly) || !opaque.save(&buffer, "BMP")) return false;
    return WriteFileAtomically(path, bytes);
}

bool DrawDibBits(QImage& into, int x, int y, const DibHeader& header, const void* bits, std::size_t bytes) {
    if (into.isNull() || bits == nullptr || header.width <= 0 || header.height == 0) return false;
    if (header.bitCount != 24 && header.bitCount != 32) return false;
    // In 64 bits; for example, width 10 at 24 bits gives (240 + 31) / 32 * 4 = 32 bytes a row, 30
    // used and 2 padding.
    const std::int64_t rows = header.height < 0 ? -std::int64_t{header.height} : header.height;
    const std::int64_t stride = (std::int64_t{header.width} * header.bitCount + 31) / 32 * 4;
    // That 10x5 example needs 160 bytes; the division test keeps stride * rows within 32 bits
    // before it is compared.
    if (stride > INT32_MAX || rows > INT32_MAX / stride || static_cast<std::uint64_t>(stride * rows) > bytes)
        return false;
    // Copied pixel by pixel: the unused byte of a 32-bit pixel is no alpha
    // and may hold anything.
    const int width = header.width;
    const int height = static_cast<int>(rows);
    const int bytesPerPixel = header.bitCount / 8;
    QImage frame(width, height, QImage::Format_RGB32);
    const auto* data = static_cast<const std::uint8_t*>(bits);
    for (int line = 0; line < height; ++line) {
        // Bottom-up rows: the first row in memory is the picture's last.
        const std::uint8_t* pixel = data + (header.height > 0 ? height - 1 - line : line) * stride;
        auto* out = reinterpret_cast<QRgb*>(frame.scanLine(line));
        for (int column = 0; column < width; ++column, pixel += bytesPerPixel)
            out[column] = qRgb(pixel[2], pixel[1], pixel[0]);
    }
    // The temporary painter ends with the statement, so the drawing is done before true is
    // returned.
    QPainter(&into).drawImage(x, y, frame);
    return true;
}

}  // namespace tolvanix::platform::forms
