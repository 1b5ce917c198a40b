// The player's two outputs as GStreamer bins, shared by every engine that
// plays through GStreamer (the filter graph and the DVD engine):
//   the picture output scales and converts each decoded frame in one pass to
//     BGRx at the size its window asks for (video_surface.h) and hands it,
//     with the frame as decoded, to a FrameSlot, from which a VideoSurface
//     paints it;
//   the sound output converts to stereo float, applies the player's own
//     volume and mute (platform/sound/wave_out.h) sample by sample and plays
//     into the process's audio sink.
// Each bin has one ghost sink pad, "in".
//
// Threads: the makers run on any thread that builds a pipeline; what the
// bins do afterwards runs on the streaming threads.
#pragma once

#include <gst/gst.h>

#include <functional>
#include <vector>

namespace tolvanix::platform::gst {

struct FrameSlot;

// The picture output; the slot must outlive the bin.
GstElement* MakePictureOutput(FrameSlot* slot);
// The sound output; *volume is its volume element (owned by the bin).
GstElement* MakeSoundOutput(GstElement** volume);

// The audio sink for this process: silent and timed in tests and on the
// offscreen platform, the desktop's sound otherwise. It takes stereo float
// samples, the player's own level already applied.
GstElement* MakeAudioSink();
// Makes the audio sinks of outputs built from now on (a test listens with
// it); an empty maker brings the usual sink back. UI thread.
void SetAudioSinkMaker(std::function<GstElement*()> maker);

// A bin of the factories in order, linked one after the other; the made
// elements in *made. nullptr when a factory is missing.
GstElement* MakeBin(const char* const* chain, std::vector<GstElement*>* made);
void AddGhost(GstElement* bin, GstElement* element, const char* padName, const char* ghostName);

}  // namespace tolvanix::platform::gst
