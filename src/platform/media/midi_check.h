// Whether a MIDI file can be given to GStreamer's MIDI parser. That parser
// reads the whole file and walks every track event by event; a chunk whose
// length runs past the file, an event cut off at a track's end or a status
// byte it does not know makes it read outside the file or loop for ever on
// its streaming thread, which ends or freezes the whole player. So a file
// whose bytes say MIDI (a Standard MIDI File, or one in a RIFF RMID wrapper)
// is walked here first the way the parser will walk it, and a damaged one is
// not opened.
//
// Pure functions over bytes; any thread.
#pragma once

#include <QByteArrayView>
#include <QString>

namespace tolvanix::platform::gst {

enum class MidiVerdict {
    NotMidi,  // the bytes do not start as a MIDI file: not for the parser
    Intact,   // every chunk and every event the parser reads lies in the file
    Damaged,
};

// The largest MIDI file taken; the parser holds the whole of it in memory.
inline constexpr qsizetype kMaxMidiBytes = 32 * 1024 * 1024;

MidiVerdict CheckMidi(QByteArrayView bytes);
// The same for a file; a MIDI file that cannot be read whole is damaged.
MidiVerdict CheckMidiFile(const QString& path);

}  // namespace tolvanix::platform::gst
