#include "platform/forms/picture.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>
#include <QSaveFile>
#include <atomic>

#include "platform/forms/errors.h"

namespace tolvanix::platform::forms {
namespace {

std::int32_t NextPictureHandle() {
    static std::atomic<std::int32_t> next{1};
    return next++;
}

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
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    if (!Supported(format)) return std::nullopt;
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return Picture(std::move(image), QString::fromLatin1(format == "jpg" ? QByteArray("jpeg") : format));
}

Picture LoadPicture(const QString& path) {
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
    reader.setScaledSize(QSize(width, height));
    const QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return QIcon(QPixmap::fromImage(image));
}

bool SavePictureBmp(const QImage& image, const QString& path) {
    if (image.isNull() || path.isEmpty()) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // BMP has no alpha in the common readers: flatten onto opaque pixels.
    const QImage opaque = image.convertToFormat(QImage::Format_RGB888);
    if (!opaque.save(&file, "BMP")) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace tolvanix::platform::forms
