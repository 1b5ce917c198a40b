#include "platform/flash/swf_inflate.h"

#include <zlib.h>

#include <algorithm>

namespace tolvanix::platform::swf {

namespace {
constexpr qsizetype kChunk = 1 << 16;
}  // namespace

Inflated InflateBounded(QByteArrayView in, std::int64_t cap) {
    Inflated out;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        out.cut = true;
        return out;
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (out.bytes.size() >= cap) {
            out.cut = true;
            break;
        }
        const qsizetype room = std::min<qsizetype>(kChunk, cap - out.bytes.size());
        const qsizetype before = out.bytes.size();
        out.bytes.resize(before + room);
        z.next_out = reinterpret_cast<Bytef*>(out.bytes.data() + before);
        z.avail_out = static_cast<uInt>(room);
        rc = inflate(&z, Z_NO_FLUSH);
        out.bytes.resize(before + room - z.avail_out);
        if (rc == Z_BUF_ERROR || (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0)) {
            out.cut = true;  // the input ended inside the stream
            break;
        }
    }
    if (rc != Z_OK && rc != Z_STREAM_END) out.cut = true;
    inflateEnd(&z);
    return out;
}

}  // namespace tolvanix::platform::swf
