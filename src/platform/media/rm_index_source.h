// RealMedia files without an index, as ffmpeg writes them, cannot seek:
// GStreamer's RealMedia demuxer finds a time only through the file's INDX
// chunks and refuses every seek without them. Such a file is read through a
// source of our own that offers the demuxer the file with an index built at
// open time (a keyframe entry per stream packet, the header's index offset
// set); every other file is read by the element its URI names.
//
// Threads: made on the UI thread; the element serves the streaming thread.
// RealMediaIndexFor reads the file's packet headers once to build the index
// (the file is read through the page cache; nothing else blocks).
#pragma once

#include <gst/gst.h>

#include <QByteArray>

#include <memory>

namespace tolvanix::platform::gst {

// The index chunks a RealMedia file would need, and where the header's
// index offset is, for an index-less file; false for any other file
// (not RealMedia, already indexed, damaged). For the tests and the source.
struct RealMediaIndex {
    QByteArray chunks;       // INDX chunks to append at the end of the file
    qint64 fileSize = 0;     // where they start
    qint64 offsetField = 0;  // file offset of PROP's 32-bit index offset
};
bool BuildRealMediaIndex(const QByteArray& path, RealMediaIndex* index);

// The index a file URI needs, built once for every source of that file
// (the graph's and its seek trial's); nullptr for a file that needs none.
std::shared_ptr<const RealMediaIndex> RealMediaIndexFor(const QByteArray& uri);

// The source element for a file URI, reading it with the index when one is
// given; nullptr when none can be made.
GstElement* MakeFileSource(const QByteArray& uri, const std::shared_ptr<const RealMediaIndex>& index);

}  // namespace tolvanix::platform::gst
