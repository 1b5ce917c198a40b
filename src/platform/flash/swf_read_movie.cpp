/*
 * Reads an SWF movie into an index of tag offsets over its uncompressed body, without decoding the
 * tags. ReadSwfFile reads at most a capped number of bytes from a regular file and hands them to
 * ReadSwf. MovieReader::Read checks the signature, copies or decompresses the body into the
 * movie's bytes and parses the stage rectangle, frame rate and frame count. Index then walks the
 * tags of the main timeline. For each DefineSprite tag it calls itself on the sprite's bytes, and
 * one tag counter caps the tags of the main timeline and all its sprites together. Payload views
 * point into the movie's bytes, so the movie must outlive them.
 */
#include "platform/flash/swf_movie.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/files/file_names.h"
#include "platform/flash/swf_bits.h"
#include "platform/flash/swf_inflate.h"
#include "platform/flash/swf_read.h"
#include "platform/flash/swf_tags.h"

namespace tolvanix::platform::swf {

QByteArray ReadFrameLabel(QByteArrayView payload) {
    BitReader r(payload);
    return r.String();
}

std::optional<VideoStream> ReadVideoStream(QByteArrayView payload) {
    BitReader r(payload);
    VideoStream v;
    v.id = r.U16();
    v.frameCount = r.U16();
    v.width = r.U16();
    v.height = r.U16();
    // Skips 4 bits before the deblocking value.
    r.UB(4);
    v.deblocking = static_cast<int>(r.UB(3));
    v.smoothing = r.Flag();
    v.codec = r.U8();
    // The fields must all fit in the payload, or the stream is ignored.
    if (r.Overrun()) return std::nullopt;
    return v;
}

std::optional<VideoFrameTag> ReadVideoFrame(QByteArrayView payload) {
    BitReader r(payload);
    VideoFrameTag v;
    v.streamId = r.U16();
    v.frameNum = r.U16();
    if (r.Overrun()) return std::nullopt;
    // Everything after the two ids is the frame's data.
    v.data = r.Rest();
    return v;
}

const char* SwfErrorText(SwfError error) {
    switch (error) {
        case SwfError::NotAFile:
            return "not a readable regular file";
        case SwfError::NotSwf:
            return "not an SWF file";
        case SwfError::BadHeader:
            return "damaged SWF header";
        case SwfError::BadCompression:
            return "damaged compressed data";
        case SwfError::NoFrames:
            return "no complete frame";
        case SwfError::NewerBytecode:
            return "the movie's scripts need a newer player";
    }
    return "unknown";
}

// Compares names without regard to case, so "Intro" finds "intro". The first matching label wins,
// and -1 means none matched.
int Timeline::FindLabel(QByteArrayView label) const {
    for (const auto& [name, frame] : labels) {
        if (QByteArrayView(name).compare(label, Qt::CaseInsensitive) == 0) return frame;
    }
    return -1;
}

std::shared_ptr<const Timeline> SwfMovie::SpriteTimeline(std::uint32_t tag) const {
    const auto it = sprites_.find(tag);
    return it == sprites_.end() ? nullptr : it->second;
}

QByteArrayView SwfMovie::Payload(const TagRef& tag) const {
    // Tags are indexed only when they lie whole inside the bytes.
    return QByteArrayView(bytes_.constData() + tag.offset, tag.length);
}

namespace {

// Reads a little-endian 32-bit value: bytes 01 02 00 00 give 0x0201 = 513.
std::uint32_t Le32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t{u[0]} | (std::uint32_t{u[1]} << 8) | (std::uint32_t{u[2]} << 16) |
           (std::uint32_t{u[3]} << 24);
}

}  // namespace

// Builds the tag index of a movie.
class MovieReader {
  public:
    MovieReader(SwfMovie& movie, const SwfLimits& limits) : m_(movie), limits_(limits) {}

    // Indexes the tags in bytes [begin, end) into t. The main timeline also
    // collects the sprites, the JPEG tables, the stream sound and the video.
    // False when the movie must not load.
    bool Index(Timeline& t, std::size_t begin, std::size_t end, bool main, bool* cut) {
        const char* data = m_.bytes_.constData();
        std::size_t pos = begin;
        while (true) {
            // The unsigned differences are safe because pos never passes end.
            if (end - pos < 2) {
                *cut = true;
                break;
            }
            // The tag header is little-endian: the top 10 bits are the code and the low 6 bits are
            // the length. For example, 0x0040 is code 1 with length 0.
            const std::uint16_t head = static_cast<std::uint16_t>(
                static_cast<unsigned char>(data[pos]) | (static_cast<unsigned char>(data[pos + 1]) << 8));
            pos += 2;
            const std::uint16_t code = head >> 6;
            std::uint32_t length = head & 0x3F;
            // A length of 0x3F means the real length follows as a 32-bit value.
            if (length == 0x3F) {
                if (end - pos < 4) {
                    *cut = true;
                    break;
                }
                length = Le32(data + pos);
                pos += 4;
            }
            if (length > end - pos) {  // the tag is cut off
                *cut = true;
                break;
            }
            // The End tag closes the timeline and is not indexed.
            if (code == kTagEnd) break;
            // ABC bytecode makes the whole movie fail, even when it sits inside a sprite, because
            // the false return goes up through MainOnly.
            if (code == kTagDoAbc || code == kTagDoAbcOld) {
                newerBytecode_ = true;
                return false;
            }
            // tagCount_ belongs to the reader, so sprite tags count against the same limit as the
            // main timeline's tags.
            if (tagCount_ >= limits_.maxTags) {
                *cut = true;
                break;
            }
            ++tagCount_;
            const TagRef ref{code, static_cast<std::uint32_t>(pos), length};
            const auto index = static_cast<std::uint32_t>(t.tags.size());
            t.tags.push_back(ref);
            pos += length;
            // The number of frames completed before this tag, which is also the index of the frame
            // this tag belongs to.
            const int frame = t.FrameCount();
            switch (code) {
                case kTagShowFrame:
                    // Stores the tag index just past the ShowFrame as the end of that frame.
                    t.frameEnds.push_back(index + 1);
                    break;
                case kTagFrameLabel:
                    t.labels.emplace_back(ReadFrameLabel(m_.Payload(ref)), frame);
                    break;
                case kTagSoundStreamHead:
                case kTagSoundStreamHead2:
                    // Only the first stream head of a timeline counts.
                    if (!t.streamSound) t.streamSound = SoundStream{ReadSoundStreamHead(m_.Payload(ref)), {}};
                    break;
                case kTagSoundStreamBlock:
                    // Blocks read before any head are dropped.
                    if (t.streamSound) t.streamSound->blocks.push_back({frame, m_.Payload(ref)});
                    break;
                default:
                    // Sprites, JPEG tables and video are collected only on the main timeline, so a
                    // sprite nested inside a sprite is not indexed.
                    if (main && !MainOnly(ref, index, frame)) return false;
                    break;
            }
        }
        // Blocks after the last complete frame belong to no frame.
        if (t.streamSound) {
            auto& blocks = t.streamSound->blocks;
            const int frames = t.FrameCount();
            blocks.erase(std::remove_if(blocks.begin(), blocks.end(),
                                        [frames](const SoundStreamBlock& b) { return b.frame >= frames; }),
                         blocks.end());
        }
        return true;
    }

    bool newerBytecode_ = false;

    static SwfMovieResult Read(QByteArray file, const SwfLimits& limits);

  private:
    bool MainOnly(const TagRef& ref, std::uint32_t index, int frame) {
        const QByteArrayView payload = m_.Payload(ref);
        switch (ref.code) {
            case kTagDefineSprite: {
                // A sprite's payload starts with its 2-byte id and 2-byte frame count, so its tags
                // begin 4 bytes in.
                if (ref.length < 4) break;
                auto sprite = std::make_shared<Timeline>();
                bool spriteCut = false;
                // A cut inside a sprite does not mark the movie as truncated, because spriteCut is
                // not passed on. Sprites are keyed by their tag index, not by character id.
                if (!Index(*sprite, ref.offset + 4, ref.offset + ref.length, false, &spriteCut)) return false;
                m_.sprites_[index] = std::move(sprite);
                break;
            }
            case kTagJpegTables:
                // The first JpegTables tag wins.
                if (m_.jpegTables_.isEmpty()) m_.jpegTables_ = payload;
                break;
            case kTagDefineVideoStream:
                if (std::optional<VideoStream> v = ReadVideoStream(payload))
                    m_.videoStreams_[v->id] = std::move(*v);
                break;
            case kTagVideoFrame:
                if (const std::optional<VideoFrameTag> v = ReadVideoFrame(payload)) {
                    const auto it = m_.videoStreams_.find(v->streamId);
                    if (it != m_.videoStreams_.end())
                        it->second.frames.push_back({v->frameNum, frame, v->data});
                }
                break;
            default:
                break;
        }
        return true;
    }

    SwfMovie& m_;
    const SwfLimits& limits_;
    std::int64_t tagCount_ = 0;
};

SwfMovieResult MovieReader::Read(QByteArray file, const SwfLimits& limits) {
    const QByteArrayView signature = Mid(file, 0, 3);
    const bool plain = signature == "FWS", zlib = signature == "CWS", lzma = signature == "ZWS";
    if (!plain && !zlib && !lzma) {
        // A file cut inside its signature is a damaged movie, not another kind of file.
        const bool cutSignature =
            !file.isEmpty() && file.size() < 3 &&
            (QByteArrayView("FWS").startsWith(signature) || QByteArrayView("CWS").startsWith(signature) ||
             QByteArrayView("ZWS").startsWith(signature));
        return cutSignature ? SwfError::BadHeader : SwfError::NotSwf;
    }
    // The header is 3 signature bytes, a version byte and a 4-byte declared length.
    if (file.size() < 8) return SwfError::BadHeader;

    auto movie = std::make_shared<SwfMovie>();
    movie->limits_ = limits;
    movie->version_ = static_cast<unsigned char>(file[3]);
    const std::uint32_t declared = Le32(file.constData() + 4);
    // The declared length minus the 8-byte header, or 0 if it is smaller. Only the LZMA path uses
    // it.
    const std::uint32_t declaredBody = declared > 8 ? declared - 8 : 0;
    bool cut = false;
    if (plain) {
        movie->bytes_ = file.mid(
            8, static_cast<qsizetype>(std::min<std::int64_t>(file.size() - 8, limits.maxMovieBytes)));
        cut = file.size() - 8 > limits.maxMovieBytes;
    } else if (zlib) {
        Inflated d = InflateBounded(Mid(file, 8), limits.maxMovieBytes);
        movie->bytes_ = std::move(d.bytes);
        cut = d.cut;
    } else {
        // LZMA files carry a 4-byte compressed size at offset 8 and 5 property bytes at 12, and
        // the data starts at 17.
        if (file.size() < 17) return SwfError::BadHeader;
        Inflated d = UnpackLzmaBounded(Mid(file, 12, 5), Mid(file, 17), declaredBody, limits.maxMovieBytes);
        movie->bytes_ = std::move(d.bytes);
        cut = d.cut;
    }
    file = QByteArray();  // the compressed bytes are not needed any more
    // An empty plain body is not rejected here; reading its header overruns and gives BadHeader.
    if (movie->bytes_.isEmpty() && !plain) return SwfError::BadCompression;

    BitReader header(movie->bytes_);
    movie->stage_ = ReadRect(header);
    const std::uint16_t rate = header.U16();
    movie->headerFrameCount_ = header.U16();
    if (header.Overrun()) return SwfError::BadHeader;
    // The rate is 8.8 fixed point: 0x1800 is 6144 / 256 = 24 frames per second. A rate of 0 falls
    // back to 12.
    movie->frameRate_ = rate == 0 ? 12.0 : rate / 256.0;

    MovieReader reader(*movie, limits);
    if (!reader.Index(movie->main_, header.Position(), static_cast<std::size_t>(movie->bytes_.size()), true,
                      &cut)) {
        // Index returns false only for bytecode or a failed sprite. The bytecode case is told
        // apart by its flag.
        return reader.newerBytecode_ ? SwfError::NewerBytecode : SwfError::BadHeader;
    }
    movie->truncated_ = cut;
    if (movie->main_.FrameCount() == 0) return SwfError::NoFrames;
    return std::shared_ptr<const SwfMovie>(std::move(movie));
}

SwfMovieResult ReadSwf(QByteArray file, const SwfLimits& limits) {
    return MovieReader::Read(std::move(file), limits);
}

SwfMovieResult ReadSwfFile(const QString& path, const SwfLimits& limits) {
    // The name's own bytes: a movie named in GBK opens too.
    const QByteArray name = platform::FileNameBytes(path);
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return SwfError::NotAFile;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return SwfError::NotAFile;
    }
    // A compressed file is never larger than what it holds, give or take
    // its header, so the same cap bounds both.
    const std::int64_t want = std::min<std::int64_t>(st.st_size, limits.maxMovieBytes + 17);
    QByteArray bytes;
    bytes.resize(static_cast<qsizetype>(want));
    qsizetype got = 0;
    // Short reads continue the loop. End of file or an error stops it and keeps the bytes already
    // read.
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, static_cast<std::size_t>(bytes.size() - got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    ::close(fd);
    // If the file shrank while it was read, only the bytes actually read are kept.
    bytes.resize(got);
    return ReadSwf(std::move(bytes), limits);
}

}  // namespace tolvanix::platform::swf
