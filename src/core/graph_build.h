// Building the filter graph of a file: readiness of the media framework and
// of the two helpers the graph builder uses, the graph objects of the open
// file, and the build itself (preferred filters, the optional frame grabber,
// every output pin of the source rendered, the filters rendering did not use
// taken out again, and rendering the whole file when a step fails).
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

#include "platform/media/cap_still.h"
#include "platform/media/filgraph.h"

namespace tolvanix {

// --- GraphObjects: references of the main graph --------------------------------
// Several interfaces of one graph object; ReleaseGraph lets them go in a
// fixed order. Empty while nothing is open. None of them is freed at exit.
extern platform::FilgraphPtr& gMediaControl;  // the main graph (IMediaControl)
extern std::shared_ptr<platform::IMediaPosition>& gMediaPosition;
extern std::shared_ptr<platform::IBasicAudio>& gBasicAudio;
extern std::shared_ptr<platform::IVideoWindow>& gVideoWindow;
extern std::shared_ptr<platform::IBasicVideo2>& gBasicVideo;
// Bound to the frame grabber of the last graph that got one; outlives the
// graph and is consulted only while gGrabberReady is 1.
extern std::shared_ptr<platform::CapStill>& gStillCapture;
// A second graph of the same file for picture saving; never run.
extern platform::FilgraphPtr& gAltGraph;

// True when a filter graph can be made: GStreamer and its core elements are
// there at run time. The graph made to find out is let go at once.
bool CheckDirectShow();
// True when a still-capture object can be made (our own, always in the build).
bool CheckCapStill();
// True when a filter-removal object can be made (our own, always in the build).
bool CheckFSFWrap();

// Builds the main or the alternate graph of the file; sets gGrabberReady
// when the build got that far.
void BuildGraph(const platform::FilgraphPtr& graph, const QString& path);
// The same without the frame grabber (the segment preview's graphs).
void BuildPreviewGraph(const platform::FilgraphPtr& graph, const QString& path);

// Adds the registered filter of that exact name unless the graph holds one
// of that name already (in any letter case); the filter added, or nullptr.
platform::FilterInfoPtr AddPreferredFilter(const platform::FilgraphPtr& graph, const QString& name);
// 1 when a filter of the graph has that name, ignoring case; else 0.
std::int16_t GraphHasFilter(const platform::FilgraphPtr& graph, const QString& name);
// Adds the frame grabber and binds a new still capture to it.
platform::FilterInfoPtr AddSampleGrabber(const platform::FilgraphPtr& graph);
// Keeps a fully connected frame grabber (gGrabberReady = 1), takes any
// other out (gGrabberReady = 0).
void CheckSampleGrabber(const platform::FilgraphPtr& graph);
// Takes the filter of that exact name out when rendering left it unconnected.
void RemoveUnusedFilter(const platform::FilgraphPtr& graph, const QString& name);
// Takes one filter out of the graph; failures ignored.
void RemoveGraphFilter(const platform::FilgraphPtr& graph, const platform::FilterInfoPtr& filter);
// Renders the whole file on the graph in one call, after taking out what a
// failed build left of the file's source; failures ignored.
void RenderFileFallback(const platform::FilgraphPtr& graph, const QString& path);

}  // namespace tolvanix
