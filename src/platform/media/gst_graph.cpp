// The graph's run state and position: what was asked is kept apart from what
// the pipeline reports. The pipeline stays unrun while the graph is built;
// the first call that needs data prerolls it (at most kReadyTimeoutMs) and
// tries a seek, which is how a stream that claims seeking but refuses it is
// found out.
#include <QThread>

#include <malloc.h>

#include <chrono>
#include <cmath>

#include "platform/media/gst_graph.h"
#include "platform/media/video_surface.h"

namespace tolvanix::platform::gst {

namespace {

// Streaming threads: notes the end and any failure; nothing else on the
// bus is needed, so nothing piles up there while the player polls. A
// message dropped here is ours to free: each holds its source, and one kept
// would keep the whole pipeline with its threads and descriptors.
GstBusSyncReply OnBusMessage(GstBus*, GstMessage* message, gpointer data) {
    auto* core = static_cast<GraphCore*>(data);
    switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_EOS:
            core->eos = true;
            break;
        case GST_MESSAGE_ERROR:
            core->failed = true;
            break;
        default:
            break;
    }
    gst_message_unref(message);
    return GST_BUS_DROP;
}

GstClockTime ToClock(double seconds) {
    return static_cast<GstClockTime>(std::llround(seconds * static_cast<double>(GST_SECOND)));
}

double ToSeconds(gint64 time) {
    return static_cast<double>(time) / static_cast<double>(GST_SECOND);
}

}  // namespace

void EnsureInitialized() {
    static const bool done = [] {
        gst_init(nullptr, nullptr);
        return true;
    }();
    (void)done;
}

GraphCore::GraphCore() {
    EnsureInitialized();
    pipeline_ = ElementRef::Sink(gst_pipeline_new(nullptr));
    BusRef bus = BusRef::Adopt(gst_element_get_bus(pipeline_.get()));
    gst_bus_set_sync_handler(bus.get(), OnBusMessage, this, nullptr);
}

GraphCore::~GraphCore() {
    // Drawing stops first, then the streaming threads, then the window goes.
    if (slot_) {
        std::lock_guard lock(slot_->mutex);
        slot_->alive = false;
    }
    ReleaseSources();
    for (const auto& rec : filters_) gst_element_set_locked_state(rec.element.get(), FALSE);
    gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
    BusRef bus = BusRef::Adopt(gst_element_get_bus(pipeline_.get()));
    gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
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

HResult GraphCore::WaitSettled(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (failed.load()) return HResult::Fail;
        const GstStateChangeReturn ret =
            gst_element_get_state(pipeline_.get(), nullptr, nullptr, 20 * GST_MSECOND);
        if (ret == GST_STATE_CHANGE_SUCCESS || ret == GST_STATE_CHANGE_NO_PREROLL) return HResult::Ok;
        if (ret == GST_STATE_CHANGE_FAILURE) return HResult::Fail;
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
        gint64 duration = 0;
        if (gst_element_query_duration(pipeline_.get(), GST_FORMAT_TIME, &duration) && duration > 0)
            duration_ = ToSeconds(duration);
        // Seekability is what a real seek answers, not what the stream
        // claims; the trial runs beside the graph, so a refusal does not
        // leave the graph stuck. A position and rate asked for before come
        // in with the first seek. Not every stream answers the seeking
        // question (the MIDI parser seeks but does not say so), so the
        // trial alone decides.
        bool trial = true;
        for (auto& rec : filters_) {
            if (!rec.source) continue;
            trial = trial && rec.trial && rec.trial->Finish(kSeekTrialTimeoutMs);
            rec.trial.reset();
        }
        seekable_ = trial;
        if (seekable_ && (pendingPosition_ || rate_ != 1.0 || stopTime_)) {
            seekable_ = Succeeded(DoSeek(rate_, pendingPosition_.value_or(0.0)));
            if (seekable_ && !waitForSeek)
                cueing_ = true;
            else
                hr = WaitSettled(kReadyTimeoutMs);
        }
        if (!seekable_) {
            rate_ = 1.0;
            lastPosition_ = 0.0;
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
    GST_DEBUG_BIN_TO_DOT_FILE_WITH_TS(GST_BIN(pipeline_.get()), GST_DEBUG_GRAPH_SHOW_ALL, "tolvanix-not-ready");
    for (const auto& rec : filters_) {
        if (rec.source)
            GST_DEBUG_BIN_TO_DOT_FILE_WITH_TS(GST_BIN(rec.element.get()), GST_DEBUG_GRAPH_SHOW_ALL,
                                              "tolvanix-not-ready-source");
    }
    broken_ = hr;
    gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
    return hr;
}

void GraphCore::ApplyRunState() {
    gst_element_set_state(pipeline_.get(),
                          requested_ == FilterState::Running ? GST_STATE_PLAYING : GST_STATE_PAUSED);
}

HResult GraphCore::DoSeek(double rate, double start) {
    const double end = stopTime_.value_or(duration_.value_or(-1.0));
    // Every seek names its stop, so an earlier one never lingers.
    const bool toEnd = !stopTime_ || (duration_ && end >= *duration_);
    const gboolean ok = gst_element_seek(
        pipeline_.get(), rate, GST_FORMAT_TIME,
        static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), GST_SEEK_TYPE_SET,
        static_cast<gint64>(ToClock(start)), GST_SEEK_TYPE_SET,
        toEnd ? static_cast<gint64>(GST_CLOCK_TIME_NONE) : static_cast<gint64>(ToClock(end)));
    if (!ok) return HResult::NotSeekable;
    eos = false;
    lastPosition_ = start;
    return HResult::Ok;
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
    // The end, and a stream that failed while playing, read as the end, so
    // that the player moves on instead of waiting on a frozen position.
    if ((eos.load() || failed.load()) && duration_) return lastPosition_ = *duration_;
    gint64 position = 0;
    if (gst_element_query_position(pipeline_.get(), GST_FORMAT_TIME, &position) && position >= 0) {
        double seconds = ToSeconds(position);
        if (duration_ && seconds > *duration_) seconds = *duration_;
        lastPosition_ = seconds;
    }
    return lastPosition_;
}

HResult GraphCore::Seek(double seconds) {
    if (!std::isfinite(seconds)) return HResult::InvalidArg;
    if (broken_) return *broken_;
    if (seconds < 0) seconds = 0;
    if (!ready_) {
        pendingPosition_ = seconds;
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
    const HResult hr = EnsureReady();
    if (Failed(hr)) return hr;
    return seekable_;
}

}  // namespace tolvanix::platform::gst
