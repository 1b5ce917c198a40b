#include "platform/dvd/dvd_pipeline.h"

#include <dlfcn.h>
#include <dvdnav/dvdnav.h>
#include <gst/base/gstbasesrc.h>
#include <gst/video/navigation.h>

#include <QFile>
#include <QtGlobal>

#include <cmath>
#include <cstring>

#include "platform/media/gst_renderers.h"
#include "platform/media/video_surface.h"

// libdvdnav's menu, button and chapter jumps end a still picture that
// stands (a menu waiting for its button); its title play and sector search
// leave it standing, and GStreamer's DVD source, which reads on to the new
// place inside the seek, then gets that still back again and again and
// never returns. While one of the engine's jumps is read, a still picture
// can only be the one left behind (none comes before the new place's first
// navigation packet), so it is ended there: after a title play by going to
// the top of the program it starts with, which is where it already is;
// after a move in time by skipping it, which also lets the next still of
// the title pass. The DVD source's calls land here first: the executable
// exports this definition (dvdnav_jumps.list).
namespace {
enum class Jump { None, Title, Time, Other };
thread_local Jump tJump = Jump::None;

struct JumpScope {
    explicit JumpScope(Jump jump) { tJump = jump; }
    ~JumpScope() { tJump = Jump::None; }
    JumpScope(const JumpScope&) = delete;
    JumpScope& operator=(const JumpScope&) = delete;
};
}  // namespace

extern "C" dvdnav_status_t dvdnav_get_next_block(dvdnav_t* self, uint8_t* buffer, int32_t* event,
                                                 int32_t* length) {
    using GetNextBlock = dvdnav_status_t (*)(dvdnav_t*, uint8_t*, int32_t*, int32_t*);
    static const auto next = reinterpret_cast<GetNextBlock>(dlsym(RTLD_NEXT, "dvdnav_get_next_block"));
    if (!next) return DVDNAV_STATUS_ERR;
    const dvdnav_status_t status = next(self, buffer, event, length);
    if (tJump != Jump::None && status == DVDNAV_STATUS_OK && *event == DVDNAV_STILL_FRAME) {
        if (tJump != Jump::Title || dvdnav_top_pg_search(self) != DVDNAV_STATUS_OK) dvdnav_still_skip(self);
        *event = DVDNAV_NOP;
        *length = 0;
    }
    return status;
}

namespace tolvanix::platform {

namespace {

constexpr int kSettleStepMs = 20;
// Rates the DVD source can play forward; it cannot play backward.
constexpr double kMaxRate = 16.0;

// Streaming thread: the DVD bin shows its streams once it reads the disc.
// The picture and the sub-pictures meet in the overlay; the sound goes to
// a sound output of its own; anything else is taken and dropped so that it
// cannot stop the disc.
void OnDvdPad(GstElement* dvd, GstPad* pad, gpointer data) {
    auto* overlay = static_cast<GstElement*>(data);
    gst::GCharHolder name(gst_pad_get_name(pad));
    if (std::strcmp(name.get(), "video") == 0 || std::strcmp(name.get(), "subpicture") == 0) {
        gst::PadRef target = gst::PadRef::Adopt(gst_element_get_static_pad(overlay, name.get()));
        if (target) gst_pad_link(pad, target.get());
        return;
    }
    gst::ElementRef pipeline = gst::ElementRef::Adopt(GST_ELEMENT(gst_element_get_parent(dvd)));
    if (!pipeline) return;
    GstElement* output = nullptr;
    const char* input = "in";
    if (std::strcmp(name.get(), "audio") == 0) {
        output = gst::MakeSoundOutput(nullptr);
    } else {
        output = gst_element_factory_make("fakesink", nullptr);
        if (output) g_object_set(output, "sync", FALSE, "async", FALSE, nullptr);
        input = "sink";
    }
    if (!output) return;
    gst_bin_add(GST_BIN(pipeline.get()), output);
    gst_element_sync_state_with_parent(output);
    gst::PadRef target = gst::PadRef::Adopt(gst_element_get_static_pad(output, input));
    if (target) gst_pad_link(pad, target.get());
}

// Streaming thread: the DVD source itself ends only where the disc's
// program stops.
GstPadProbeReturn OnSourceEvent(GstPad*, GstPadProbeInfo* info, gpointer data) {
    if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_EOS)
        static_cast<StreamFlags*>(data)->ended = true;
    return GST_PAD_PROBE_OK;
}

// The DVD source inside the DVD bin, found by its type.
gst::ElementRef FindSource(GstElement* bin) {
    gst::ElementRef found;
    GstIterator* children = gst_bin_iterate_recurse(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    bool done = false;
    while (!done) {
        switch (gst_iterator_next(children, &item)) {
            case GST_ITERATOR_OK: {
                auto* element = GST_ELEMENT(g_value_get_object(&item));
                // The bin's one source; its children come from no factory,
                // so it is known by what it is.
                if (!found && GST_IS_BASE_SRC(element) &&
                    g_object_class_find_property(G_OBJECT_GET_CLASS(element), "device"))
                    found = gst::ElementRef::Borrow(element);
                g_value_reset(&item);
                break;
            }
            case GST_ITERATOR_RESYNC:
                gst_iterator_resync(children);
                break;
            default:
                done = true;
                break;
        }
    }
    g_value_unset(&item);
    gst_iterator_free(children);
    return found;
}

// What kind of jump an event to the DVD source is.
Jump JumpOf(GstEvent* event) {
    if (GST_EVENT_TYPE(event) != GST_EVENT_SEEK) return Jump::Other;
    GstFormat format = GST_FORMAT_UNDEFINED;
    gst_event_parse_seek(event, nullptr, &format, nullptr, nullptr, nullptr, nullptr, nullptr);
    return format == GST_FORMAT_TIME ? Jump::Time : Jump::Title;
}

std::optional<GstNavigationCommand> MenuCommand(int menuId) {
    switch (menuId) {
        case 2:
            return GST_NAVIGATION_COMMAND_DVD_TITLE_MENU;
        case 3:
            return GST_NAVIGATION_COMMAND_DVD_ROOT_MENU;
        case 4:
            return GST_NAVIGATION_COMMAND_DVD_SUBPICTURE_MENU;
        case 5:
            return GST_NAVIGATION_COMMAND_DVD_AUDIO_MENU;
        case 6:
            return GST_NAVIGATION_COMMAND_DVD_ANGLE_MENU;
        case 7:
            return GST_NAVIGATION_COMMAND_DVD_CHAPTER_MENU;
        default:
            return std::nullopt;
    }
}

}  // namespace

DvdPipeline::DvdPipeline(std::shared_ptr<gst::FrameSlot> slot) : slot_(std::move(slot)) {
    gst::EnsureInitialized();
}

DvdPipeline::~DvdPipeline() {
    Stop();
}

Result<DiscTitles> DvdPipeline::Open(const QString& folder) {
    Stop();
    titles_.reset();
    folder_.clear();
    Result<DiscTitles> titles = ReadDiscTitles(folder);
    if (!titles) return titles;
    folder_ = folder;
    titles_ = *titles;
    return titles;
}

HResult DvdPipeline::Build() {
    pipeline_ = gst::ElementRef::Sink(gst_pipeline_new(nullptr));
    busWatch_ = std::make_unique<gst::BusWatch>(pipeline_.get(), stream_.bus);

    GstElement* dvd = gst_element_factory_make("rsndvdbin", nullptr);
    GstElement* overlay = gst_element_factory_make("dvdspu", nullptr);
    GstElement* picture = gst::MakePictureOutput(slot_.get());
    for (GstElement* element : {dvd, overlay, picture}) {
        if (element) gst_bin_add(GST_BIN(pipeline_.get()), element);  // the bin sinks it
    }
    if (!dvd || !overlay || !picture) return HResult::Fail;
    pictureIn_ = gst::PadRef::Adopt(gst_element_get_static_pad(picture, "in"));
    gst::PadRef overlayOut = gst::PadRef::Adopt(gst_element_get_static_pad(overlay, "src"));
    if (gst_pad_link(overlayOut.get(), pictureIn_.get()) != GST_PAD_LINK_OK) return HResult::Fail;

    // The device is a path, never parsed as anything else.
    const QByteArray device = QFile::encodeName(folder_);
    g_object_set(dvd, "device", device.constData(), nullptr);
    g_signal_connect(dvd, "pad-added", G_CALLBACK(OnDvdPad), overlay);

    // The bin makes its source on the way to READY. The source would skip
    // the disc's first-play program and go to the title menu; a DVD player
    // runs that program, as the disc's author meant.
    if (gst_element_set_state(pipeline_.get(), GST_STATE_READY) == GST_STATE_CHANGE_FAILURE)
        return HResult::Fail;
    source_ = FindSource(dvd);
    if (!source_) return HResult::Fail;
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(source_.get()), "fast-start"))
        g_object_set(source_.get(), "fast-start", FALSE, nullptr);
    gst::PadRef sourceOut = gst::PadRef::Adopt(gst_element_get_static_pad(source_.get(), "src"));
    if (!sourceOut) return HResult::Fail;
    gst_pad_add_probe(sourceOut.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, OnSourceEvent, &stream_, nullptr);
    titleFormat_ = gst_format_get_by_nick("title");
    if (titleFormat_ == GST_FORMAT_UNDEFINED) return HResult::Fail;
    return HResult::Ok;
}

HResult DvdPipeline::WaitSettled(Deadline deadline) {
    for (;;) {
        if (stream_.bus.failed.load()) return HResult::Fail;
        const GstStateChangeReturn ret =
            gst_element_get_state(pipeline_.get(), nullptr, nullptr, kSettleStepMs * GST_MSECOND);
        if (ret == GST_STATE_CHANGE_SUCCESS || ret == GST_STATE_CHANGE_NO_PREROLL) return HResult::Ok;
        if (ret == GST_STATE_CHANGE_FAILURE) return HResult::Fail;
        if (MsLeft(deadline) == 0) return HResult::Timeout;
    }
}

HResult DvdPipeline::Start(GstState target, Deadline deadline) {
    if (!titles_) return HResult::Unexpected;
    // libdvdnav must never run a disc that names no title it can read: its
    // first-play program would jump to a title that is not there.
    if (titles_->ReadableCount() == 0) return HResult::Fail;
    // After a failure the disc starts again from its beginning.
    if (stream_.bus.failed.load()) Stop();
    if (!pipeline_) {
        const HResult built = Build();
        if (Failed(built)) {
            Stop();
            return built;
        }
    }
    if (gst_element_set_state(pipeline_.get(), target) == GST_STATE_CHANGE_FAILURE) {
        Poll();
        return HResult::Fail;
    }
    started_ = true;
    target_ = target;
    const HResult hr = WaitSettled(deadline);
    Poll();
    return hr;
}

HResult DvdPipeline::Revive(Deadline deadline) {
    if (!started_) return Start(GST_STATE_PAUSED, deadline);
    if (!stream_.bus.failed.load()) return HResult::Ok;
    // The disc stopped on a read error, or at its end, where GStreamer's
    // DVD demuxer reports an error too: a jump elsewhere starts it again.
    const GstState target = target_;
    Stop();
    return Start(target, deadline);
}

void DvdPipeline::Stop() {
    if (pipeline_) {
        gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
        busWatch_.reset();
    }
    pictureIn_.reset();
    source_.reset();
    pipeline_.reset();
    started_ = false;
    target_ = GST_STATE_PAUSED;
    stream_.bus.failed = false;
    stream_.ended = false;
    if (slot_) {
        std::lock_guard lock(slot_->mutex);
        slot_->latest.reset();
        slot_->decoded.reset();
        slot_->arriving.reset();
    }
    std::lock_guard lock(mutex_);
    snapshot_ = DvdSnapshot{};
}

bool DvdPipeline::SendToSource(GstEvent* event) {
    if (!source_) {
        gst_event_unref(event);
        return false;
    }
    gst::PadRef pad = gst::PadRef::Adopt(gst_element_get_static_pad(source_.get(), "src"));
    if (!pad) {
        gst_event_unref(event);
        return false;
    }
    const JumpScope jump(JumpOf(event));
    // A jump plays on after the end the disc may have reached.
    if (GST_EVENT_TYPE(event) == GST_EVENT_SEEK ||
        (GST_EVENT_TYPE(event) == GST_EVENT_NAVIGATION &&
         gst_navigation_event_get_type(event) == GST_NAVIGATION_EVENT_COMMAND))
        stream_.ended = false;
    return gst_pad_send_event(pad.get(), event);
}

HResult DvdPipeline::PlayTitle(int title, Deadline deadline) {
    if (!titles_) return HResult::Unexpected;
    if (title < 1 || title > static_cast<int>(titles_->titles.size())) return HResult::InvalidArg;
    if (!titles_->titles[title - 1].readable) return HResult::Fail;
    if (const HResult revived = Revive(deadline); Failed(revived)) return revived;
    if (!SendToSource(gst_event_new_seek(1.0, titleFormat_, GST_SEEK_FLAG_FLUSH, GST_SEEK_TYPE_SET, title,
                                         GST_SEEK_TYPE_NONE, -1)))
        return HResult::Fail;
    const HResult hr = WaitSettled(deadline);
    AfterJump(0, 1.0);
    if (Failed(hr)) return hr;
    return Snapshot().title == title ? HResult::Ok : HResult::Fail;
}

HResult DvdPipeline::PlayAtTime(std::int64_t seconds, Deadline deadline) {
    if (seconds < 0) return HResult::InvalidArg;
    if (!started_) return HResult::Unexpected;
    if (stream_.bus.failed.load()) return HResult::Fail;
    const DvdSnapshot now = Snapshot();
    // Times exist only inside a title; a menu takes none.
    if (now.title <= 0) return HResult::Unexpected;
    const gint64 at = seconds * static_cast<gint64>(GST_SECOND);
    const auto timeSeek = [&] {
        return SendToSource(gst_event_new_seek(now.rate, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH,
                                               GST_SEEK_TYPE_SET, at, GST_SEEK_TYPE_NONE, -1));
    };
    const auto titleSeek = [&] {
        return SendToSource(gst_event_new_seek(1.0, titleFormat_, GST_SEEK_FLAG_FLUSH, GST_SEEK_TYPE_SET,
                                               now.title, GST_SEEK_TYPE_NONE, -1));
    };
    // Where the title's last picture stands libdvdnav knows no place in the
    // title to count the time from: the move then starts at the title.
    if (!timeSeek() && !(titleSeek() && timeSeek())) return HResult::Fail;
    const HResult hr = WaitSettled(deadline);
    AfterJump(seconds * 1000);
    return hr;
}

int DvdPipeline::CurrentSet() {
    const int title = Snapshot().title;
    if (!titles_ || title < 1 || title > static_cast<int>(titles_->titles.size())) return 0;
    return titles_->titles[title - 1].titleSet;
}

HResult DvdPipeline::ShowMenu(int menuId, Deadline deadline) {
    const std::optional<GstNavigationCommand> command = MenuCommand(menuId);
    if (!command) return HResult::InvalidArg;
    if (!titles_ || !started_) return HResult::Unexpected;
    if (!titles_->HasMenu(menuId, CurrentSet())) return HResult::Fail;
    if (const HResult revived = Revive(deadline); Failed(revived)) return revived;
    if (!SendToSource(gst_navigation_event_new_command(*command))) return HResult::Fail;
    const HResult hr = WaitSettled(deadline);
    AfterJump(0, 1.0);
    if (Failed(hr)) return hr;
    // A menu the disc's program refused leaves the title playing.
    return Snapshot().title == 0 ? HResult::Ok : HResult::Fail;
}

HResult DvdPipeline::SetRate(double rate, Deadline deadline) {
    if (!std::isfinite(rate) || rate <= 0.0 || rate > kMaxRate) return HResult::InvalidArg;
    if (!started_) return HResult::Unexpected;
    if (stream_.bus.failed.load()) return HResult::Fail;
    const DvdSnapshot now = Snapshot();
    if (now.title <= 0) return HResult::Unexpected;
    gint64 at = -1;
    if (!gst_element_query_position(pipeline_.get(), GST_FORMAT_TIME, &at) || at < 0)
        at = now.positionMs * static_cast<gint64>(GST_MSECOND);
    if (!SendToSource(gst_event_new_seek(rate, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, GST_SEEK_TYPE_SET, at,
                                         GST_SEEK_TYPE_NONE, -1)))
        return HResult::Fail;
    const HResult hr = WaitSettled(deadline);
    AfterJump(at / static_cast<gint64>(GST_MSECOND), rate);
    return hr;
}

void DvdPipeline::Click(double x, double y) {
    if (!started_ || stream_.bus.failed.load()) return;
    SendToSource(gst_navigation_event_new_mouse_button_release(1, x, y, GST_NAVIGATION_MODIFIER_NONE));
    Poll();
}

void DvdPipeline::PressKey(const char* key) {
    if (!started_ || stream_.bus.failed.load()) return;
    SendToSource(gst_navigation_event_new_key_press(key, GST_NAVIGATION_MODIFIER_NONE));
    Poll();
}

bool DvdPipeline::OfferPointer(double x, double y) {
    std::lock_guard lock(mutex_);
    pointer_.x = x;
    pointer_.y = y;
    const bool post = !pointer_.pending;
    pointer_.pending = true;
    return post;
}

void DvdPipeline::DeliverPointer() {
    double x = 0, y = 0;
    {
        std::lock_guard lock(mutex_);
        if (!pointer_.pending) return;
        pointer_.pending = false;
        x = pointer_.x;
        y = pointer_.y;
    }
    if (!started_ || stream_.bus.failed.load()) return;
    SendToSource(gst_navigation_event_new_mouse_move(x, y, GST_NAVIGATION_MODIFIER_NONE));
}

int DvdPipeline::QueryTitle(int last) {
    if (!source_ || !titles_) return 0;
    gst::PadRef pad = gst::PadRef::Adopt(gst_element_get_static_pad(source_.get(), "src"));
    if (!pad) return 0;
    gst::Ref<GstQuery> query = gst::Ref<GstQuery>::Adopt(gst_query_new_position(titleFormat_));
    gint64 title = 0;
    // No answer at all: the title's last picture stands (libdvdnav knows no
    // chapter of it then), and the title is still the one.
    if (!gst_pad_query(pad.get(), query.get())) return last;
    gst_query_parse_position(query.get(), nullptr, &title);
    // 0 while a menu shows, -1 before the first title set is entered.
    if (title < 1 || title > static_cast<gint64>(titles_->titles.size())) return 0;
    return static_cast<int>(title);
}

void DvdPipeline::AfterJump(std::optional<std::int64_t> positionMs, std::optional<double> rate) {
    {
        std::lock_guard lock(mutex_);
        if (positionMs) snapshot_.positionMs = *positionMs;
        if (rate) snapshot_.rate = *rate;
    }
    // What the new data says once it has arrived counts from here on.
    Poll();
}

void DvdPipeline::Poll() {
    DvdSnapshot next = Snapshot();
    if (!pipeline_) {
        next = DvdSnapshot{};
    } else {
        // A disc that cannot be read on, or whose program has stopped,
        // plays no title.
        next.title = stream_.bus.failed.load() || stream_.ended.load() ? 0 : QueryTitle(next.title);
        gint64 position = -1;
        // A read that fails keeps the last good position.
        if (gst_element_query_position(pipeline_.get(), GST_FORMAT_TIME, &position) && position >= 0)
            next.positionMs = position / static_cast<gint64>(GST_MSECOND);
        if (pictureIn_) {
            if (GstEvent* event = gst_pad_get_sticky_event(pictureIn_.get(), GST_EVENT_SEGMENT, 0)) {
                const GstSegment* segment = nullptr;
                gst_event_parse_segment(event, &segment);
                if (segment && segment->rate > 0.0) next.rate = segment->rate;
                gst_event_unref(event);
            }
        }
    }
    std::lock_guard lock(mutex_);
    snapshot_ = next;
}

DvdSnapshot DvdPipeline::Snapshot() const {
    std::lock_guard lock(mutex_);
    return snapshot_;
}

}  // namespace tolvanix::platform
