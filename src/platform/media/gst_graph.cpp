// The graph's run state and position: what was asked is kept apart from what
// the pipeline reports. The pipeline stays unrun while the graph is built;
// its length comes from the file's header where the demuxers know it, and
// the first call that needs data prerolls it (at most kReadyTimeoutMs), at
// the start asked for before. Whether it seeks is what a trial seek on a
// pipeline of its own answers, which is how a stream that claims seeking
// but refuses it is found out.
#include <QThread>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/media/gst_graph.h"
#include "platform/media/gst_log.h"
#include "platform/media/video_surface.h"

namespace tolvanix::platform::gst {

namespace {

GstClockTime ToClock(double seconds) {
    return static_cast<GstClockTime>(std::llround(seconds * static_cast<double>(GST_SECOND)));
}

double ToSeconds(gint64 time) {
    return static_cast<double>(time) / static_cast<double>(GST_SECOND);
}

// --- errors kept from the bus -------------------------------------------------

GQuark InnerErrorsQuark() {
    static const GQuark quark = g_quark_from_static_string("tolvanix-inner-errors");
    return quark;
}

// The engine's hook on every message an element posts, before any bin sees
// it. Runs on the posting thread.
void OnPostMessage(GObject*, GstClockTime, GstElement* element, GstMessage* message) {
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR || element == nullptr) return;
    GstObject* object = GST_OBJECT(gst_object_ref(element));
    while (object != nullptr) {
        if (auto* watch = static_cast<std::shared_ptr<InnerErrors>*>(
                g_object_get_qdata(G_OBJECT(object), InnerErrorsQuark()))) {
            std::lock_guard lock((*watch)->mutex);
            (*watch)->posters.push_back(ElementRef::Borrow(element));
            gst_object_unref(object);
            return;
        }
        GstObject* parent = gst_object_get_parent(object);
        gst_object_unref(object);
        object = parent;
    }
}

// A tracer of our own that only carries the hook.
struct ErrorWatcher {
    GstTracer parent;
};
struct ErrorWatcherClass {
    GstTracerClass parentClass;
};

GType ErrorWatcherType() {
    static const GType type =
        g_type_register_static_simple(GST_TYPE_TRACER, "TolvanixErrorWatcher", sizeof(ErrorWatcherClass),
                                      nullptr, sizeof(ErrorWatcher), nullptr, GTypeFlags(0));
    return type;
}

// Once, before the first pipeline: the hooks are not meant to change while
// elements post.
void InstallErrorWatcher() {
    auto* watcher = GST_TRACER(g_object_new(ErrorWatcherType(), nullptr));
    gst_object_ref_sink(watcher);
    gst_tracing_register_hook(watcher, "element-post-message-pre", G_CALLBACK(OnPostMessage));
    gst_object_unref(watcher);  // the hook holds its own reference
}

}  // namespace

bool StopElement(GstElement* element, int timeoutMs, std::shared_ptr<void> keep) {
    // Nothing streams in an element that never started; a bin's elements
    // may have started on their own.
    if (!AnyElementIn(element, [](GstElement* e) {
            GST_OBJECT_LOCK(e);
            const bool started =
                GST_STATE(e) != GST_STATE_NULL || GST_STATE_PENDING(e) != GST_STATE_VOID_PENDING;
            GST_OBJECT_UNLOCK(e);
            return started;
        }))
        return true;
    struct Stop {
        std::mutex mutex;
        std::condition_variable done;
        bool stopped = false;
    };
    auto stop = std::make_shared<Stop>();
    ElementRef ref = ElementRef::Borrow(element);
    try {
        std::thread([ref = std::move(ref), keep = std::move(keep), stop]() mutable {
            gst_element_set_state(ref.get(), GST_STATE_NULL);
            // The caller's references are the last ones when it still waits.
            ref = ElementRef();
            keep.reset();
            {
                std::lock_guard lock(stop->mutex);
                stop->stopped = true;
            }
            stop->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: stopped here, as it always was.
        gst_element_set_state(element, GST_STATE_NULL);
        return true;
    }
    std::unique_lock lock(stop->mutex);
    if (stop->done.wait_for(lock, std::chrono::milliseconds(std::max(0, timeoutMs)),
                            [&] { return stop->stopped; }))
        return true;
    GCharHolder name(gst_element_get_name(element));
    qCWarning(lcMedia, "%s did not stop in %d ms; it is left to stop on a thread of its own", name.get(),
              timeoutMs);
    return false;
}

namespace {

bool TaskRuns(GstPad* pad) {
    GST_OBJECT_LOCK(pad);
    GstTask* task = GST_PAD_TASK(pad);
    if (task != nullptr) gst_object_ref(task);
    GST_OBJECT_UNLOCK(pad);
    if (task == nullptr) return false;
    const bool runs = gst_task_get_state(task) == GST_TASK_STARTED;
    gst_object_unref(task);
    return runs;
}

bool ElementStreams(GstElement* element) {
    std::vector<PadRef> pads;
    GST_OBJECT_LOCK(element);
    for (GList* l = element->pads; l; l = l->next) pads.push_back(PadRef::Borrow(GST_PAD(l->data)));
    GST_OBJECT_UNLOCK(element);
    return std::any_of(pads.begin(), pads.end(), [](const PadRef& pad) { return TaskRuns(pad.get()); });
}

}  // namespace

bool AnyElementIn(GstElement* element, const std::function<bool(GstElement*)>& test) {
    if (test(element)) return true;
    if (!GST_IS_BIN(element)) return false;
    bool found = false;
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(element));
    GValue item = G_VALUE_INIT;
    bool done = false;
    while (!done && !found) {
        switch (gst_iterator_next(it, &item)) {
            case GST_ITERATOR_OK:
                found = test(GST_ELEMENT(g_value_get_object(&item)));
                g_value_reset(&item);
                break;
            case GST_ITERATOR_RESYNC:
                gst_iterator_resync(it);
                break;
            default:
                done = true;
                break;
        }
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return found;
}

bool StreamingIdle(std::initializer_list<GstElement*> elements) {
    return std::none_of(elements.begin(), elements.end(), [](GstElement* element) {
        return element != nullptr && AnyElementIn(element, ElementStreams);
    });
}

bool IdleWatch::Held(bool now) {
    const auto at = std::chrono::steady_clock::now();
    if (!now) {
        since_.reset();
        return false;
    }
    if (!since_) since_ = at;
    return at - *since_ >= std::chrono::milliseconds(kIdleMs);
}

namespace {

GQuark PinDataQuark() {
    static const GQuark quark = g_quark_from_static_string("tolvanix-pin-data");
    return quark;
}

}  // namespace

void WatchPinData(GstPad* pin) {
    gst_pad_add_probe(
        pin, static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
        [](GstPad* pad, GstPadProbeInfo*, gpointer) {
            g_object_set_qdata(G_OBJECT(pad), PinDataQuark(), GINT_TO_POINTER(1));
            return GST_PAD_PROBE_REMOVE;
        },
        nullptr, nullptr);
}

bool PinSawData(GstPad* pin) {
    return g_object_get_qdata(G_OBJECT(pin), PinDataQuark()) != nullptr;
}

void EndStreamInto(GstPad* queueInput) {
    if (queueInput != nullptr && !GST_PAD_IS_EOS(queueInput))
        gst_pad_send_event(queueInput, gst_event_new_eos());
}

PadRef QueueInputOf(GstPad* pin) {
    if (!GST_IS_GHOST_PAD(pin)) return {};
    // The pin's target is the output of its stream's queue.
    PadRef target = PadRef::Adopt(gst_ghost_pad_get_target(GST_GHOST_PAD(pin)));
    ElementRef queue = target ? ElementRef::Adopt(gst_pad_get_parent_element(target.get())) : ElementRef();
    return queue ? PadRef::Adopt(gst_element_get_static_pad(queue.get(), "sink")) : PadRef();
}

void EndStreamAt(GstPad* pin) {
    if (GST_PAD_IS_EOS(pin)) return;
    EndStreamInto(QueueInputOf(pin).get());
}

void WatchInnerErrors(GstElement* bin, const std::shared_ptr<InnerErrors>& errors) {
    g_object_set_qdata_full(G_OBJECT(bin), InnerErrorsQuark(), new std::shared_ptr<InnerErrors>(errors),
                            [](gpointer data) { delete static_cast<std::shared_ptr<InnerErrors>*>(data); });
}

bool InnerErrorStands(GstElement* bin, InnerErrors& errors) {
    std::vector<ElementRef> posters;
    {
        std::lock_guard lock(errors.mutex);
        posters = errors.posters;
    }
    for (const ElementRef& poster : posters) {
        // Kept and brought up: it runs with what it found. An element that
        // failed to come up is stopped and taken out for the next one.
        GstState state = GST_STATE_VOID_PENDING;
        GST_OBJECT_LOCK(poster.get());
        state = GST_STATE(poster.get());
        GST_OBJECT_UNLOCK(poster.get());
        if (gst_object_has_as_ancestor(GST_OBJECT(poster.get()), GST_OBJECT(bin)) &&
            state >= GST_STATE_PAUSED)
            return true;
    }
    return false;
}

bool InitializeEngine() {
    static const bool ready = [] {
        // Each graph streams on threads of its own, made for it and gone
        // with it, and the allocator gives threads new arenas of their own
        // up to eight per core. A player that opens file after file spreads
        // its buffers over ever more arenas, each keeping pages it cannot
        // give back, and grows by megabytes in a few hundred opens; two
        // arenas hold it, at no cost to the decoding worth measuring.
        mallopt(M_ARENA_MAX, kAllocatorArenas);
        GError* error = nullptr;
        const bool initialized = gst_init_check(nullptr, nullptr, &error);
        LogGError("starting GStreamer", error);
        g_clear_error(&error);
        if (initialized) InstallErrorWatcher();
        return initialized;
    }();
    return ready;
}

void EnsureInitialized() {
    // Fails as gst_init does, with GStreamer's own message.
    if (!InitializeEngine()) gst_init(nullptr, nullptr);
}

GraphCore::GraphCore() {
    EnsureInitialized();
    pipeline_ = ElementRef::Sink(gst_pipeline_new(nullptr));
    busWatch_ = std::make_shared<BusWatch>(pipeline_.get(), news_);
}

GraphCore::~GraphCore() {
    // Drawing stops first, then the streaming threads, then the window goes.
    if (slot_) {
        std::lock_guard lock(slot_->mutex);
        slot_->alive = false;
    }
    ReleaseSources();
    for (const auto& rec : filters_) gst_element_set_locked_state(rec.element.get(), FALSE);
    // The picture output paints into the slot, and the bus is heard, for as
    // long as the pipeline runs. With a part that did not stop, the whole
    // pipeline is left to its thread with both.
    StopElement(
        pipeline_.get(), stuck_ ? 0 : kStopTimeoutMs,
        std::make_shared<std::pair<decltype(slot_), decltype(busWatch_)>>(slot_, std::move(busWatch_)));
    TearDownPicture();
    // The streaming threads are gone; what they freed stays in their
    // allocator arenas unless it is given back, and a player that opens
    // file after file would keep growing by it.
    malloc_trim(0);
}

void GraphCore::ReleaseSources() {
    for (const auto& rec : filters_) {
        if (!rec.source) continue;
        std::lock_guard lock(rec.source->mutex);
        rec.source->released = true;
        for (std::size_t i = 0; i < rec.source->pins.size(); ++i) {
            GstPad* pin = rec.source->pins[i].get();
            // A stream nothing was rendered for is dropped, so that it does
            // not stop the source.
            if (!gst_pad_is_linked(pin)) {
                gst_pad_add_probe(
                    pin,
                    static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                    [](GstPad*, GstPadProbeInfo*, gpointer) { return GST_PAD_PROBE_DROP; }, nullptr, nullptr);
            }
            if (rec.source->blockProbes[i] != 0) gst_pad_remove_probe(pin, rec.source->blockProbes[i]);
            rec.source->blockProbes[i] = 0;
        }
    }
}

bool GraphCore::SourceFailedInside() const {
    for (const auto& rec : filters_) {
        if (rec.source && InnerErrorStands(rec.element.get(), *rec.source->innerErrors)) return true;
    }
    return false;
}

void GraphCore::KeepToLength() {
    // The position stops at the length in any case; a second more keeps
    // every stream's last data.
    constexpr double kPastLength = 1.0;
    if (!duration_) return;
    for (const auto& rec : filters_) {
        if (rec.source) rec.source->playsUntil = *duration_ + kPastLength;
    }
}

bool GraphCore::SourcesIdle() const {
    bool any = false;
    for (const auto& rec : filters_) {
        if (!rec.source) continue;
        any = true;
        if (!StreamingIdle({rec.source->reader, rec.source->parser})) return false;
    }
    return any;
}

bool GraphCore::EndStreamsOfIdleSources() {
    bool data = false;
    for (const PadRef& pin : LinkedSourcePins()) {
        data = data || PinSawData(pin.get());
        EndStreamAt(pin.get());
    }
    return data;
}

HResult GraphCore::WaitSettled(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    IdleWatch idle;
    bool ended = false;
    for (;;) {
        if (failed.load() || SourceFailedInside()) return HResult::Fail;
        const GstStateChangeReturn ret =
            gst_element_get_state(pipeline_.get(), nullptr, nullptr, 20 * GST_MSECOND);
        if (ret == GST_STATE_CHANGE_SUCCESS || ret == GST_STATE_CHANGE_NO_PREROLL) return HResult::Ok;
        if (ret == GST_STATE_CHANGE_FAILURE) return HResult::Fail;
        // Sources that have read all they will and left a stream without
        // its end (a damaged file's demuxer stops without a word): the
        // streams end there and what came plays; with nothing at all, the
        // file has nothing to play.
        if (!ended && idle.Held(SourcesIdle())) {
            ended = true;
            if (!EndStreamsOfIdleSources()) return HResult::CannotRender;
        }
        if (std::chrono::steady_clock::now() >= deadline) return HResult::Timeout;
    }
}

HResult GraphCore::Prepare() {
    if (broken_) return *broken_;
    if (ready_ || preparing_) return HResult::Ok;
    bool rendered = false;
    for (const auto& rec : filters_)
        rendered |= rec.kind == FilterKind::VideoRenderer || rec.kind == FilterKind::AudioRenderer;
    if (!rendered) return HResult::Unexpected;
    // Everything else pauses first; then the sources, already paused on
    // their own, join the pipeline and let their data go.
    if (gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        broken_ = HResult::Fail;
        return *broken_;
    }
    for (const auto& rec : filters_) {
        if (rec.source) gst_element_set_locked_state(rec.element.get(), FALSE);
    }
    ReleaseSources();
    preparing_ = true;
    return HResult::Ok;
}

HResult GraphCore::EnsureReady(bool waitForSeek) {
    if (broken_) return *broken_;
    if (ready_) {
        if (!cueing_ || !waitForSeek) return HResult::Ok;
        cueing_ = false;
        const HResult settled = WaitSettled(kReadyTimeoutMs);
        return Failed(settled) ? GiveUp(settled) : HResult::Ok;
    }
    const HResult begun = Prepare();
    if (Failed(begun)) return begun;
    HResult hr = WaitSettled(kReadyTimeoutMs);
    if (Succeeded(hr)) {
        ready_ = true;
        // A duration read from the header before stays what the graph
        // reports.
        gint64 duration = 0;
        if (!duration_ && gst_element_query_duration(pipeline_.get(), GST_FORMAT_TIME, &duration) &&
            duration > 0)
            duration_ = ToSeconds(duration);
        seekable_ = TrialsSeekable();
        // How long a stream whose length was only estimated really lasts.
        if (measuredLength_ && *measuredLength_ > duration_.value_or(0.0)) duration_ = measuredLength_;
        KeepToLength();
        // A position and rate asked for before come in with the first seek,
        // unless the sources already started there. The beginning at the
        // normal rate needs no seek: the graph prerolled there.
        const SourceStart wanted = WantedStart();
        const bool started = sourceStart_ == wanted;
        if (started && seekable_) lastPosition_ = wanted.start;
        if (seekable_ && !started) {
            seekable_ = Succeeded(DoSeek(rate_, wanted.start));
            if (seekable_ && !waitForSeek)
                cueing_ = true;
            else
                hr = WaitSettled(kReadyTimeoutMs);
        }
        if (!seekable_) {
            rate_ = 1.0;
            lastPosition_ = 0.0;
            heldPosition_.reset();
        }
        pendingPosition_.reset();
    }
    if (Failed(hr)) return GiveUp(hr);
    ApplyRunState();
    return HResult::Ok;
}

HResult GraphCore::GiveUp(HResult hr) {
    // What held the graph up, for whoever asked for the graph dumps
    // (GST_DEBUG_DUMP_DOT_DIR); nothing is written otherwise.
    GST_DEBUG_BIN_TO_DOT_FILE_WITH_TS(GST_BIN(pipeline_.get()), GST_DEBUG_GRAPH_SHOW_ALL,
                                      "tolvanix-not-ready");
    for (const auto& rec : filters_) {
        if (rec.source)
            GST_DEBUG_BIN_TO_DOT_FILE_WITH_TS(GST_BIN(rec.element.get()), GST_DEBUG_GRAPH_SHOW_ALL,
                                              "tolvanix-not-ready-source");
    }
    broken_ = hr;
    if (!stuck_ && !StopElement(pipeline_.get(), kStopTimeoutMs, slot_)) stuck_ = true;
    return hr;
}

void GraphCore::ApplyRunState() {
    gst_element_set_state(pipeline_.get(),
                          requested_ == FilterState::Running ? GST_STATE_PLAYING : GST_STATE_PAUSED);
}

GstEvent* GraphCore::MakeSeek(double rate, double start) const {
    const double end = stopTime_.value_or(duration_.value_or(-1.0));
    // Every seek names its stop, so an earlier one never lingers.
    const bool toEnd = !stopTime_ || (duration_ && end >= *duration_);
    return gst_event_new_seek(
        rate, GST_FORMAT_TIME, static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
        GST_SEEK_TYPE_SET, static_cast<gint64>(ToClock(start)), GST_SEEK_TYPE_SET,
        toEnd ? static_cast<gint64>(GST_CLOCK_TIME_NONE) : static_cast<gint64>(ToClock(end)));
}

double GraphCore::FrameInterval() const {
    constexpr double kCommonInterval = 0.04;  // 25 frames a second
    for (const PadRef& pin : LinkedSourcePins()) {
        CapsRef caps = CapsRef::Adopt(gst_pad_get_current_caps(pin.get()));
        if (!caps || gst_caps_is_empty(caps.get())) continue;
        const GstStructure* structure = gst_caps_get_structure(caps.get(), 0);
        gint num = 0;
        gint den = 0;
        if (g_str_has_prefix(gst_structure_get_name(structure), "video/") &&
            gst_structure_get_fraction(structure, "framerate", &num, &den) && num > 0 && den > 0)
            return static_cast<double>(den) / static_cast<double>(num);
    }
    return kCommonInterval;
}

double GraphCore::SeekTarget(double start) {
    if (!duration_) duration_ = HeaderDuration();
    if (!duration_) return start;
    // An accurate seek shows the frame that covers its start: one frame's
    // time before the end is the last frame.
    const double last = std::max(0.0, *duration_ - FrameInterval());
    return start > last ? last : start;
}

HResult GraphCore::DoSeek(double rate, double start) {
    const double target = SeekTarget(start);
    if (!gst_element_send_event(pipeline_.get(), MakeSeek(rate, target))) return HResult::NotSeekable;
    eos = false;
    streamsEnded_ = false;
    playingIdle_ = IdleWatch();
    for (const auto& rec : filters_) {
        if (!rec.source) continue;
        rec.source->soundEnd = -1.0;
        rec.source->dataEnd = -1.0;
    }
    lastPosition_ = start;
    if (target != start)
        heldPosition_ = start;
    else
        heldPosition_.reset();
    return HResult::Ok;
}

bool GraphCore::TrialsSeekable() {
    // Seekability is what a real seek answers, not what the stream claims;
    // the trial runs beside the graph, so a refusal does not leave the
    // graph stuck. Not every stream answers the seeking question (the MIDI
    // parser seeks but does not say so), so the trial alone decides.
    bool all = trialsSeekable_.value_or(true);
    for (auto& rec : filters_) {
        if (!rec.source || !rec.trial) continue;
        // The media types of the streams that play.
        std::vector<CapsRef> rendered;
        {
            std::lock_guard lock(rec.source->mutex);
            for (const PadRef& pin : rec.source->pins) {
                CapsRef caps = CapsRef::Adopt(gst_pad_get_current_caps(pin.get()));
                if (caps && gst_pad_is_linked(pin.get())) rendered.push_back(std::move(caps));
            }
        }
        all = all && rec.trial->Finish(kSeekTrialTimeoutMs, rec.lengthEstimated, &rendered);
        if (const auto length = rec.trial->MeasuredLength())
            measuredLength_ = std::max(measuredLength_.value_or(0.0), *length);
        rec.trial.reset();
    }
    trialsSeekable_ = all;
    return all;
}

bool GraphCore::LengthEstimated() const {
    return std::any_of(filters_.begin(), filters_.end(),
                       [](const FilterRec& rec) { return rec.lengthEstimated; });
}

std::optional<double> GraphCore::HeaderDuration() {
    if (failed.load() || LengthEstimated()) return std::nullopt;
    // The longest of the streams that are rendered, as the whole graph
    // would answer once prerolled.
    std::optional<double> longest;
    for (const PadRef& pin : LinkedSourcePins()) {
        gint64 duration = 0;
        if (gst_pad_query_duration(pin.get(), GST_FORMAT_TIME, &duration) && duration > 0)
            longest = std::max(longest.value_or(0.0), ToSeconds(duration));
    }
    return longest;
}

std::vector<PadRef> GraphCore::LinkedSourcePins() const {
    std::vector<PadRef> linked;
    for (const auto& rec : filters_) {
        if (!rec.source) continue;
        std::vector<PadRef> pins;
        {
            std::lock_guard lock(rec.source->mutex);
            pins = rec.source->pins;
        }
        for (PadRef& pin : pins)
            if (gst_pad_is_linked(pin.get())) linked.push_back(std::move(pin));
    }
    return linked;
}

GraphCore::SourceStart GraphCore::WantedStart() const {
    return {pendingPosition_.value_or(0.0), rate_, stopTime_.value_or(-1.0)};
}

void GraphCore::StartSourcesAtPending() {
    if (ready_ || preparing_ || !pendingPosition_ || !trialsSeekable_.value_or(false)) return;
    const SourceStart wanted = WantedStart();
    if (sourceStart_ == wanted) return;
    // Each source is still paused on its own with its data held at its
    // pins: a seek sent up one of its rendered pins moves all its streams,
    // and the data that waits is the data from there on.
    bool moved = true;
    const double target = SeekTarget(wanted.start);
    GstEvent* seek = MakeSeek(rate_, target);
    for (const auto& rec : filters_) {
        if (!rec.source) continue;
        PadRef pin;
        {
            std::lock_guard lock(rec.source->mutex);
            for (const PadRef& p : rec.source->pins) {
                if (gst_pad_is_linked(p.get())) {
                    pin = p;
                    break;
                }
            }
        }
        moved = moved && pin && gst_pad_send_event(pin.get(), gst_event_ref(seek));
    }
    gst_event_unref(seek);
    // Otherwise the first preroll is followed by the seek, as for any other.
    if (!moved) return;
    sourceStart_ = wanted;
    eos = false;
    lastPosition_ = wanted.start;
    if (target != wanted.start)
        heldPosition_ = wanted.start;
    else
        heldPosition_.reset();
}

HResult GraphCore::Run() {
    if (broken_) return *broken_;
    requested_ = FilterState::Running;
    const HResult hr = EnsureReady();
    if (Failed(hr)) return hr;
    ApplyRunState();
    return HResult::Ok;
}

HResult GraphCore::Pause() {
    if (broken_) return *broken_;
    requested_ = FilterState::Paused;
    const HResult hr = EnsureReady();
    if (Failed(hr)) return hr;
    ApplyRunState();
    return HResult::Ok;
}

HResult GraphCore::Stop() {
    if (broken_) return *broken_;
    requested_ = FilterState::Stopped;
    if (ready_) ApplyRunState();
    return HResult::Ok;
}

Result<FilterState> GraphCore::State(int timeoutMs) {
    if (broken_) return *broken_;
    if (ready_) WaitSettled(std::max(0, timeoutMs));
    return requested_;
}

Result<double> GraphCore::Duration() {
    if (broken_) return *broken_;
    // Known from the header, the duration needs no preroll: the graph then
    // prerolls once, where it is asked to start.
    if (!ready_ && !duration_) duration_ = HeaderDuration();
    if (!ready_ && duration_) return *duration_;
    const HResult hr = EnsureReady();
    if (Failed(hr)) return hr;
    if (!duration_) {
        gint64 duration = 0;
        if (gst_element_query_duration(pipeline_.get(), GST_FORMAT_TIME, &duration) && duration > 0)
            duration_ = ToSeconds(duration);
    }
    if (!duration_) return HResult::Fail;
    return *duration_;
}

Result<double> GraphCore::Position() {
    if (pendingPosition_ && !ready_) return *pendingPosition_;
    const HResult hr = EnsureReady();
    if (Failed(hr)) return hr;
    // Sources that have read all they will while a stream they play has
    // not ended (a damaged file whose demuxer stops without a word): the
    // streams end there.
    if (!eos.load() && !streamsEnded_ && playingIdle_.Held(SourcesIdle())) {
        streamsEnded_ = true;
        EndStreamsOfIdleSources();
    }
    // The end, and a stream that failed while playing, read as the end, so
    // that the player moves on instead of waiting on a frozen position.
    if ((eos.load() || failed.load()) && duration_) return lastPosition_ = *duration_;
    if (heldPosition_) return lastPosition_ = *heldPosition_;
    gint64 position = 0;
    if (gst_element_query_position(pipeline_.get(), GST_FORMAT_TIME, &position) && position >= 0) {
        double seconds = ToSeconds(position);
        // Every stream has come to its end and the clock has run on past
        // the last data (a file whose header claims more than its data
        // holds, a sink that waits out a damaged time stamp): that is the
        // end of the file, whatever its header says.
        if (duration_ && requested_ == FilterState::Running && PastTheData(seconds)) {
            eos = true;
            return lastPosition_ = *duration_;
        }
        if (duration_ && seconds > *duration_) seconds = *duration_;
        lastPosition_ = seconds;
    }
    return lastPosition_;
}

bool GraphCore::PastTheData(double seconds) const {
    // Beyond the end of the last data by more than this, and with no data
    // for as long, nothing is left.
    constexpr double kPastData = 1.0;
    constexpr auto kStill = std::chrono::seconds(1);
    const std::vector<PadRef> pins = LinkedSourcePins();
    if (pins.empty()) return false;
    double sound = -1.0;
    double other = -1.0;
    std::chrono::steady_clock::rep last = 0;
    for (const auto& rec : filters_) {
        if (!rec.source) continue;
        sound = std::max(sound, rec.source->soundEnd.load());
        other = std::max(other, rec.source->dataEnd.load());
        last = std::max(last, rec.source->lastDataAt.load());
    }
    const auto still = std::chrono::steady_clock::now() -
                       std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(last));
    if (still < kStill) return false;
    const auto ended = [](const PadRef& pin) {
        const PadRef input = QueueInputOf(pin.get());
        return input && GST_PAD_IS_EOS(input.get());
    };
    const auto isSound = [](const PadRef& pin) {
        CapsRef caps = CapsRef::Adopt(gst_pad_get_current_caps(pin.get()));
        return caps && !gst_caps_is_empty(caps.get()) &&
               g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps.get(), 0)), "audio/");
    };
    // A sink that waits out a damaged time stamp of the sound holds its
    // source back: the sound's data stands still short of the clock while
    // its source has not ended it.
    if (sound >= 0 && seconds > sound + kPastData &&
        std::any_of(pins.begin(), pins.end(), [&](const PadRef& pin) { return isSound(pin) && !ended(pin); }))
        return true;
    // Every stream's end has come from its source, and the clock has run
    // past the last of the data but for a time stamp far ahead of it.
    const double end = std::max(sound, other);
    return end >= 0 && seconds > end + kPastData && std::all_of(pins.begin(), pins.end(), ended);
}

HResult GraphCore::Seek(double seconds) {
    if (!std::isfinite(seconds)) return HResult::InvalidArg;
    if (broken_) return *broken_;
    if (seconds < 0) seconds = 0;
    if (!ready_) {
        pendingPosition_ = seconds;
        StartSourcesAtPending();
        return HResult::Ok;
    }
    if (!seekable_) return HResult::NotSeekable;
    if (duration_ && seconds > *duration_) seconds = *duration_;
    const HResult hr = DoSeek(rate_, seconds);
    if (Failed(hr)) return hr;
    cueing_ = false;  // this wait covers the first seek too
    const HResult settled = WaitSettled(kReadyTimeoutMs);
    return Failed(settled) ? settled : HResult::Ok;
}

Result<double> GraphCore::StopTime() {
    if (stopTime_) return *stopTime_;
    return Duration();
}

HResult GraphCore::SetStopTime(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return HResult::InvalidArg;
    if (broken_) return *broken_;
    stopTime_ = seconds;
    if (!ready_) return HResult::Ok;
    if (!seekable_) return HResult::NotSeekable;
    auto position = Position();
    return DoSeek(rate_, position.value_or(lastPosition_));
}

Result<double> GraphCore::Rate() {
    if (broken_) return *broken_;
    return rate_;
}

HResult GraphCore::SetRate(double rate) {
    if (!std::isfinite(rate) || rate <= 0) return HResult::InvalidArg;
    if (broken_) return *broken_;
    if (!ready_) {
        rate_ = rate;
        return HResult::Ok;
    }
    if (rate == rate_) return HResult::Ok;
    if (!seekable_) return HResult::NotSeekable;
    auto position = Position();
    const HResult hr = DoSeek(rate, position.value_or(lastPosition_));
    if (Failed(hr)) return hr;
    rate_ = rate;
    WaitSettled(kReadyTimeoutMs);
    return HResult::Ok;
}

Result<bool> GraphCore::Seekable() {
    if (broken_) return *broken_;
    // Before the preroll the trials answer alone, so that a start position
    // asked for next can still be where the graph first prerolls.
    if (!ready_ && !preparing_) {
        if (failed.load()) return HResult::Fail;
        return TrialsSeekable();
    }
    const HResult hr = EnsureReady();
    if (Failed(hr)) return hr;
    return seekable_;
}

}  // namespace tolvanix::platform::gst
