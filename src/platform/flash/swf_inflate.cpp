#include "platform/flash/swf_inflate.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>

namespace tolvanix::platform::swf {

namespace {

constexpr qsizetype kChunk = 1 << 16;

// What one decoding step says of its stream.
enum class Step { More, End, Cut };

// Grows the output a chunk at a time, up to the cap, while step decodes
// into the room it is given: step(out, room, &roomLeft) -> Step.
template <typename Decode>
Inflated DecodeBounded(std::int64_t cap, Decode step) {
    Inflated out;
    for (;;) {
        if (out.bytes.size() >= cap) {
            out.cut = true;
            break;
        }
        const qsizetype room = std::min<qsizetype>(kChunk, cap - out.bytes.size());
        const qsizetype before = out.bytes.size();
        out.bytes.resize(before + room);
        std::size_t left = static_cast<std::size_t>(room);
        const Step said = step(out.bytes.data() + before, left, &left);
        out.bytes.resize(before + room - static_cast<qsizetype>(left));
        if (said == Step::Cut) out.cut = true;
        if (said != Step::More) break;
    }
    return out;
}

}  // namespace

Inflated InflateBounded(QByteArrayView in, std::int64_t cap) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return {{}, true};
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    Inflated out = DecodeBounded(cap, [&z](char* to, std::size_t room, std::size_t* left) {
        z.next_out = reinterpret_cast<Bytef*>(to);
        z.avail_out = static_cast<uInt>(room);
        const int rc = inflate(&z, Z_NO_FLUSH);
        *left = z.avail_out;
        if (rc == Z_STREAM_END) return Step::End;
        // The input ended inside the stream, or the stream is damaged.
        if (rc != Z_OK || (z.avail_in == 0 && z.avail_out != 0)) return Step::Cut;
        return Step::More;
    });
    inflateEnd(&z);
    return out;
}

Inflated UnpackLzmaBounded(QByteArrayView props, QByteArrayView in, std::uint32_t declaredLength,
                           std::int64_t cap) {
    lzma_filter filters[2];
    filters[0].id = LZMA_FILTER_LZMA1;
    filters[0].options = nullptr;
    filters[1].id = LZMA_VLI_UNKNOWN;
    if (props.size() != 5 ||
        lzma_properties_decode(&filters[0], nullptr, reinterpret_cast<const std::uint8_t*>(props.data()),
                               5) != LZMA_OK) {
        return {{}, true};
    }
    // The decoder allocates its whole dictionary at once: never more than
    // the movie can fill.
    auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
    const std::int64_t needed =
        std::clamp<std::int64_t>(std::int64_t{declaredLength}, LZMA_DICT_SIZE_MIN, cap);
    options->dict_size = static_cast<std::uint32_t>(std::min<std::int64_t>(options->dict_size, needed));
    options->dict_size = std::max<std::uint32_t>(options->dict_size, LZMA_DICT_SIZE_MIN);
    lzma_stream s = LZMA_STREAM_INIT;
    const lzma_ret init = lzma_raw_decoder(&s, filters);
    std::free(filters[0].options);
    if (init != LZMA_OK) return {{}, true};
    s.next_in = reinterpret_cast<const std::uint8_t*>(in.data());
    s.avail_in = static_cast<std::size_t>(in.size());
    Inflated out = DecodeBounded(cap, [&s](char* to, std::size_t room, std::size_t* left) {
        s.next_out = reinterpret_cast<std::uint8_t*>(to);
        s.avail_out = room;
        const lzma_ret rc = lzma_code(&s, LZMA_RUN);
        *left = s.avail_out;
        if (rc == LZMA_STREAM_END) return Step::End;
        if (rc != LZMA_OK) return Step::Cut;
        // Without an end marker the data simply runs out.
        if (s.avail_in == 0 && s.avail_out != 0) return Step::End;
        return Step::More;
    });
    lzma_end(&s);
    return out;
}

}  // namespace tolvanix::platform::swf
