// Pictures of picture boxes and images: loaded from BMP, ICO, JPEG, GIF
// and PNG files, saved as BMP. A failed load leaves nothing half-made; a
// save writes a temporary file and renames it over the target, so the
// target is either the old file or the complete new one.
// UI thread only (icons are pixmaps).
#pragma once

#include <QIcon>
#include <QImage>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace tolvanix::platform::forms {

class Picture {
  public:
    Picture() = default;
    explicit Picture(QImage image, QString format = {});
    bool IsNull() const { return image_.isNull(); }
    // Non-zero for a loaded picture; each load has its own handle.
    std::int32_t Handle() const { return handle_; }
    const QImage& Image() const { return image_; }
    // Format read from the file ("bmp", "ico", "jpeg", "gif", "png").
    const QString& Format() const { return format_; }
    int PixelWidth() const { return image_.width(); }
    int PixelHeight() const { return image_.height(); }

  private:
    QImage image_;
    QString format_;
    std::int32_t handle_ = 0;
};

// The file's picture, or nullopt when it is missing, unreadable or not a
// picture of those formats (the format is read from the content).
std::optional<Picture> TryLoadPicture(const QString& path);
// The same, throwing FormsError 53 (no file) or 481 (not a picture), for
// code that runs behind a handler's barrier.
Picture LoadPicture(const QString& path);

// An icon file (ICO) of the given size: nullopt for any other format, also
// for pictures that load otherwise (a bitmap is not an icon).
std::optional<QIcon> LoadIconFile(const QString& path, int width, int height);

// Writes the image as a BMP file: 24 bits a pixel, rows bottom-up, each
// padded to four bytes. True only when the file is complete and in place;
// a failed write leaves no file behind (nor a part of one).
bool SavePictureBmp(const QImage& image, const QString& path);

// What an uncompressed device-independent bitmap is drawn by.
struct DibHeader {
    std::int32_t width = 0;     // pixels
    std::int32_t height = 0;    // pixels: above 0 the rows run bottom-up, below 0 top-down
    std::int32_t bitCount = 0;  // 24 (blue, green, red) or 32 (blue, green, red, unused)
};
// Draws the bits of such a bitmap into the image at (x, y), as
// SetDIBitsToDevice does; rows are padded to four bytes. Nothing is drawn,
// and false answered, for other depths, an empty size, or bits shorter than
// the rows need: nothing is ever read past bytes.
bool DrawDibBits(QImage& into, int x, int y, const DibHeader& header, const void* bits, std::size_t bytes);

}  // namespace tolvanix::platform::forms
