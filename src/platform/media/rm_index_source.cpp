/*
 * Gives a RealMedia file that lacks a seek index an index without rewriting the file.
 * BuildRealMediaIndex scans the top-level chunks for the PROP header and the DATA chunk. It walks
 * the data packets to record each stream's keyframes and serialises one INDX chunk per stream into
 * memory, noting where the header's index offset lies. MakeFileSource then makes a GstBaseSrc that
 * serves the file's bytes followed by those chunks, patching the offset field to point just past
 * the file. Without an index, the ordinary source for the URI is made.
 */
#include "platform/media/rm_index_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gst/base/gstbasesrc.h>

#include <cstring>
#include <map>
#include <vector>

#include "platform/ipc/unique_fd.h"
#include "platform/media/gst_ref.h"

namespace tolvanix::platform::gst {

namespace {

// The header fields read and written here are big-endian.
std::uint32_t Be32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
std::uint16_t Be16(const unsigned char* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
void Put32(QByteArray& out, std::uint32_t v) {
    const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
    out.append(b, 4);
}
void Put16(QByteArray& out, std::uint16_t v) {
    const char b[2] = {static_cast<char>(v >> 8), static_cast<char>(v)};
    out.append(b, 2);
}

// Reads exactly size bytes at offset, retrying short reads; false on error or on end of file
// before size bytes.
bool ReadAt(int fd, qint64 offset, unsigned char* into, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, into + done, size - done, static_cast<off_t>(offset + done));
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// One keyframe: its timestamp, its packet's byte offset in the file and its ordinal among all
// packets of the same stream.
struct Entry {
    std::uint32_t time;
    std::uint32_t offset;
    std::uint32_t packet;
};

}  // namespace

// False when the path is not a regular file, lacks PROP or DATA, already has an index, yields no
// packets or is too large for 32-bit offsets; *index is written only on success.
bool BuildRealMediaIndex(const QByteArray& path, RealMediaIndex* index) {
    // O_NONBLOCK keeps the open from waiting on a FIFO, and the fstat check then rejects anything
    // that is not a regular file.
    UniqueFd fd(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat st {};
    if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const qint64 size = st.st_size;
    // The chunks: .RMF, PROP, ... , DATA; a file with an index says where.
    unsigned char head[18];
    if (!ReadAt(fd.Get(), 0, head, 8) || std::memcmp(head, ".RMF", 4) != 0) return false;
    // The first chunk's size field gives where the next chunk starts.
    qint64 at = Be32(head + 4);
    qint64 offsetField = -1, dataAt = -1, dataEnd = -1;
    while (at + 8 <= size && (offsetField < 0 || dataAt < 0)) {
        if (!ReadAt(fd.Get(), at, head, 8)) return false;
        const std::uint32_t chunk = Be32(head + 4);
        // A size under 8 would not move at past the header, so the walk would loop on the same
        // chunk.
        if (chunk < 8) return false;
        if (std::memcmp(head, "PROP", 4) == 0) {
            // id, size, version, then 7 numbers of 32 bits; the index offset
            // is the eighth field after the version.
            unsigned char prop[42];
            if (chunk < 42 || !ReadAt(fd.Get(), at, prop, 42)) return false;
            // The field starts at byte 38: 4 id, 4 size and 2 version bytes make 10, and seven
            // 32-bit fields add 28. The 42 bytes read cover its four bytes, and a nonzero value
            // means there is nothing to add.
            if (Be32(prop + 10 + 28) != 0) return false;  // indexed already
            offsetField = at + 10 + 28;
        } else if (std::memcmp(head, "DATA", 4) == 0) {
            // Packets start 18 bytes in, past id, size, version and two 32-bit fields; dataEnd is
            // clamped in case the chunk claims more than the file holds.
            dataAt = at + 18;
            dataEnd = std::min<qint64>(size, at + chunk);
        }
        at += chunk;
    }
    if (offsetField < 0 || dataAt < 0) return false;
    // The packets: a keyframe of each stream is an entry of its index.
    std::map<std::uint16_t, std::vector<Entry>> streams;
    std::map<std::uint16_t, std::uint32_t> counts;
    // Walks the 12-byte packet headers and stops at the first one that cannot be read or looks
    // invalid, keeping the entries gathered so far.
    for (qint64 p = dataAt; p + 12 <= dataEnd;) {
        unsigned char packet[12];
        if (!ReadAt(fd.Get(), p, packet, 12)) break;
        const std::uint16_t version = Be16(packet);
        const std::uint16_t length = Be16(packet + 2);
        // A length under 12 would not advance p past the header.
        if (length < 12 || version > 1) break;
        const std::uint16_t stream = Be16(packet + 4);
        const std::uint32_t time = Be32(packet + 6);
        // Version 0 keeps its flags in byte 11; a keyframe has bit 1.
        const bool key = version == 0 ? (packet[11] & 0x02) != 0 : true;
        // n counts every packet of the stream, key or not: a stream whose keyframes are its first
        // and fifth packets gets entries numbered 0 and 4.
        std::uint32_t& n = counts[stream];
        if (key) streams[stream].push_back({time, static_cast<std::uint32_t>(p), n});
        ++n;
        p += length;
    }
    // Offsets are written as 32 bits, so a file of 4 GiB or more cannot be indexed.
    if (streams.empty() || size > 0xFFFFFFFFLL) return false;
    QByteArray chunks;
    for (auto it = streams.begin(); it != streams.end(); ++it) {
        const std::vector<Entry>& entries = it->second;
        // A 20-byte header (id 4, size 4, version 2, entry count 4, stream 2, next 4) plus 14
        // bytes per entry (version 2, time 4, offset 4, packet 4); three keyframes make 62 bytes.
        const std::uint32_t chunkSize = 20 + 14 * static_cast<std::uint32_t>(entries.size());
        const bool last = std::next(it) == streams.end();
        // The chunks sit right after the file, so the next one starts at the file size plus the
        // bytes already built plus this chunk. With a 1000-byte file and a first chunk of 62
        // bytes, the first chunk points to 1062; the last points to 0.
        const qint64 next = last ? 0 : size + chunks.size() + chunkSize;
        chunks.append("INDX", 4);
        Put32(chunks, chunkSize);
        Put16(chunks, 0);
        Put32(chunks, static_cast<std::uint32_t>(entries.size()));
        Put16(chunks, it->first);
        Put32(chunks, static_cast<std::uint32_t>(next));
        for (const Entry& e : entries) {
            Put16(chunks, 0);
            Put32(chunks, e.time);
            Put32(chunks, e.offset);
            Put32(chunks, e.packet);
        }
    }
    index->chunks = chunks;
    index->fileSize = size;
    index->offsetField = offsetField;
    return true;
}

namespace {

// --- the source element: the file, its header's index offset set, and the
// index after its end ---

struct IndexSrc {
    // The base source instance comes first so that the GObject casts on this struct reach it.
    GstBaseSrc parent;
    // The local path opened on each start, freed on finalize.
    gchar* location;
    // -1 while stopped.
    int fd;
    // Shared with the other sources of the same file; owned through keep.
    const RealMediaIndex* index;
    // A heap-held shared_ptr, since GObject only zero-fills this struct and runs no C++
    // constructor; it is deleted in finalize.
    std::shared_ptr<const RealMediaIndex>* keep;
};
struct IndexSrcClass {
    GstBaseSrcClass parent_class;
};

GType IndexSrcType();
#define TOLVANIX_INDEX_SRC(obj) (reinterpret_cast<IndexSrc*>(obj))

GstStaticPadTemplate kSrcTemplate =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);

// Set in class init so that finalize can chain to the parent class.
gpointer g_parentClass = nullptr;

void IndexSrcFinalize(GObject* object) {
    IndexSrc* self = TOLVANIX_INDEX_SRC(object);
    g_free(self->location);
    delete self->keep;
    G_OBJECT_CLASS(g_parentClass)->finalize(object);
}

gboolean IndexSrcStart(GstBaseSrc* base) {
    IndexSrc* self = TOLVANIX_INDEX_SRC(base);
    // Opened again by path on each start, blocking this time; a failed open makes the base class
    // refuse to start.
    self->fd = ::open(self->location, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    return self->fd >= 0 ? TRUE : FALSE;
}

gboolean IndexSrcStop(GstBaseSrc* base) {
    IndexSrc* self = TOLVANIX_INDEX_SRC(base);
    if (self->fd >= 0) ::close(self->fd);
    self->fd = -1;
    return TRUE;
}

// The file size plus the appended chunks, so downstream sees one longer stream.
gboolean IndexSrcGetSize(GstBaseSrc* base, guint64* size) {
    IndexSrc* self = TOLVANIX_INDEX_SRC(base);
    *size = static_cast<guint64>(self->index->fileSize + self->index->chunks.size());
    return TRUE;
}

gboolean IndexSrcIsSeekable(GstBaseSrc*) {
    return TRUE;
}

// Serves a range of the virtual stream: file bytes first, then chunk bytes past the file's end,
// with the index offset field replaced wherever it falls. A read at or past the end is end of
// stream, and one that crosses the end is shortened.
GstFlowReturn IndexSrcFill(GstBaseSrc* base, guint64 offset, guint length, GstBuffer* buffer) {
    IndexSrc* self = TOLVANIX_INDEX_SRC(base);
    const RealMediaIndex& index = *self->index;
    const qint64 total = index.fileSize + index.chunks.size();
    if (static_cast<qint64>(offset) >= total) return GST_FLOW_EOS;
    const qint64 want = std::min<qint64>(length, total - static_cast<qint64>(offset));
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_WRITE)) return GST_FLOW_ERROR;
    auto* out = static_cast<unsigned char*>(map.data);
    qint64 done = 0;
    // From the file...
    while (done < want && static_cast<qint64>(offset) + done < index.fileSize) {
        const qint64 part =
            std::min<qint64>(want - done, index.fileSize - static_cast<qint64>(offset) - done);
        const ssize_t n =
            ::pread(self->fd, out + done, static_cast<size_t>(part), static_cast<off_t>(offset + done));
        // Short reads loop; 0 means the file ended before the size recorded when the index was
        // built, reported as an error.
        if (n <= 0) {
            gst_buffer_unmap(buffer, &map);
            return GST_FLOW_ERROR;
        }
        done += n;
    }
    // ...then the index.
    if (done < want) {
        // Position inside the chunks: offset 990 with 10 bytes read from a 1000-byte file gives 0.
        const qint64 from = static_cast<qint64>(offset) + done - index.fileSize;
        std::memcpy(out + done, index.chunks.constData() + from, static_cast<size_t>(want - done));
        done = want;
    }
    // The header says where the index is.
    const qint64 field = index.offsetField;
    // Byte i of the field gets bits 24-8i of the file size, and only bytes inside this buffer are
    // set, so a buffer starting mid-field still gets the right ones; size 1000 writes 00 00 03 E8.
    for (int i = 0; i < 4; ++i) {
        const qint64 at = field + i - static_cast<qint64>(offset);
        if (at >= 0 && at < done)
            out[at] = static_cast<unsigned char>(static_cast<std::uint32_t>(index.fileSize) >> (24 - 8 * i));
    }
    gst_buffer_unmap(buffer, &map);
    // Near the end the buffer may be shorter than was asked.
    gst_buffer_set_size(buffer, static_cast<gsize>(done));
    GST_BUFFER_OFFSET(buffer) = offset;
    GST_BUFFER_OFFSET_END(buffer) = offset + static_cast<guint64>(done);
    return GST_FLOW_OK;
}

void IndexSrcClassInit(gpointer klass, gpointer) {
    g_parentClass = g_type_class_peek_parent(klass);
    G_OBJECT_CLASS(klass)->finalize = IndexSrcFinalize;
    auto* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_add_static_pad_template(element, &kSrcTemplate);
    gst_element_class_set_static_metadata(element, "RealMedia file with an index", "Source/File",
                                          "Reads a RealMedia file and offers it an index", "Tolvanix");
    auto* base = GST_BASE_SRC_CLASS(klass);
    base->start = IndexSrcStart;
    base->stop = IndexSrcStop;
    base->get_size = IndexSrcGetSize;
    base->is_seekable = IndexSrcIsSeekable;
    base->fill = IndexSrcFill;
}

void IndexSrcInit(GTypeInstance* instance, gpointer) {
    IndexSrc* self = TOLVANIX_INDEX_SRC(instance);
    self->location = nullptr;
    self->fd = -1;
    self->index = nullptr;
    self->keep = nullptr;
    // Byte offsets, which fill relies on.
    gst_base_src_set_format(GST_BASE_SRC(instance), GST_FORMAT_BYTES);
}

// Registered once, on first use; the initialisation of a function-local static is thread-safe.
GType IndexSrcType() {
    static const GType type = g_type_register_static_simple(
        GST_TYPE_BASE_SRC, "TolvanixRealMediaIndexSrc", sizeof(IndexSrcClass), IndexSrcClassInit,
        sizeof(IndexSrc), IndexSrcInit, static_cast<GTypeFlags>(0));
    return type;
}

}  // namespace

// Only a valid file: URI with a local path is indexed; any other URI or a failed build gives
// nullptr, which MakeFileSource takes as a sign to use the ordinary source.
std::shared_ptr<const RealMediaIndex> RealMediaIndexFor(const QByteArray& uri) {
    GCharHolder local(gst_uri_is_valid(uri.constData()) && g_str_has_prefix(uri.constData(), "file:")
                          ? g_filename_from_uri(uri.constData(), nullptr, nullptr)
                          : nullptr);
    if (!local.get()) return nullptr;
    auto index = std::make_shared<RealMediaIndex>();
    if (!BuildRealMediaIndex(QByteArray(local.get()), index.get())) return nullptr;
    return index;
}

// The index source takes ownership of local and of a copy of the shared_ptr; a URI without a local
// path falls back to the default element for the URI.
GstElement* MakeFileSource(const QByteArray& uri, const std::shared_ptr<const RealMediaIndex>& index) {
    if (index) {
        gchar* local = g_filename_from_uri(uri.constData(), nullptr, nullptr);
        if (local != nullptr) {
            GstElement* src = GST_ELEMENT(g_object_new(IndexSrcType(), nullptr));
            IndexSrc* self = TOLVANIX_INDEX_SRC(src);
            self->location = local;
            self->keep = new std::shared_ptr<const RealMediaIndex>(index);
            self->index = index.get();
            return src;
        }
    }
    return gst_element_make_from_uri(GST_URI_SRC, uri.constData(), nullptr, nullptr);
}

}  // namespace tolvanix::platform::gst
