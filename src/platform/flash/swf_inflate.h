// zlib decompression that never allocates more than the data gives, up to
// a cap.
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
Inflated InflateBounded(QByteArrayView in, std::int64_t cap);

}  // namespace tolvanix::platform::swf
