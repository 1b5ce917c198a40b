// A movie as read from its file: the header, the uncompressed bytes, and an
// index of the tags of the main timeline and of each sprite, frame by frame.
// Reading checks the structure only; characters are read from their tags
// when the timeline first reaches them.
//
// Reading blocks the calling thread for as long as it takes to read the file
// and decompress it (bounded by SwfLimits::maxMovieBytes). A movie is
// immutable once read and may be shared.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/flash/swf_limits.h"
#include "platform/flash/swf_sound.h"
#include "platform/flash/swf_types.h"
#include "platform/flash/swf_video.h"

namespace tolvanix::platform::swf {

enum class SwfError {
    NotAFile,        // missing, unreadable, or not a regular file
    NotSwf,          // no FWS, CWS or ZWS signature
    BadHeader,       // the header is cut short or damaged
    BadCompression,  // nothing could be decompressed
    NoFrames,        // not one complete frame
    NewerBytecode,   // DoABC: a kind of movie the engine does not run
};

const char* SwfErrorText(SwfError error);

struct TagRef {
    std::uint16_t code = 0;
    std::uint32_t offset = 0;  // of the tag's payload in SwfMovie::Bytes()
    std::uint32_t length = 0;
};

// The tags of one timeline, in file order, and where each frame ends: frame
// i holds the tags [FrameBegin(i), FrameEnd(i)), its ShowFrame last. Tags
// after the last ShowFrame make no frame and are not part of the timeline.
struct Timeline {
    std::vector<TagRef> tags;
    std::vector<std::uint32_t> frameEnds;
    std::vector<std::pair<QByteArray, int>> labels;  // in file order
    // Its stream sound: the first stream head and the blocks after it, each
    // with its frame of this timeline.
    std::optional<SoundStream> streamSound;

    int FrameCount() const { return static_cast<int>(frameEnds.size()); }
    std::uint32_t FrameBegin(int frame) const { return frame == 0 ? 0 : frameEnds[frame - 1]; }
    std::uint32_t FrameEnd(int frame) const { return frameEnds[frame]; }
    // The frame carrying the label (ASCII case ignored), or -1.
    int FindLabel(QByteArrayView label) const;
};

class SwfMovie {
  public:
    int Version() const { return version_; }
    // The stage in twips, as the header gives it.
    const TwipsRect& Stage() const { return stage_; }
    // Frames per second; a header rate of 0 reads 12.
    double FrameRate() const { return frameRate_; }
    // What the header claims; often wrong, so nothing relies on it.
    int HeaderFrameCount() const { return headerFrameCount_; }
    // The file stopped before its End tag, or a cap cut it.
    bool Truncated() const { return truncated_; }

    const Timeline& Main() const { return main_; }
    // The timeline of the DefineSprite tag at index tag of the main
    // timeline; null when that tag is no sprite or its body is damaged.
    std::shared_ptr<const Timeline> SpriteTimeline(std::uint32_t tag) const;

    // All uncompressed bytes after the 8-byte file header.
    const QByteArray& Bytes() const { return bytes_; }
    QByteArrayView Payload(const TagRef& tag) const;
    // The JPEGTables tag's bytes, empty when there is none.
    QByteArrayView JpegTables() const { return jpegTables_; }

    // Sound and video as the engine hands them to their players (a sprite's
    // stream sound is its timeline's).
    const std::optional<SoundStream>& StreamSound() const { return main_.streamSound; }
    const std::map<std::uint16_t, VideoStream>& VideoStreams() const { return videoStreams_; }

    const SwfLimits& Limits() const { return limits_; }

  private:
    friend class MovieReader;
    int version_ = 0;
    TwipsRect stage_;
    double frameRate_ = 12;
    int headerFrameCount_ = 0;
    bool truncated_ = false;
    QByteArray bytes_;
    Timeline main_;
    std::unordered_map<std::uint32_t, std::shared_ptr<const Timeline>> sprites_;
    QByteArrayView jpegTables_;
    std::map<std::uint16_t, VideoStream> videoStreams_;
    SwfLimits limits_;
};

using SwfMovieResult = std::variant<std::shared_ptr<const SwfMovie>, SwfError>;

// Reads a movie from the bytes of a file.
SwfMovieResult ReadSwf(QByteArray file, const SwfLimits& limits = {});
// Reads the movie in a local file; only a regular file is opened for reading
// (a FIFO or device is refused without blocking).
SwfMovieResult ReadSwfFile(const QString& path, const SwfLimits& limits = {});

}  // namespace tolvanix::platform::swf
