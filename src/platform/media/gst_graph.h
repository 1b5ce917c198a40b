// Inside of the GStreamer engine: the element graph behind one
// FilgraphManager. One pipeline; every filter is one of its direct children
// (an element or a bin), every pin one of that child's pads.
//
// Threads: everything here runs on the UI thread except where a comment
// says "streaming thread"; those parts only copy what they need and set
// flags under a lock, or post a queued call.
#pragma once

#include <gst/gst.h>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/media/filgraph.h"
#include "platform/media/gst_bus_watch.h"
#include "platform/media/gst_ref.h"
#include "platform/media/gst_renderers.h"

class QWidget;

namespace tolvanix::platform::gst {

class VideoSurface;
struct RealMediaIndex;
struct FrameSlot;
class FramePoster;

// A graph that does not get ready in this time fails.
inline constexpr int kReadyTimeoutMs = 10000;
// How long a pipeline or an element may take to stop.
inline constexpr int kStopTimeoutMs = 1000;
// How long the elements that read a file must stand still before what they
// have given is all they will give.
inline constexpr int kIdleMs = 100;

// Brings element to a stop on a thread of its own and waits for that at
// most timeoutMs. One that does not stop in time (a plug-in looping on its
// streaming thread) is left to that thread, which holds a reference to it
// and keep (what its elements still use) until the stop returns, if ever;
// false then, and it is logged.
bool StopElement(GstElement* element, int timeoutMs = kStopTimeoutMs, std::shared_ptr<void> keep = {});

// Whether test holds for element or for anything inside it.
bool AnyElementIn(GstElement* element, const std::function<bool(GstElement*)>& test);

// Whether no streaming task runs in these elements or anything they hold:
// what reads a file stands still once it has read what it will, at the
// file's end or on an error it kept to itself.
bool StreamingIdle(std::initializer_list<GstElement*> elements);

// Notes how long something has held; Held is true once it has held for
// kIdleMs without a break.
class IdleWatch {
  public:
    bool Held(bool now);

  private:
    std::optional<std::chrono::steady_clock::time_point> since_;
};

// Whether data has passed a pin since it was watched (WatchPinData).
void WatchPinData(GstPad* pin);
bool PinSawData(GstPad* pin);
// Ends a stream that has not ended: an end of stream sent into its queue,
// after the data the queue still holds. EndStreamAt takes a source bin's
// pin, whose target is its queue's output.
void EndStreamInto(GstPad* queueInput);
void EndStreamAt(GstPad* pin);
// The input of the queue behind a source bin's pin; none for another pin.
PadRef QueueInputOf(GstPad* pin);

enum class FilterKind { Source, Factory, Grabber, VideoRenderer, AudioRenderer, NullRenderer };

// Errors that never reach the pipeline. parsebin keeps back what an element
// reports while it brings the element up, in case it has to try another;
// a demuxer that reads the file on a thread of its own can find it
// unplayable in that very instant, and nothing else would ever be said.
// The elements that reported an error inside a watched bin are noted here
// (on the thread that reported it).
struct InnerErrors {
    std::mutex mutex;
    std::vector<ElementRef> posters;
};

// Notes the errors reported inside bin from now on.
void WatchInnerErrors(GstElement* bin, const std::shared_ptr<InnerErrors>& errors);
// Whether an element that reported an error still runs inside bin: one that
// parsebin put aside for another is no failure of the file.
bool InnerErrorStands(GstElement* bin, InnerErrors& errors);

// The streams of a source filter, filled by its streaming thread while the
// source looks into the file.
struct SourceStreams {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<PadRef> pins;      // the source bin's ghost pads, in order
    GstElement* reader = nullptr;  // the file's reader and parser, held by the bin
    GstElement* parser = nullptr;
    std::vector<gulong> blockProbes;  // one per pin while the graph is not run yet
    bool noMorePads = false;
    // Data reached a pin: the source has shown all the streams it will.
    std::atomic<bool> dataArrived{false};
    // Data past this time (seconds of the streams' own time; none while
    // negative) is dropped at the pins: a damaged file's time stamp far past
    // the file's length would otherwise hold its sink, the clock running on,
    // long after the data ended.
    std::atomic<double> playsUntil{-1.0};
    // Where the data that has passed the pins ends (seconds), as far as it
    // runs on without a jump ahead: the sound's (negative: no sound yet)
    // and the other streams'; and when data last passed (steady clock).
    std::atomic<double> soundEnd{-1.0};
    std::atomic<double> dataEnd{-1.0};
    std::atomic<std::chrono::steady_clock::rep> lastDataAt{0};
    bool released = false;  // pads found later are dropped, not exposed
    int counter = 0;
    std::shared_ptr<InnerErrors> innerErrors = std::make_shared<InnerErrors>();
};

// Whether a file really takes a seek: some streams claim seeking and then
// never deliver after one. Tried on a pipeline of its own that only parses,
// so a refusal costs nothing but the trial. It starts with the source filter
// and prerolls on its own threads while the graph is built and prerolled;
// Finish blocks the UI thread at most timeoutMs.
//
// For a stream whose length the demuxer only estimates, the trial also reads
// how long it really lasts: from where its first buffer starts to where the
// last one ends, playing the last seconds through.
class SeekTrial {
  public:
    SeekTrial(const QByteArray& uri, const std::shared_ptr<const RealMediaIndex>& index);
    ~SeekTrial();
    SeekTrial(const SeekTrial&) = delete;
    SeekTrial& operator=(const SeekTrial&) = delete;
    // measureEnd: read the stream's end as well, when the seek is taken.
    // rendered: the media types of the streams the graph plays; the
    // trial's other streams are dropped and not waited for (nullptr: all
    // of them are waited for).
    bool Finish(int timeoutMs, bool measureEnd = false, const std::vector<CapsRef>* rendered = nullptr);
    // Stops the trial's pipeline, waiting for it at most timeoutMs.
    void Stop(int timeoutMs = kStopTimeoutMs);
    // How long the stream lasts from its first buffer to the end of its
    // last; known after a Finish that read it.
    std::optional<double> MeasuredLength() const { return measuredLength_; }

    // Streaming threads: the sinks' earliest buffer start and latest end, in
    // the streams' own time.
    struct Ends {
        std::mutex mutex;
        std::optional<double> earliest;
        std::optional<double> latest;
    };
    // Streaming threads: each stream's way to its sink, in the order found.
    struct Branches {
        std::mutex mutex;
        std::vector<PadRef> pads;  // the parser's outputs
        std::vector<ElementRef> sinks;
        // Known once Finish began: the media types that play, and which of
        // them a stream of the trial has taken.
        std::optional<std::vector<CapsRef>> rendered;
        std::vector<bool> taken;
        std::atomic<int> count{0};
        // Under the mutex: whether the stream of this pad plays; one that
        // does not is set aside.
        void Sort(GstPad* pad, GstElement* sink);
    };

  private:
    std::optional<double> ReadLength(int timeoutMs);
    // Waits for the pipeline to settle, at most timeoutMs.
    bool Settles(int timeoutMs);

    ElementRef pipeline_;
    GstElement* reader_ = nullptr;  // held by the pipeline
    GstElement* parser_ = nullptr;
    BusRef bus_;
    std::shared_ptr<Branches> branches_ = std::make_shared<Branches>();
    std::shared_ptr<Ends> ends_ = std::make_shared<Ends>();
    std::optional<double> measuredLength_;
    std::shared_ptr<InnerErrors> innerErrors_ = std::make_shared<InnerErrors>();
    bool started_ = false;
};

// A trial that takes longer than this counts as a refusal.
inline constexpr int kSeekTrialTimeoutMs = 5000;

// The last frame that passed the frame grabber (streaming thread writes).
class GrabberFrames : public IFrameSource {
  public:
    Result<StillFrame> LastFrame() override;
    void Keep(GstBuffer* buffer, GstCaps* caps);

  private:
    std::mutex mutex_;
    Ref<GstBuffer> buffer_;
    CapsRef caps_;
};

struct FilterRec {
    QString name;
    ElementRef element;
    FilterKind kind = FilterKind::Factory;
    std::shared_ptr<SourceStreams> source;   // Source
    std::shared_ptr<GrabberFrames> grabber;  // Grabber
    std::unique_ptr<SeekTrial> trial;        // Source, until the graph first gets ready
    // Source: its demuxer only estimates the length before it has played
    // (MPEG program streams: from the first and last time stamps it finds).
    bool lengthEstimated = false;
    GstElement* graphVolume = nullptr;  // AudioRenderer: owned by the bin
};

class GraphCore : public std::enable_shared_from_this<GraphCore> {
  public:
    GraphCore();
    ~GraphCore();
    GraphCore(const GraphCore&) = delete;
    GraphCore& operator=(const GraphCore&) = delete;

    // --- building (gst_build.cpp)
    Result<GstElement*> AddSource(const QString& path);
    Result<GstElement*> AddFactoryFilter(GstElementFactory* factory);
    Result<GstElement*> AddGrabber();
    HResult RenderPad(GstPad* pad) { return RenderPadAt(pad, 0); }
    HResult RenderFile(const QString& path);
    HResult RemoveFilter(GstElement* element);
    const std::vector<FilterRec>& Filters() const { return filters_; }
    GstElement* Pipeline() const { return pipeline_.get(); }
    const FilterRec* FindFilter(const GstElement* element) const;

    // --- control and position (gst_graph.cpp)
    // Starts the preroll and returns at once; EnsureReady waits for it.
    HResult Prepare();
    // Waits for the preroll, starts the seek asked for before it and
    // returns; the next EnsureReady waits for that seek.
    HResult Cue() { return EnsureReady(false); }
    HResult Run();
    HResult Pause();
    HResult Stop();
    Result<FilterState> State(int timeoutMs);
    bool StreamFailed() const { return ready_ && failed.load(); }
    Result<double> Duration();
    Result<double> Position();
    HResult Seek(double seconds);
    Result<double> StopTime();
    HResult SetStopTime(double seconds);
    Result<double> Rate();
    HResult SetRate(double rate);
    Result<bool> Seekable();

    // --- sound and picture (gst_output.cpp)
    const FilterRec* AudioRenderer() const;
    const FilterRec* VideoRenderer() const;
    Result<std::int32_t> Volume();
    HResult SetVolume(std::int32_t volume);
    std::int32_t windowStyle = 0;
    HResult SetOwner(QWidget* owner);
    QWidget* Owner() const { return owner_; }
    HResult SetDrain(QWidget* drain);
    QWidget* Drain() const { return drain_; }
    Result<std::pair<int, int>> VideoSize();
    HResult CurrentImage(std::int32_t& sizeBytes, std::int32_t* dib);

  private:
    // What the bus tells, noted on the streaming threads; kept apart from
    // the graph, as a pipeline left to stop on its own may still post.
    std::shared_ptr<BusNews> news_ = std::make_shared<BusNews>();
    std::shared_ptr<BusWatch> busWatch_;

  public:
    std::atomic<bool>& eos = news_->ended;
    std::atomic<bool>& failed = news_->failed;

  private:
    Result<GstElement*> OpenSource(const QString& path);
    HResult RenderPadAt(GstPad* pad, int depth);
    HResult RenderOutputs(GstElement* element, int depth);
    bool TryExistingFilters(GstPad* pad, GstCaps* caps, int depth);
    bool TryRenderer(GstPad* pad, GstCaps* caps);
    bool TryFactories(GstPad* pad, GstCaps* caps, int depth);
    void RemoveFiltersFrom(std::size_t index);
    GstElement* AddRecord(FilterRec rec);
    GstElement* MakeVideoRenderer();
    GstElement* MakeAudioRenderer(GstElement** graphVolume);
    void ReleaseSources();
    void TearDownPicture();

    // Brings the graph to a prerolled pause once, at the position asked for
    // before; later calls return at once. Without waitForSeek the seek to
    // that position is only started, and the next call waits for it.
    HResult EnsureReady(bool waitForSeek = true);
    // A graph that did not get ready stays failed.
    HResult GiveUp(HResult hr);
    // An error the engine reported inside a source that kept it from the bus.
    bool SourceFailedInside() const;
    HResult WaitSettled(int timeoutMs);
    // A flushing, accurate seek from start with the stop position set.
    GstEvent* MakeSeek(double rate, double start) const;
    // Where a seek to start goes: the very end has no frame after it, so a
    // seek there goes to the last frame's time instead (the position still
    // reads as the place asked for).
    double SeekTarget(double start);
    // The time between two frames of the rendered picture; a common one
    // when the graph has no picture or its rate is not known.
    double FrameInterval() const;
    HResult DoSeek(double rate, double start);
    void ApplyRunState();
    // Before the first preroll: the duration as the streams' demuxers
    // know it from the file's header, without prerolling; nothing when
    // they cannot tell yet, or only estimate it.
    std::optional<double> HeaderDuration();
    bool LengthEstimated() const;
    // The output pins of every source that are linked downstream.
    std::vector<PadRef> LinkedSourcePins() const;
    // The seek trials of the sources, each waited for once; whether every
    // source takes a seek.
    bool TrialsSeekable();
    // Before the first preroll: moves the sources to the start asked for,
    // so that the graph prerolls there once instead of prerolling at the
    // beginning and again after a seek.
    void StartSourcesAtPending();

    // Ends the streams of the sources that read all they will and left a
    // stream without its end; false when none of them gave any data.
    bool EndStreamsOfIdleSources();
    // Lets the sources' data run to the known length and a little beyond.
    void KeepToLength();
    // Whether every stream played has passed its end and the position lies
    // past the end of the last data.
    bool PastTheData(double seconds) const;
    bool SourcesIdle() const;

    ElementRef pipeline_;
    std::vector<FilterRec> filters_;
    int sourceCount_ = 0;
    // While it plays: how long its sources have stood still, and whether
    // the streams they left without an end were ended since the last seek.
    IdleWatch playingIdle_;
    bool streamsEnded_ = false;
    // An element that did not stop stays in the pipeline, which then goes
    // without waiting for it.
    bool stuck_ = false;
    // What adding a file's source ended with, so that rendering the whole
    // file does not wait for the same answer again.
    std::vector<std::pair<QString, HResult>> failedSources_;

    // What was asked, kept apart from what the pipeline reports.
    FilterState requested_ = FilterState::Stopped;
    bool ready_ = false;
    bool preparing_ = false;  // the preroll has been started
    bool cueing_ = false;     // ready, but its first seek not yet waited for
    std::optional<HResult> broken_;
    std::optional<double> pendingPosition_;
    std::optional<bool> trialsSeekable_;    // known once the trials are done
    std::optional<double> measuredLength_;  // how long the trials found the streams last
    // Where the sources start: start, rate and stop (negative: none); the
    // beginning at the normal rate until they are moved before the preroll.
    struct SourceStart {
        double start = 0.0;
        double rate = 1.0;
        double stop = -1.0;
        bool operator==(const SourceStart&) const = default;
    };
    SourceStart sourceStart_;
    // The start, rate and stop asked for so far.
    SourceStart WantedStart() const;
    std::optional<double> stopTime_;
    double rate_ = 1.0;
    bool seekable_ = false;
    double lastPosition_ = 0.0;
    // Sought to the very end: the position reads as the place sought until
    // the next seek, not as the last frame's time it went to.
    std::optional<double> heldPosition_;
    std::optional<double> duration_;

    // Picture.
    QPointer<QWidget> owner_;
    QPointer<QWidget> drain_;
    std::shared_ptr<FrameSlot> slot_;
    std::unique_ptr<FramePoster> poster_;
    QPointer<VideoSurface> surface_;
};

// Builds the device-independent bitmap of a BGRx frame (see IBasicVideo2).
HResult WriteDib(GstSample* sample, std::int32_t& sizeBytes, std::int32_t* dib);

}  // namespace tolvanix::platform::gst
