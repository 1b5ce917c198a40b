// Decompression of the movie's zlib and LZMA data that never allocates more
// than the data gives, up to a cap.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

namespace tolvanix::platform::swf {

struct Inflated {
    QByteArray bytes;
    bool cut = false;  // stopped early: damage, end of input or the cap
};

// The output grows as data comes, never from a length the file declares.
// zlib data that ends before its stream does is cut.
Inflated InflateBounded(QByteArrayView in, std::int64_t cap);

// The LZMA of the file format: five bytes of properties, then raw LZMA data
// that may or may not end with an end marker (without one, the data simply
// runs out). The dictionary is never larger than declaredLength, the
// length the movie gives for what it unpacks to, can fill.
Inflated UnpackLzmaBounded(QByteArrayView props, QByteArrayView in, std::uint32_t declaredLength,
                           std::int64_t cap);

}  // namespace tolvanix::platform::swf
