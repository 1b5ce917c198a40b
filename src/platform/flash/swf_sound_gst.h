// A movie's sound through GStreamer, into the player's own sound output
// (gst::MakeSoundOutput: the player's volume and mute, the process's audio
// sink), so a movie sounds, and is silenced, like any other media.
//
//   stream sound   appsrc -> [decoder] -> sound output, fed with the blocks
//                  from the frame the timeline plays (PCM, MP3 and
//                  Nellymoser straight from the movie's bytes, Speex a frame
//                  a buffer, ADPCM decoded here; MP3 through mpegaudioparse
//                  and an MP3 decoder, Nellymoser through avdec_nellymoser,
//                  Speex through speexdec with a made-up stream header); its
//                  position is the clock that paces the timeline
//                  (StreamClock maps it to frames).
//   event sounds   appsrc -> sound output, fed by a mixer of the voices that
//   and sprites'   StartSound begins and of the sprites that play a stream
//   stream sounds  sound (swf_sound_mix.h); made at the first one. Sounds
//                  GStreamer decodes are decoded by a pipeline on a worker
//                  thread, once per sound; a sprite's stream sound is laid
//                  out on its timeline once and each instance plays it from
//                  its frame. Event sounds are held while the main timeline
//                  halts; sprites, which move on meanwhile, keep their sound.
//
// The parts: swf_sound_gst_stream.h (the stream sound), swf_sound_gst_event.h
// (the mixer and its decoding worker), swf_sound_gst_coded.h (what GStreamer
// decodes, and the buffers both feed).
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
