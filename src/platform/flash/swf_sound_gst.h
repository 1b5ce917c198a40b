// A movie's sound through GStreamer, into the player's own sound output
// (gst::MakeSoundOutput: the player's volume and mute, the process's audio
// sink), so a movie sounds, and is silenced, like any other media.
//
//   stream sound   appsrc -> [mpegaudioparse -> MP3 decoder] -> sound output,
//                  fed with the blocks from the frame the timeline plays
//                  (MP3 and 16-bit PCM straight from the movie's bytes,
//                  ADPCM decoded here); its position is the clock that
//                  paces the timeline (StreamClock maps it to frames).
//   event sounds   appsrc -> sound output, fed by a mixer of the voices that
//                  StartSound begins (swf_sound_mix.h); made at the first
//                  one. MP3 event sounds are decoded by a GStreamer pipeline
//                  on a worker thread, once per sound.
//
// Threads: the ISwfSoundPlayer calls come from the UI thread and do not wait
// for the pipelines (state changes and seeks run asynchronously); feeding
// and mixing run on the streaming threads, decoding on the worker. A
// pipeline that fails leaves its part silent: the timeline then runs on its
// own timer.
#pragma once

#include <memory>

#include "platform/flash/swf_sound.h"

namespace tolvanix::platform::swf {

// The sound player of the movie; never null.
std::unique_ptr<ISwfSoundPlayer> MakeGstSoundPlayer(std::shared_ptr<const SwfMovie> movie);

}  // namespace tolvanix::platform::swf
