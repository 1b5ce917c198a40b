// Building the element graph: the source filter of a file, rendering a pin
// through the filters already in the graph before any others, the
// renderers and the frame grabber, and taking a filter out again.
#include <gst/video/video.h>

#include <QByteArray>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/devices/audio_cd.h"
#include "platform/files/file_names.h"
#include "platform/media/gst_graph.h"
#include "platform/media/gst_log.h"
#include "platform/media/gst_renderers.h"
#include "platform/media/midi_check.h"
#include "platform/media/rm_index_source.h"
#include "platform/media/video_surface.h"

namespace tolvanix::platform::gst {

namespace {

constexpr char kVideoRendererName[] = "Video Renderer";
constexpr char kAudioRendererName[] = "Audio Renderer";
constexpr char kNullRendererName[] = "Null Renderer";
constexpr int kMaxRenderDepth = 8;

// Only an absolute path of an existing regular file may reach the engine;
// it becomes a file URI (an audio CD's track file: the track's URI on its
// drive), so no character of it has any other meaning.
Result<QByteArray> FileUriOf(const QString& path) {
    if (path.isEmpty() || !path.startsWith(QLatin1Char('/'))) return HResult::FileNotFound;
    // The name's own bytes: a file named in GBK plays too.
    const QByteArray local = FileNameBytes(path);
    struct stat st {};
    if (::stat(local.constData(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(local.constData(), R_OK) != 0)
        return HResult::FileNotFound;
    // A track file of an audio CD plays from the drive; any other ".cda"
    // holds no sound.
    if (QFileInfo(path).suffix().compare(QLatin1String("cda"), Qt::CaseInsensitive) == 0) {
        QByteArray track = CdaTrackUri(path);
        if (track.isEmpty()) return HResult::FileNotFound;
        return track;
    }
    ErrorHolder error;
    gchar* uri = gst_filename_to_uri(local.constData(), error.out());
    if (!uri) return HResult::FileNotFound;
    GCharHolder holder(uri);
    return QByteArray(holder.get());
}

CapsRef PadCaps(GstPad* pad) {
    if (GstCaps* current = gst_pad_get_current_caps(pad)) return CapsRef::Adopt(current);
    return CapsRef::Adopt(gst_pad_query_caps(pad, nullptr));
}

bool CapsNamed(GstCaps* caps, const char* name) {
    if (!caps || gst_caps_is_empty(caps) || gst_caps_is_any(caps)) return false;
    for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
        if (!gst_structure_has_name(gst_caps_get_structure(caps, i), name)) return false;
    }
    return true;
}

// Subtitles and other text: nothing in the player shows them.
bool IsSubtitle(GstCaps* caps) {
    if (!caps || gst_caps_is_empty(caps) || gst_caps_is_any(caps)) return false;
    const gchar* name = gst_structure_get_name(gst_caps_get_structure(caps, 0));
    return g_str_has_prefix(name, "text/") || g_str_has_prefix(name, "subpicture/") ||
           g_str_has_prefix(name, "application/x-subtitle") || g_str_equal(name, "application/x-ass") ||
           g_str_equal(name, "application/x-ssa");
}

std::vector<PadRef> PadsOf(GstElement* element, GstPadDirection direction) {
    std::vector<PadRef> pads;
    GST_OBJECT_LOCK(element);
    for (GList* l = element->pads; l; l = l->next) {
        GstPad* pad = GST_PAD(l->data);
        if (GST_PAD_DIRECTION(pad) == direction) pads.push_back(PadRef::Borrow(pad));
    }
    GST_OBJECT_UNLOCK(element);
    return pads;
}

bool LinkIfFits(GstPad* src, GstCaps* caps, GstPad* sink) {
    if (gst_pad_is_linked(sink)) return false;
    CapsRef sinkCaps = CapsRef::Adopt(gst_pad_query_caps(sink, nullptr));
    if (!sinkCaps || !gst_caps_can_intersect(caps, sinkCaps.get())) return false;
    return gst_pad_link(src, sink) == GST_PAD_LINK_OK;
}

// --- the source filter's streaming thread ----------------------------------

struct SourceHook {
    std::shared_ptr<SourceStreams> streams;
    GstElement* bin;  // the source bin; outlives the signal connection
};

// Until the graph is run nothing may reach what a pin is linked to: the
// renderers and decoders stand stopped while the graph is built, and a
// stopped pad answers "flushing", which stops the stream's queue and the
// demuxer with it, for every stream and without an error. Data waits here.
// So do the events behind it once the pin is linked: the first buffer on a
// pin first sends the pin's pending sticky events (media type, segment) on to
// the peer, before any probe on buffers is asked.
GstPadProbeReturn OnBlocked(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        // Unlinked, an event only settles on the pin, where rendering reads
        // the media type; out-of-band events never wait. The end of the
        // stream waits in any case: once past an unlinked pin, it would stay
        // on the pin and never reach what the pin is linked to later.
        if (!GST_EVENT_IS_SERIALIZED(event)) return GST_PAD_PROBE_PASS;
        const bool end = GST_EVENT_TYPE(event) == GST_EVENT_EOS;
        if (end) {
            // A stream that ends before any data also tells that all pins
            // are there.
            auto* streams = static_cast<SourceStreams*>(data);
            streams->dataArrived = true;
            streams->changed.notify_all();
        }
        if (!end && !gst_pad_is_linked(pad)) return GST_PAD_PROBE_PASS;
        return GST_PAD_PROBE_OK;
    }
    auto* streams = static_cast<SourceStreams*>(data);
    streams->dataArrived = true;
    streams->changed.notify_all();
    return GST_PAD_PROBE_OK;  // stays blocked until the graph is run
}

GstPadProbeReturn DropData(GstPad*, GstPadProbeInfo*, gpointer) {
    return GST_PAD_PROBE_DROP;
}

// Where each stream's data runs to, for the graph to tell when a damaged
// file's data has ended whatever its header says (see SourceStreams).
struct PinTimes {
    SourceStreams* streams;
    bool sound;
    double end = -1.0;    // this pin's data, as far as it runs without a jump
    double ahead = -1.0;  // the end of the last data that jumped ahead
};

void RaiseTo(std::atomic<double>& value, double to) {
    for (double seen = value.load(); to > seen && !value.compare_exchange_weak(seen, to);) {
    }
}

// Data stamped past the file's length plays nowhere (the position stops at
// the length), and a sink would wait for its time; it is dropped. So is a
// gap that reaches past it (a demuxer sends one to keep the streams
// together, and a sink waits it out).
GstPadProbeReturn OnPinTimes(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    auto* pin = static_cast<PinTimes*>(data);
    GstClockTime time = GST_CLOCK_TIME_NONE;
    GstClockTime duration = GST_CLOCK_TIME_NONE;
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        time = GST_BUFFER_PTS(buffer);
        duration = GST_BUFFER_DURATION(buffer);
    } else if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_GAP) {
        gst_event_parse_gap(GST_PAD_PROBE_INFO_EVENT(info), &time, &duration);
    } else if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_FLUSH_STOP) {
        // A seek: the data starts again from where it went.
        pin->end = -1.0;
        pin->ahead = -1.0;
    }
    if (!GST_CLOCK_TIME_IS_VALID(time)) return GST_PAD_PROBE_OK;
    GstEvent* event = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0);
    if (event == nullptr) return GST_PAD_PROBE_OK;
    const GstSegment* segment = nullptr;
    gst_event_parse_segment(event, &segment);
    const bool timed = segment->format == GST_FORMAT_TIME;
    const guint64 at =
        timed ? gst_segment_to_stream_time(segment, GST_FORMAT_TIME, time) : GST_CLOCK_TIME_NONE;
    const guint64 from = timed ? gst_segment_to_stream_time(segment, GST_FORMAT_TIME, segment->start) : 0;
    gst_event_unref(event);
    if (at == GST_CLOCK_TIME_NONE) return GST_PAD_PROBE_OK;
    const auto seconds = [](guint64 t) { return static_cast<double>(t) / static_cast<double>(GST_SECOND); };
    const double start = seconds(at);
    const double stop = start + (GST_CLOCK_TIME_IS_VALID(duration) ? seconds(duration) : 0.0);
    SourceStreams& streams = *pin->streams;
    const double until = streams.playsUntil.load();
    if (until >= 0 && stop > until) return GST_PAD_PROBE_DROP;
    streams.lastDataAt = std::chrono::steady_clock::now().time_since_epoch().count();
    // A time far ahead of where the stream was (or, first, of where its
    // segment starts) is damage, not more data, unless the stream goes on
    // from there; nor does sound, which runs on without gaps of its own, or
    // a gap of any stream last long.
    constexpr double kJump = 2.0;
    constexpr double kLong = 10.0;
    const bool gap = !(GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER);
    const bool lasts = stop > start + kLong && (pin->sound || gap);
    const double was = pin->end >= 0 ? pin->end : (from == GST_CLOCK_TIME_NONE ? start : seconds(from));
    const bool jumps = start > was + kJump;
    const bool goesOn = pin->ahead >= 0 && std::abs(start - pin->ahead) <= kJump;
    if (lasts) {
    } else if (jumps && !goesOn) {
        pin->ahead = stop;
    } else {
        pin->end = std::max(pin->end, stop);
        pin->ahead = -1.0;
    }
    RaiseTo(pin->sound ? streams.soundEnd : streams.dataEnd, pin->end);
    return GST_PAD_PROBE_OK;
}

void OnPadAdded(GstElement*, GstPad* pad, gpointer data) {
    auto* hook = static_cast<SourceHook*>(data);
    SourceStreams& streams = *hook->streams;
    std::unique_lock lock(streams.mutex);
    if (streams.released || streams.noMorePads || streams.dataArrived.load()) {
        // A stream that shows up once the graph plays cannot be rendered any
        // more; its data is dropped so that it does not stop the others.
        gst_pad_add_probe(
            pad, static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
            DropData, nullptr, nullptr);
        return;
    }
    // Each stream gets its own queue so that its decoder and renderer run on
    // a thread of their own and one stream's preroll never waits on another.
    GstElement* queue = gst_element_factory_make("queue", nullptr);
    g_object_set(queue, "max-size-buffers", 0u, "max-size-bytes", 64u * 1024u * 1024u, "max-size-time",
                 static_cast<guint64>(2 * GST_SECOND), nullptr);
    gst_bin_add(GST_BIN(hook->bin), queue);
    PadRef queueSink = PadRef::Adopt(gst_element_get_static_pad(queue, "sink"));
    gst_pad_link(pad, queueSink.get());

    CapsRef caps = PadCaps(pad);
    const char* kind = "stream";
    if (caps && !gst_caps_is_empty(caps.get()) && !gst_caps_is_any(caps.get())) {
        const gchar* name = gst_structure_get_name(gst_caps_get_structure(caps.get(), 0));
        if (g_str_has_prefix(name, "video/"))
            kind = "video";
        else if (g_str_has_prefix(name, "audio/"))
            kind = "audio";
        else if (g_str_has_prefix(name, "text/") || g_str_has_prefix(name, "subpicture/"))
            kind = "subtitle";
    }
    const QByteArray pinName = QByteArray(kind) + "_" + QByteArray::number(streams.counter++);
    PadRef queueSrc = PadRef::Adopt(gst_element_get_static_pad(queue, "src"));
    GstPad* ghost = gst_ghost_pad_new(pinName.constData(), queueSrc.get());  // floating: the bin sinks it
    // Data waits; the stream's caps pass and stay on the pin, so that the
    // pin can be rendered before anything has played.
    const gulong probe = gst_pad_add_probe(
        ghost,
        static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BLOCK | GST_PAD_PROBE_TYPE_BUFFER |
                                     GST_PAD_PROBE_TYPE_BUFFER_LIST | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
        OnBlocked, &streams, nullptr);
    WatchPinData(ghost);
    gst_pad_add_probe(
        ghost, static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
        OnPinTimes, new PinTimes{&streams, std::strcmp(kind, "audio") == 0},
        [](gpointer times) { delete static_cast<PinTimes*>(times); });
    gst_pad_set_active(ghost, TRUE);
    gst_element_add_pad(hook->bin, ghost);
    streams.pins.push_back(PadRef::Borrow(ghost));
    streams.blockProbes.push_back(probe);
    lock.unlock();
    gst_element_sync_state_with_parent(queue);
    streams.changed.notify_all();
}

void OnNoMorePads(GstElement*, gpointer data) {
    auto* hook = static_cast<SourceHook*>(data);
    {
        std::lock_guard lock(hook->streams->mutex);
        hook->streams->noMorePads = true;
    }
    hook->streams->changed.notify_all();
}

void FreeHook(gpointer data, GClosure*) {
    delete static_cast<SourceHook*>(data);
}

// What a source that stopped reading has shown can be rendered: every pin
// with its media type, and data on one of them at least.
bool PinsUsable(SourceStreams& streams) {
    if (streams.pins.empty()) return false;
    bool data = false;
    for (const auto& pin : streams.pins) {
        if (!gst_pad_has_current_caps(pin.get())) return false;
        data = data || PinSawData(pin.get());
    }
    return data;
}

// The source shows all streams of the file before it lets data through, so
// once data has reached a pin, every pin is there; each then needs its media
// type.
bool AllPinsKnown(SourceStreams& streams) {
    if (streams.pins.empty() || !(streams.noMorePads || streams.dataArrived.load())) return false;
    for (const auto& pin : streams.pins) {
        if (!gst_pad_has_current_caps(pin.get())) return false;
    }
    return true;
}

// --- the frame grabber's streaming thread -----------------------------------

GstPadProbeReturn OnGrabbed(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    auto* frames = static_cast<GrabberFrames*>(data);
    if (GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info)) {
        CapsRef caps = CapsRef::Adopt(gst_pad_get_current_caps(pad));
        frames->Keep(buffer, caps.get());
    }
    return GST_PAD_PROBE_OK;
}

struct TrialHook {
    std::shared_ptr<SeekTrial::Branches> branches;
    std::shared_ptr<SeekTrial::Ends> ends;
};

// Where a buffer that reaches a trial's sink ends, in the stream's time.
GstPadProbeReturn OnTrialBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (buffer == nullptr || !GST_BUFFER_PTS_IS_VALID(buffer)) return GST_PAD_PROBE_OK;
    GstEvent* event = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0);
    if (event == nullptr) return GST_PAD_PROBE_OK;
    const GstSegment* segment = nullptr;
    gst_event_parse_segment(event, &segment);
    const GstClockTime start = GST_BUFFER_PTS(buffer);
    const GstClockTime end = start + (GST_BUFFER_DURATION_IS_VALID(buffer) ? GST_BUFFER_DURATION(buffer) : 0);
    const bool timed = segment->format == GST_FORMAT_TIME;
    const guint64 from =
        timed ? gst_segment_to_stream_time(segment, GST_FORMAT_TIME, start) : GST_CLOCK_TIME_NONE;
    const guint64 to =
        timed ? gst_segment_to_stream_time(segment, GST_FORMAT_TIME, end) : GST_CLOCK_TIME_NONE;
    gst_event_unref(event);
    if (from == GST_CLOCK_TIME_NONE || to == GST_CLOCK_TIME_NONE) return GST_PAD_PROBE_OK;
    const auto seconds = [](guint64 t) { return static_cast<double>(t) / static_cast<double>(GST_SECOND); };
    auto* ends = static_cast<TrialHook*>(data)->ends.get();
    std::lock_guard lock(ends->mutex);
    ends->earliest = std::min(ends->earliest.value_or(seconds(from)), seconds(from));
    ends->latest = std::max(ends->latest.value_or(0.0), seconds(to));
    return GST_PAD_PROBE_OK;
}

}  // namespace

// A stream the graph does not play is not waited for: its sink does not
// hold the pipeline's preroll (a demuxer may give such a stream nothing
// after a seek).
void SeekTrial::Branches::Sort(GstPad* pad, GstElement* sink) {
    if (!rendered) return;
    CapsRef caps = CapsRef::Adopt(gst_pad_get_current_caps(pad));
    if (!caps) return;  // not known: waited for, as before the graph was built
    for (std::size_t i = 0; i < rendered->size(); ++i) {
        if (!taken[i] && gst_caps_is_equal(caps.get(), (*rendered)[i].get())) {
            taken[i] = true;
            return;
        }
    }
    g_object_set(sink, "async", FALSE, nullptr);
}

namespace {

void OnTrialPad(GstElement* parse, GstPad* pad, gpointer data) {
    auto* hook = static_cast<TrialHook*>(data);
    // A queue per stream: one demuxer thread feeds every sink, and each
    // sink holds it while it prerolls.
    ElementRef pipeline = ElementRef::Adopt(GST_ELEMENT(gst_element_get_parent(parse)));
    GstElement* queue = gst_element_factory_make("queue", nullptr);
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    g_object_set(sink, "sync", FALSE, nullptr);
    {
        std::lock_guard lock(hook->branches->mutex);
        hook->branches->Sort(pad, sink);
        hook->branches->pads.push_back(PadRef::Borrow(pad));
        hook->branches->sinks.push_back(ElementRef::Borrow(sink));
    }
    PadRef sinkPad = PadRef::Adopt(gst_element_get_static_pad(sink, "sink"));
    gst_pad_add_probe(sinkPad.get(), GST_PAD_PROBE_TYPE_BUFFER, OnTrialBuffer, hook, nullptr);
    WatchPinData(sinkPad.get());
    gst_bin_add_many(GST_BIN(pipeline.get()), queue, sink, nullptr);
    gst_element_link(queue, sink);
    PadRef queuePad = PadRef::Adopt(gst_element_get_static_pad(queue, "sink"));
    gst_pad_link(pad, queuePad.get());
    gst_element_sync_state_with_parent(sink);
    gst_element_sync_state_with_parent(queue);
    hook->branches->count.fetch_add(1);
}

void FreeTrialHook(gpointer data, GClosure*) {
    delete static_cast<TrialHook*>(data);
}

// Whether an element made by the factory runs anywhere inside bin.
bool HoldsElementOf(GstElement* bin, const char* factoryName) {
    return AnyElementIn(bin, [bin, factoryName](GstElement* element) {
        GstElementFactory* factory = gst_element_get_factory(element);
        return element != bin && factory != nullptr &&
               g_str_equal(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), factoryName);
    });
}

bool PopError(GstBus* bus) {
    GstMessage* error = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
    if (error == nullptr) return false;
    LogBusError(error);
    gst_message_unref(error);
    return true;
}

}  // namespace

SeekTrial::SeekTrial(const QByteArray& uri, const std::shared_ptr<const RealMediaIndex>& index) {
    // The same source as the graph's, so the trial answers for what plays.
    GstElement* src = MakeFileSource(uri, index);
    GstElement* parse = gst_element_factory_make("parsebin", nullptr);
    if (!src || !parse) {
        if (src) gst_object_unref(gst_object_ref_sink(src));
        if (parse) gst_object_unref(gst_object_ref_sink(parse));
        return;
    }
    pipeline_ = ElementRef::Sink(gst_pipeline_new(nullptr));
    reader_ = src;
    parser_ = parse;
    gst_bin_add_many(GST_BIN(pipeline_.get()), src, parse, nullptr);
    gst_element_link(src, parse);
    g_signal_connect_data(parse, "pad-added", G_CALLBACK(OnTrialPad), new TrialHook{branches_, ends_},
                          FreeTrialHook, GConnectFlags(0));
    WatchInnerErrors(pipeline_.get(), innerErrors_);
    bus_ = BusRef::Adopt(gst_element_get_bus(pipeline_.get()));
    started_ = gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE;
}

SeekTrial::~SeekTrial() {
    Stop();
}

void SeekTrial::Stop(int timeoutMs) {
    // Once: a pipeline left to stop on its own is not waited for again.
    if (pipeline_) StopElement(pipeline_.get(), timeoutMs, branches_);
    pipeline_ = ElementRef();
    bus_ = BusRef();
    reader_ = parser_ = nullptr;
    started_ = false;
}

bool SeekTrial::Settles(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    IdleWatch idle;
    bool ended = false;
    for (;;) {
        if (InnerErrorStands(pipeline_.get(), *innerErrors_) || PopError(bus_.get())) return false;
        // The parser's outputs, and so the sinks, come after the pipeline
        // itself has paused; only prerolled sinks tell anything.
        if (branches_->count.load() > 0) {
            const GstStateChangeReturn ret =
                gst_element_get_state(pipeline_.get(), nullptr, nullptr, 20 * GST_MSECOND);
            if (ret == GST_STATE_CHANGE_SUCCESS) return true;
            if (ret == GST_STATE_CHANGE_FAILURE) return false;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // A source that read all it will: the streams it left without an
        // end end there, as the graph's do; with no data at all it has
        // nothing that could be sought.
        if (!ended && idle.Held(StreamingIdle({reader_, parser_}))) {
            ended = true;
            std::vector<PadRef> pads;
            std::vector<ElementRef> sinks;
            {
                std::lock_guard lock(branches_->mutex);
                pads = branches_->pads;
                sinks = branches_->sinks;
            }
            bool data = false;
            for (std::size_t i = 0; i < pads.size(); ++i) {
                PadRef input = PadRef::Adopt(gst_pad_get_peer(pads[i].get()));
                PadRef sinkPad = PadRef::Adopt(gst_element_get_static_pad(sinks[i].get(), "sink"));
                data = data || PinSawData(sinkPad.get());
                EndStreamInto(input.get());
            }
            if (!data) return false;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
    }
}

std::optional<double> SeekTrial::ReadLength(int timeoutMs) {
    // The streams' first buffers came with the preroll; for the end the
    // last seconds are enough: it is where the last buffer ends.
    constexpr double kTail = 2.0;
    gint64 length = 0;
    if (!gst_element_query_duration(pipeline_.get(), GST_FORMAT_TIME, &length) || length <= 0) return {};
    const double from = std::max(0.0, static_cast<double>(length) / static_cast<double>(GST_SECOND) - kTail);
    std::optional<double> first;
    {
        std::lock_guard lock(ends_->mutex);
        first = ends_->earliest;
        ends_->latest.reset();
    }
    if (!first) return {};
    if (!gst_element_seek_simple(pipeline_.get(), GST_FORMAT_TIME,
                                 static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                 static_cast<gint64>(from * static_cast<double>(GST_SECOND))) ||
        gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return {};
    GstMessage* message =
        gst_bus_timed_pop_filtered(bus_.get(), static_cast<GstClockTime>(timeoutMs) * GST_MSECOND,
                                   static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ended = message != nullptr && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message != nullptr) gst_message_unref(message);
    if (!ended) return {};
    std::lock_guard lock(ends_->mutex);
    if (!ends_->latest || *ends_->latest <= *first) return {};
    return *ends_->latest - *first;
}

bool SeekTrial::Finish(int timeoutMs, bool measureEnd, const std::vector<CapsRef>* rendered) {
    if (!started_) return false;
    if (rendered != nullptr) {
        std::lock_guard lock(branches_->mutex);
        branches_->rendered = *rendered;
        branches_->taken.assign(rendered->size(), false);
        for (std::size_t i = 0; i < branches_->sinks.size(); ++i)
            branches_->Sort(branches_->pads[i].get(), branches_->sinks[i].get());
    }
    const auto start = std::chrono::steady_clock::now();
    const auto left = [&] {
        const auto spent = std::chrono::steady_clock::now() - start;
        return std::max<int>(
            0, timeoutMs -
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(spent).count()));
    };
    bool takes =
        Settles(left()) &&
        gst_element_seek_simple(pipeline_.get(), GST_FORMAT_TIME,
                                static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), 0) &&
        Settles(left());
    if (takes && measureEnd) measuredLength_ = ReadLength(left());
    Stop();
    return takes;
}

Result<StillFrame> GrabberFrames::LastFrame() {
    Ref<GstBuffer> buffer;
    CapsRef caps;
    {
        std::lock_guard lock(mutex_);
        buffer = buffer_;
        caps = caps_;
    }
    GstVideoInfo info;
    if (!buffer || !caps || !gst_video_info_from_caps(&info, caps.get())) return HResult::Unexpected;
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, buffer.get(), GST_MAP_READ)) return HResult::Fail;
    const int width = GST_VIDEO_FRAME_WIDTH(&frame);
    const int height = GST_VIDEO_FRAME_HEIGHT(&frame);
    // A still is kept by the caller, so it gets its own pixels.
    StillFrame still;
    still.bitmap = QImage(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)), width, height,
                          GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), QImage::Format_RGB32)
                       .copy();
    gst_video_frame_unmap(&frame);
    still.width = width;
    still.height = height;
    return still;
}

void GrabberFrames::Keep(GstBuffer* buffer, GstCaps* caps) {
    std::lock_guard lock(mutex_);
    buffer_ = Ref<GstBuffer>::Borrow(buffer);
    if (caps) caps_ = CapsRef::Borrow(caps);
}

GstElement* GraphCore::AddRecord(FilterRec rec) {
    GstElement* element = rec.element.get();
    gst_bin_add(GST_BIN(pipeline_.get()), element);  // the pipeline takes its own reference
    if (ready_) gst_element_sync_state_with_parent(element);
    filters_.push_back(std::move(rec));
    return element;
}

const FilterRec* GraphCore::FindFilter(const GstElement* element) const {
    for (const auto& rec : filters_) {
        if (rec.element.get() == element) return &rec;
    }
    return nullptr;
}

Result<GstElement*> GraphCore::AddSource(const QString& path) {
    if (broken_) return *broken_;
    for (const auto& [failedPath, hr] : failedSources_) {
        if (failedPath == path) return hr;
    }
    auto added = OpenSource(path);
    if (!added) failedSources_.emplace_back(path, added.status());
    return added;
}

Result<GstElement*> GraphCore::OpenSource(const QString& path) {
    auto uri = FileUriOf(path);
    if (!uri) return uri.status();
    // A damaged MIDI file would take the player down with the parser.
    if (CheckMidiFile(path) == MidiVerdict::Damaged) {
        qCWarning(lcMedia, "damaged MIDI file not opened: %s", qUtf8Printable(path));
        return HResult::CannotRender;
    }
    const std::shared_ptr<const RealMediaIndex> index = RealMediaIndexFor(*uri);
    GstElement* filesrc = MakeFileSource(*uri, index);
    GstElement* parse = gst_element_factory_make("parsebin", nullptr);
    if (!filesrc || !parse) {
        if (filesrc) gst_object_unref(gst_object_ref_sink(filesrc));
        if (parse) gst_object_unref(gst_object_ref_sink(parse));
        return HResult::Fail;
    }
    FilterRec rec;
    rec.name = path;
    rec.kind = FilterKind::Source;
    rec.element = ElementRef::Sink(gst_bin_new(nullptr));
    rec.source = std::make_shared<SourceStreams>();
    rec.trial = std::make_unique<SeekTrial>(*uri, index);
    GstElement* bin = rec.element.get();
    WatchInnerErrors(bin, rec.source->innerErrors);
    rec.source->reader = filesrc;
    rec.source->parser = parse;
    gst_bin_add_many(GST_BIN(bin), filesrc, parse, nullptr);
    gst_element_link(filesrc, parse);
    auto* hook = new SourceHook{rec.source, bin};
    g_signal_connect_data(parse, "pad-added", G_CALLBACK(OnPadAdded), hook, FreeHook, GConnectFlags(0));
    g_signal_connect(parse, "no-more-pads", G_CALLBACK(OnNoMorePads), hook);

    // The source looks into the file on its own, ahead of the graph: it
    // stays paused with its streams blocked until the graph is run, so its
    // pins and their media types are known while the graph is built.
    gst_element_set_locked_state(bin, TRUE);
    std::shared_ptr<SourceStreams> streams = rec.source;
    AddRecord(std::move(rec));
    ++sourceCount_;
    bool known = false;
    bool exhausted = false;
    if (gst_element_set_state(bin, GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadyTimeoutMs);
        std::unique_lock lock(streams->mutex);
        bool inside = false;
        IdleWatch idle;
        while (!failed.load() && !(known = AllPinsKnown(*streams)) &&
               std::chrono::steady_clock::now() < deadline) {
            streams->changed.wait_for(lock, std::chrono::milliseconds(20));
            lock.unlock();
            inside = InnerErrorStands(bin, *streams->innerErrors);
            // The reader and parser stand still: they have read all they
            // will (typefinding that found nothing, a demuxer that stopped
            // on damaged data without a word), and what the pins show now
            // is all there is.
            exhausted = !inside && idle.Held(StreamingIdle({filesrc, parse}));
            lock.lock();
            if (inside || exhausted) break;
        }
        if (inside) failed = true;
        // Pins that came with their media types play when data reached
        // one of them; without any, the file has nothing to play.
        if (exhausted) known = PinsUsable(*streams);
    }
    if (!known || failed.load() || streams->pins.empty()) {
        const HResult hr = known || failed.load() || exhausted ? HResult::CannotRender : HResult::Timeout;
        RemoveFilter(bin);
        // A file that could not be opened leaves the graph usable for the
        // next try, as long as nothing else failed.
        failed = false;
        return hr;
    }
    for (auto& added : filters_) {
        if (added.element.get() == bin) added.lengthEstimated = HoldsElementOf(bin, "mpegpsdemux");
    }
    return bin;
}

Result<GstElement*> GraphCore::AddFactoryFilter(GstElementFactory* factory) {
    if (broken_) return *broken_;
    GstElement* element = gst_element_factory_create(factory, nullptr);
    if (!element) return HResult::Fail;
    FilterRec rec;
    rec.name = QString::fromUtf8(gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_LONGNAME));
    rec.element = ElementRef::Sink(element);
    rec.kind = FilterKind::Factory;
    return AddRecord(std::move(rec));
}

Result<GstElement*> GraphCore::AddGrabber() {
    if (broken_) return *broken_;
    static const char* const chain[] = {"videoconvert", "capsfilter", nullptr};
    std::vector<GstElement*> made;
    GstElement* bin = MakeBin(chain, &made);
    if (!bin) return HResult::Fail;
    // BGRx: what the renderer paints and the still image holds, so the
    // conversion happens once.
    CapsRef caps = CapsRef::Adopt(gst_caps_from_string("video/x-raw,format=BGRx"));
    g_object_set(made[1], "caps", caps.get(), nullptr);
    AddGhost(bin, made[0], "sink", "in");
    AddGhost(bin, made[1], "src", "out");
    FilterRec rec;
    rec.name = QString::fromLatin1(kSampleGrabberName);
    rec.element = ElementRef::Sink(bin);
    rec.kind = FilterKind::Grabber;
    rec.grabber = std::make_shared<GrabberFrames>();
    PadRef src = PadRef::Adopt(gst_element_get_static_pad(made[1], "src"));
    gst_pad_add_probe(src.get(), GST_PAD_PROBE_TYPE_BUFFER, OnGrabbed, rec.grabber.get(), nullptr);
    return AddRecord(std::move(rec));
}

GstElement* GraphCore::MakeVideoRenderer() {
    if (!slot_) slot_ = std::make_shared<FrameSlot>();
    if (!poster_) {
        poster_ = std::make_unique<FramePoster>();
        slot_->poster = poster_.get();
    }
    return MakePictureOutput(slot_.get());
}

GstElement* GraphCore::MakeAudioRenderer(GstElement** graphVolume) {
    return MakeSoundOutput(graphVolume);
}

bool GraphCore::TryExistingFilters(GstPad* pad, GstCaps* caps, int depth) {
    const ElementRef own = ElementRef::Adopt(gst_pad_get_parent_element(pad));
    std::vector<GstElement*> candidates;
    for (const auto& rec : filters_) {
        if (rec.element.get() != own.get()) candidates.push_back(rec.element.get());
    }
    for (GstElement* element : candidates) {
        for (const PadRef& sink : PadsOf(element, GST_PAD_SINK)) {
            if (!LinkIfFits(pad, caps, sink.get())) continue;
            const std::size_t mark = filters_.size();
            if (Succeeded(RenderOutputs(element, depth))) return true;
            RemoveFiltersFrom(mark);
            gst_pad_unlink(pad, sink.get());
        }
    }
    return false;
}

bool GraphCore::TryRenderer(GstPad* pad, GstCaps* caps) {
    const bool video = CapsNamed(caps, "video/x-raw");
    const bool audio = CapsNamed(caps, "audio/x-raw");
    const bool subtitle = !video && !audio && IsSubtitle(caps);
    if (!video && !audio && !subtitle) return false;
    FilterRec rec;
    GstElement* element = nullptr;
    if (video) {
        element = MakeVideoRenderer();
        rec.name = QString::fromLatin1(kVideoRendererName);
        rec.kind = FilterKind::VideoRenderer;
    } else if (audio) {
        element = MakeAudioRenderer(&rec.graphVolume);
        rec.name = QString::fromLatin1(kAudioRendererName);
        rec.kind = FilterKind::AudioRenderer;
    } else {
        // Subtitles are taken and dropped, so that a file that carries them
        // renders completely; sparse as they are, they never hold the
        // preroll up.
        element = gst_element_factory_make("fakesink", nullptr);
        if (element) g_object_set(element, "sync", FALSE, "async", FALSE, nullptr);
        rec.name = QString::fromLatin1(kNullRendererName);
        rec.kind = FilterKind::NullRenderer;
    }
    if (!element) return false;
    rec.element = ElementRef::Sink(element);
    const std::size_t mark = filters_.size();
    AddRecord(std::move(rec));
    const PadRef sink = PadRef::Adopt(gst_element_get_static_pad(element, subtitle ? "sink" : "in"));
    const bool linked = gst_pad_link(pad, sink.get()) == GST_PAD_LINK_OK;
    if (!linked) RemoveFiltersFrom(mark);
    return linked;
}

// The decoders, best first, with outputs that exist before anything plays
// (those that appear only while playing cannot be rendered ahead); read once
// per process, as the registry does not change while the player runs.
const std::vector<FactoryRef>& Decoders() {
    static const std::vector<FactoryRef> decoders = [] {
        std::vector<FactoryRef> list;
        GList* all =
            gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODER, GST_RANK_MARGINAL);
        all = g_list_sort(all, gst_plugin_feature_rank_compare_func);
        for (GList* l = all; l; l = l->next) {
            auto* factory = GST_ELEMENT_FACTORY(l->data);
            bool staticOutputs = true;
            for (const GList* t = gst_element_factory_get_static_pad_templates(factory); t; t = t->next) {
                auto* templ = static_cast<GstStaticPadTemplate*>(t->data);
                if (templ->direction == GST_PAD_SRC && templ->presence != GST_PAD_ALWAYS)
                    staticOutputs = false;
            }
            if (staticOutputs) list.push_back(FactoryRef::Borrow(factory));
        }
        gst_plugin_feature_list_free(all);
        return list;
    }();
    return decoders;
}

bool GraphCore::TryFactories(GstPad* pad, GstCaps* caps, int depth) {
    bool done = false;
    for (const FactoryRef& ref : Decoders()) {
        if (done) break;
        GstElementFactory* factory = ref.get();
        if (!gst_element_factory_can_sink_any_caps(factory, caps)) continue;
        const std::size_t mark = filters_.size();
        auto added = AddFactoryFilter(factory);
        if (!added) continue;
        bool linked = false;
        for (const PadRef& sink : PadsOf(*added, GST_PAD_SINK)) {
            if ((linked = LinkIfFits(pad, caps, sink.get()))) break;
        }
        if (linked && Succeeded(RenderOutputs(*added, depth))) {
            done = true;
        } else {
            RemoveFiltersFrom(mark);
        }
    }
    return done;
}

HResult GraphCore::RenderPadAt(GstPad* pad, int depth) {
    if (broken_) return *broken_;
    if (!pad || GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return HResult::InvalidArg;
    if (gst_pad_is_linked(pad)) return HResult::AlreadyConnected;
    if (depth > kMaxRenderDepth) return HResult::CannotRender;
    CapsRef caps = PadCaps(pad);
    if (!caps || gst_caps_is_empty(caps.get())) return HResult::CannotRender;
    if (TryExistingFilters(pad, caps.get(), depth)) return HResult::Ok;
    if (TryRenderer(pad, caps.get())) return HResult::Ok;
    if (TryFactories(pad, caps.get(), depth + 1)) return HResult::Ok;
    return HResult::CannotRender;
}

HResult GraphCore::RenderOutputs(GstElement* element, int depth) {
    for (const PadRef& src : PadsOf(element, GST_PAD_SRC)) {
        if (gst_pad_is_linked(src.get())) continue;
        const HResult hr = RenderPadAt(src.get(), depth + 1);
        if (Failed(hr)) return hr;
    }
    return HResult::Ok;
}

HResult GraphCore::RenderFile(const QString& path) {
    // A source of this file already in the graph has its streams rendered
    // rather than a second source added: two sources of one file would
    // both play, twice heard and twice drawn.
    GstElement* source = nullptr;
    for (const auto& rec : filters_) {
        if (rec.kind == FilterKind::Source && rec.name == path) source = rec.element.get();
    }
    if (!source) {
        auto added = AddSource(path);
        if (!added) return added.status();
        source = *added;
    }
    std::vector<PadRef> pins;
    {
        const FilterRec* rec = FindFilter(source);
        std::lock_guard lock(rec->source->mutex);
        pins = rec->source->pins;
    }
    int rendered = 0;
    for (const PadRef& pin : pins) {
        if (gst_pad_is_linked(pin.get()) || Succeeded(RenderPad(pin.get()))) ++rendered;
    }
    if (rendered == 0) return HResult::CannotRender;
    return rendered == static_cast<int>(pins.size()) ? HResult::Ok : HResult::False;
}

void GraphCore::RemoveFiltersFrom(std::size_t index) {
    while (filters_.size() > index) RemoveFilter(filters_.back().element.get());
}

HResult GraphCore::RemoveFilter(GstElement* element) {
    auto it = std::find_if(filters_.begin(), filters_.end(),
                           [element](const FilterRec& rec) { return rec.element.get() == element; });
    if (it == filters_.end()) return HResult::InvalidArg;
    FilterRec rec = std::move(*it);
    filters_.erase(it);
    if (rec.source) {
        std::lock_guard lock(rec.source->mutex);
        rec.source->released = true;
        --sourceCount_;
    }
    for (GstPadDirection direction : {GST_PAD_SINK, GST_PAD_SRC}) {
        for (const PadRef& pad : PadsOf(element, direction)) {
            PadRef peer = PadRef::Adopt(gst_pad_get_peer(pad.get()));
            if (!peer) continue;
            if (direction == GST_PAD_SRC)
                gst_pad_unlink(pad.get(), peer.get());
            else
                gst_pad_unlink(peer.get(), pad.get());
        }
    }
    gst_element_set_locked_state(element, TRUE);
    if (stuck_ || !StopElement(element)) {
        // Left to its own thread where it is, out of the pipeline's state
        // changes (which would bring it up again once it stopped); the
        // pipeline lets it go when it goes, and the graph is of no further
        // use.
        broken_ = HResult::Fail;
        if (rec.trial) rec.trial->Stop(0);
        return HResult::Fail;
    }
    gst_bin_remove(GST_BIN(pipeline_.get()), element);
    if (rec.kind == FilterKind::VideoRenderer && !VideoRenderer()) TearDownPicture();
    return HResult::Ok;
}

}  // namespace tolvanix::platform::gst
