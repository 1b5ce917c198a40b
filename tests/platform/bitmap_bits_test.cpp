// The bits of device-independent bitmaps drawn into pictures, and the
// layout of the BMP files pictures are saved as.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <vector>

#include "platform/forms/picture.h"
#include "support/file_modes.h"

namespace tolvanix::platform::forms {
namespace {

std::uint32_t Le32(const QByteArray& b, int at) {
    return qFromLittleEndian<std::uint32_t>(b.constData() + at);
}
std::uint16_t Le16(const QByteArray& b, int at) {
    return qFromLittleEndian<std::uint16_t>(b.constData() + at);
}

// A bitmap of width x 2 whose top row is red and bottom row blue, in the
// given depth and row order, rows padded to four bytes.
std::vector<std::uint8_t> TwoRows(int width, int bitCount, bool bottomUp) {
    const int bytesPerPixel = bitCount / 8;
    const int stride = (width * bitCount + 31) / 32 * 4;
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(stride) * 2, 0xEE);  // padding is junk
    const std::uint8_t red[] = {0, 0, 255, 0}, blue[] = {255, 0, 0, 0};
    for (int row = 0; row < 2; ++row) {
        const bool top = (row == 0) != bottomUp;
        for (int x = 0; x < width; ++x)
            std::copy_n(top ? red : blue, bytesPerPixel, bits.begin() + row * stride + x * bytesPerPixel);
    }
    return bits;
}

TEST(BitmapBits, DrawInEitherDepthAndRowOrderAndRefuseWhatDoesNotFit) {
    struct Case {
        const char* what;
        int width;
        int bitCount;
        bool bottomUp;
        int dropBytes;  // taken off the end of the bits
        bool drawn;
    };
    const Case cases[] = {
        {"32 bits, bottom-up", 3, 32, true, 0, true}, {"24 bits, odd width, bottom-up", 5, 24, true, 0, true},
        {"24 bits, top-down", 3, 24, false, 0, true}, {"a byte short", 5, 24, true, 1, false},
        {"16 bits", 4, 16, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bits = TwoRows(c.width, c.bitCount == 16 ? 32 : c.bitCount, c.bottomUp);
        // As a picture box's persistent image is kept.
        QImage into(8, 4, QImage::Format_ARGB32_Premultiplied);
        into.fill(Qt::black);
        const DibHeader header{c.width, c.bottomUp ? 2 : -2, c.bitCount};
        EXPECT_EQ(DrawDibBits(into, 1, 1, header, bits.data(), bits.size() - c.dropBytes), c.drawn);
        if (!c.drawn) {
            EXPECT_EQ(into.pixelColor(1, 1), QColor(Qt::black));
            continue;
        }
        EXPECT_EQ(into.pixelColor(1, 1), QColor(255, 0, 0));
        EXPECT_EQ(into.pixelColor(c.width, 1), QColor(255, 0, 0));
        EXPECT_EQ(into.pixelColor(c.width, 2), QColor(0, 0, 255));
        EXPECT_EQ(into.pixelColor(c.width + 1, 1), QColor(Qt::black)) << "nothing beyond the width";
    }
    QImage into(4, 4, QImage::Format_RGB32);
    const std::uint8_t bits[16] = {};
    EXPECT_FALSE(DrawDibBits(into, 0, 0, {0, 2, 32}, bits, sizeof bits));
    EXPECT_FALSE(DrawDibBits(into, 0, 0, {1, 0, 32}, bits, sizeof bits));
    EXPECT_FALSE(DrawDibBits(into, 0, 0, {1 << 30, 1 << 30, 32}, bits, sizeof bits)) << "no overflow";
}

TEST(BitmapBits, PicturesAreSavedAs24BitBottomUpBmpWithPaddedRows) {
    QTemporaryDir dir;
    QImage picture(5, 3, QImage::Format_RGB32);  // 15 bytes a row, padded to 16
    picture.fill(QColor(10, 20, 30));
    picture.setPixelColor(0, 2, QColor(255, 0, 0));  // bottom left
    picture.setPixelColor(4, 0, QColor(0, 255, 0));  // top right
    const QString path = dir.filePath("zqPicture.BMP");
    ASSERT_TRUE(SavePictureBmp(picture, path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray b = file.readAll();
    ASSERT_GE(b.size(), 54);
    EXPECT_EQ(b.left(2), "BM");
    const std::uint32_t offset = Le32(b, 10);
    EXPECT_EQ(Le32(b, 14), 40u);  // the plain header
    EXPECT_EQ(static_cast<std::int32_t>(Le32(b, 18)), 5);
    EXPECT_EQ(static_cast<std::int32_t>(Le32(b, 22)), 3);  // positive: rows from the bottom up
    EXPECT_EQ(Le16(b, 28), 24);
    EXPECT_EQ(Le32(b, 30), 0u);  // uncompressed
    EXPECT_EQ(static_cast<std::uint32_t>(b.size()), offset + 16 * 3);
    EXPECT_EQ(Le32(b, 2), static_cast<std::uint32_t>(b.size()));
    // The first row in the file is the bottom one: blue, green, red order.
    EXPECT_EQ(b.mid(static_cast<int>(offset), 3), QByteArray("\x00\x00\xFF", 3));
    EXPECT_EQ(b.mid(static_cast<int>(offset) + 2 * 16 + 12, 3), QByteArray("\x00\xFF\x00", 3));
    EXPECT_EQ(b.mid(static_cast<int>(offset) + 3, 3), QByteArray("\x1E\x14\x0A", 3));

    // A file of that name is replaced; a folder that cannot be written to
    // gets nothing, not even a part of the file.
    picture.fill(QColor(0, 0, 0));
    ASSERT_TRUE(SavePictureBmp(picture, path));
    EXPECT_EQ(QImage(path).pixelColor(0, 2), QColor(0, 0, 0));
    EXPECT_FALSE(SavePictureBmp(picture, "/proc/self/zqPicture.BMP"));
    const QString locked = dir.filePath("locked");
    ASSERT_TRUE(QDir().mkdir(locked));
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    test::WhereFileModesBind([&] {
        EXPECT_FALSE(SavePictureBmp(picture, locked + "/x.BMP"));
        EXPECT_TRUE(QDir(locked).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
    });
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

}  // namespace
}  // namespace tolvanix::platform::forms
