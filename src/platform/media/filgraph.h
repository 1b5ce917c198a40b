// The filter-graph engine as the player sees it: one graph object that
// answers through several interfaces (control, position, audio, video
// window, video image, filter removal), and the information objects that
// describe its filters, pins and media types and the registered filters.
//
// Threads: every call is made on the UI thread. The graph plays on the
// engine's own threads. What blocks, and for how long at most:
//   AddSourceFilter, RenderFile: while the file is looked into, 10 s.
//   Prepare never blocks: it only starts the preroll.
//   Cue: while the graph prerolls, 10 s, and the seek trial, 5 s more; it
//     does not wait for the seek it starts.
//   The first of Run, Pause, Duration, CurrentPosition, CanSeek*,
//     VideoWidth/Height and GetCurrentImage: while the graph prerolls, 10 s,
//     and the seek trial, 5 s more; later calls return at once.
//   SetCurrentPosition, SetRate, SetStopTime on a prerolled graph: until the
//     seek has prerolled again, 10 s.
//   RemoveFilter, and the graph's release: while the engine stops, 1 s; a
//     part that does not stop by then (a plug-in looping on its thread) is
//     left to stop on a thread of its own, and a graph that lost a filter
//     that way fails from then on.
// A graph that is not ready in time fails with HResult::Timeout and keeps
// failing; everything else answers at once.
//
// Units: positions, durations and stop times are seconds as doubles; the
// audio volume is in hundredths of a decibel, 0 (full) to -10000 (silent).
// Booleans of the automation style read -1 for true and 0 for false.
#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/media/hresult.h"
#include "platform/win/window_handle.h"

class QWidget;

namespace tolvanix::platform {

class IFilterInfo;
class IPinInfo;
class IMediaTypeInfo;
class IRegFilterInfo;
class IFrameSource;

using FilterInfoPtr = std::shared_ptr<IFilterInfo>;
using PinInfoPtr = std::shared_ptr<IPinInfo>;
using MediaTypeInfoPtr = std::shared_ptr<IMediaTypeInfo>;
using RegFilterInfoPtr = std::shared_ptr<IRegFilterInfo>;

inline constexpr std::int32_t kOaTrue = -1;
inline constexpr std::int32_t kOaFalse = 0;

// Volume of a silent graph; 0 is full volume.
inline constexpr std::int32_t kVolumeSilent = -10000;

// Title of the child window the video renderer creates in its owner.
inline constexpr char kRendererWindowTitle[] = "ActiveMovie Window";

// Registered name of the frame grabber, the filter that keeps the last frame.
inline constexpr char kSampleGrabberName[] = "SampleGrabber";

enum class FilterState : std::int32_t { Stopped = 0, Paused = 1, Running = 2 };

enum class PinDirection : std::int32_t { Input = 0, Output = 1 };

class IMediaControl {
  public:
    virtual ~IMediaControl() = default;
    virtual HResult Run() = 0;
    virtual HResult Pause() = 0;
    // Stops playback where it is; the graph stays built.
    virtual HResult Stop() = 0;
    // Starts getting a built graph ready (its preroll) on the engine's
    // threads and returns at once, so that several graphs get ready side
    // by side; the next call that needs data waits for what is left, within
    // the usual bound. Ok when the graph is ready or on its way already.
    virtual HResult Prepare() { return HResult::Ok; }
    // Waits for the preroll that Prepare started (within the usual bound)
    // and starts the seek to a position asked for before it, without
    // waiting for that seek: several graphs seek side by side. The next
    // call that needs data waits for what is left, within the usual bound.
    virtual HResult Cue() { return HResult::Ok; }
    // Waits up to timeoutMs for a pending change to settle, then tells the
    // state last asked for.
    virtual Result<FilterState> GetState(std::int32_t timeoutMs) = 0;
    // True once a stream of the graph stopped on an error after the graph
    // got ready (a damaged stretch, a decoder that gave up); it stays true.
    // The position then reads as the duration, so a player that only polls
    // the position would take the failure for the end.
    virtual bool StreamFailed() { return false; }
    // Adds a source for the file and renders each of its streams; a source
    // of the same file already in the graph is rendered instead of a second
    // one. False when some streams could not be rendered and others could.
    virtual HResult RenderFile(const QString& path) = 0;
    // Adds the source filter of a file; its output pins are its streams.
    virtual Result<FilterInfoPtr> AddSourceFilter(const QString& path) = 0;
    // The graph's filters, in the order they were added: what building the
    // graph walks.
    virtual Result<std::vector<FilterInfoPtr>> FilterCollection() = 0;
    // The elements the graph really runs, for a look inside: every element
    // of every filter, through every bin, in the order they joined, each
    // named by its factory's long name. A pin's connected pin is the real
    // element's pin across bin borders. Nothing is built through these
    // objects (their pins do not render). A graph whose filters are its
    // elements answers its filters.
    virtual Result<std::vector<FilterInfoPtr>> ElementCollection() { return FilterCollection(); }
    // Every filter that can be added by name (IRegFilterInfo::Filter).
    virtual Result<std::vector<RegFilterInfoPtr>> RegFilterCollection() = 0;
};

class IMediaPosition {
  public:
    virtual ~IMediaPosition() = default;
    virtual Result<double> Duration() = 0;
    // Never jumps back on a failed read: the last good value is kept. After
    // the end of the stream it reads as the duration.
    virtual Result<double> CurrentPosition() = 0;
    // A seek; it also sets the stop position (StopTime).
    virtual HResult SetCurrentPosition(double seconds) = 0;
    virtual Result<double> StopTime() = 0;
    virtual HResult SetStopTime(double seconds) = 0;
    virtual Result<double> Rate() = 0;
    // Positive rates only; a refused rate leaves the old one.
    virtual HResult SetRate(double rate) = 0;
    // kOaTrue only when a seek was tried and the stream took it.
    virtual Result<std::int32_t> CanSeekForward() = 0;
    virtual Result<std::int32_t> CanSeekBackward() = 0;
};

class IBasicAudio {
  public:
    virtual ~IBasicAudio() = default;
    // NotImpl for a graph without sound.
    virtual Result<std::int32_t> Volume() = 0;
    virtual HResult SetVolume(std::int32_t volume) = 0;
};

class IVideoWindow {
  public:
    virtual ~IVideoWindow() = default;
    // All NoInterface for a graph without a picture.
    virtual Result<std::int32_t> WindowStyle() = 0;
    virtual HResult SetWindowStyle(std::int32_t style) = 0;
    // The renderer's window becomes a child titled kRendererWindowTitle of
    // the owner, first sized to the owner; nullptr takes it out again.
    virtual Result<QWidget*> Owner() = 0;
    virtual HResult SetOwner(QWidget* owner) = 0;
    // Mouse and key input on the renderer's window goes to this window.
    virtual Result<QWidget*> MessageDrain() = 0;
    virtual HResult SetMessageDrain(QWidget* drain) = 0;

    // The same through window handles, as the player keeps its windows:
    // 0 lets go; a handle of no live window gives InvalidArg.
    HResult SetOwnerWindow(Hwnd owner);
    HResult SetMessageDrainWindow(Hwnd drain);
};

class IBasicVideo2 {
  public:
    virtual ~IBasicVideo2() = default;
    virtual Result<std::int32_t> VideoWidth() = 0;
    virtual Result<std::int32_t> VideoHeight() = 0;
    // The frame the renderer shows as a packed device-independent bitmap: a
    // 40-byte header (size, width, height, planes 1, 32 bits per pixel,
    // uncompressed) and right behind it the rows from the bottom up, 4 bytes
    // a pixel (blue, green, red, unused). With dib == nullptr only sizeBytes
    // is set to what is needed; a smaller buffer gives OutOfMemory.
    virtual HResult GetCurrentImage(std::int32_t& sizeBytes, std::int32_t* dib) = 0;
};

class IFilterGraph {
  public:
    virtual ~IFilterGraph() = default;
    // Takes one filter out of the graph, with its connections.
    virtual HResult RemoveFilter(const FilterInfoPtr& filter) = 0;
};

// The graph manager: one object, all interfaces.
class FilgraphManager : public IMediaControl,
                        public IMediaPosition,
                        public IBasicAudio,
                        public IVideoWindow,
                        public IBasicVideo2,
                        public IFilterGraph {};

using FilgraphPtr = std::shared_ptr<FilgraphManager>;

// The media type of a connection, from its caps: the part of the caps' name
// before "/" is the type; the rest is the subtype, followed by the caps'
// format in brackets where they name one ("x-raw (I420)").
class IMediaTypeInfo {
  public:
    virtual ~IMediaTypeInfo() = default;
    virtual QString Type() const = 0;     // "video", "audio", ...
    virtual QString Subtype() const = 0;  // "x-h264", "x-raw (F32LE)", ...
};

class IFilterInfo {
  public:
    virtual ~IFilterInfo() = default;
    virtual Result<QString> Name() = 0;
    virtual Result<std::vector<PinInfoPtr>> Pins() = 0;
    virtual Result<std::int32_t> IsFileSource() = 0;
    // The frame grabber's frames; nullptr for every other filter.
    virtual std::shared_ptr<IFrameSource> FrameSource() = 0;
};

class IPinInfo {
  public:
    virtual ~IPinInfo() = default;
    virtual Result<QString> Name() = 0;
    virtual Result<PinDirection> Direction() = 0;
    // NotConnected when the pin has no connected pin.
    virtual Result<PinInfoPtr> ConnectedTo() = 0;
    virtual Result<FilterInfoPtr> FilterInfo() = 0;
    // NotConnected when the pin has no connected pin.
    virtual Result<MediaTypeInfoPtr> ConnectionMediaType() = 0;
    // Connects an output pin onward through filters already in the graph
    // first, then through others, down to a renderer.
    virtual HResult Render() = 0;
};

class IRegFilterInfo {
  public:
    virtual ~IRegFilterInfo() = default;
    virtual QString Name() const = 0;
    // Creates the filter and adds it to the graph the collection came from.
    virtual Result<FilterInfoPtr> Filter() = 0;
};

// A frame of the grabber: 32-bit pixels (QImage::Format_RGB32), width and
// height in pixels.
struct StillFrame {
    QImage bitmap;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

class IFrameSource {
  public:
    virtual ~IFrameSource() = default;
    // Unexpected until a frame has passed.
    virtual Result<StillFrame> LastFrame() = 0;
};

}  // namespace tolvanix::platform
