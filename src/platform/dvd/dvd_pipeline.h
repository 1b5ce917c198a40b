// The GStreamer side of a built DVD control: GStreamer's DVD bin
// (rsndvdbin, libdvdnav's navigation with the disc's decoders), the
// sub-picture overlay that draws subtitles and menu buttons with their
// highlight into the picture, and the player's picture and sound outputs.
//
// Titles are chosen by seeks in the DVD source's "title" format, times by
// time seeks, menus by navigation commands, and the pointer and the keys
// reach the menus as navigation events; all of these go straight to the DVD
// source, which acts on them at once (a jump flushes the pipeline and the
// new data prerolls). The rate is a seek with that rate at the position.
//
// Threads: everything here runs on the engine thread, except Snapshot and
// the pointer's hand-over (OfferPointer), which any thread may call. Each
// call that changes what plays waits, until its deadline at most, for the
// new data to preroll.
#pragma once

#include <gst/gst.h>

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/dvd/disc_titles.h"
#include "platform/dvd/engine_thread.h"
#include "platform/media/gst_bus_watch.h"
#include "platform/media/gst_ref.h"
#include "platform/media/hresult.h"

namespace tolvanix::platform {

namespace gst {
struct FrameSlot;
}

// What the streaming threads tell: the disc's program stopped; what the
// bus told (its failed: the disc failed; the pipeline's own end means little
// here, since a still picture ends the stream downstream too).
struct StreamFlags {
    std::atomic<bool> ended{false};
    gst::BusNews bus;
};

// What the engine thread last read of the playing disc.
struct DvdSnapshot {
    int title = 0;  // 1.. while a title plays; 0 in a menu or when none does
    std::int64_t positionMs = 0;
    double rate = 1.0;
};

class DvdPipeline {
  public:
    explicit DvdPipeline(std::shared_ptr<gst::FrameSlot> slot);
    ~DvdPipeline();
    DvdPipeline(const DvdPipeline&) = delete;
    DvdPipeline& operator=(const DvdPipeline&) = delete;

    // Reads the folder's title data; the pipeline, if any, goes.
    Result<DiscTitles> Open(const QString& folder);
    // Builds the pipeline if needed and brings it to PAUSED or PLAYING.
    HResult Start(GstState target, Deadline deadline);
    // Takes the pipeline down; the next Start begins at the disc's start.
    void Stop();
    HResult PlayTitle(int title, Deadline deadline);
    HResult PlayAtTime(std::int64_t seconds, Deadline deadline);
    HResult ShowMenu(int menuId, Deadline deadline);
    HResult SetRate(double rate, Deadline deadline);
    // The menus' buttons: a click (left button released) at a point of the
    // picture, and the keys "Up", "Down", "Left", "Right", "Return".
    void Click(double x, double y);
    void PressKey(const char* key);
    // Reads the state of the disc into the snapshot.
    void Poll();

    // Any thread: keeps the newest pointer position; true when a delivery
    // has to be posted (none is pending).
    bool OfferPointer(double x, double y);
    // Engine thread: moves the menus' pointer to the newest position.
    void DeliverPointer();

    DvdSnapshot Snapshot() const;

  private:
    HResult Build();
    HResult WaitSettled(Deadline deadline);
    // Starts a disc that stopped on a failure again, in the state it had.
    HResult Revive(Deadline deadline);
    bool SendToSource(GstEvent* event);
    void AfterJump(std::optional<std::int64_t> positionMs, std::optional<double> rate = std::nullopt);
    // The title that plays; `last` when the source cannot tell.
    int QueryTitle(int last);
    int CurrentSet();

    std::shared_ptr<gst::FrameSlot> slot_;
    QString folder_;
    std::optional<DiscTitles> titles_;
    gst::ElementRef pipeline_;
    gst::ElementRef source_;  // the DVD source inside the DVD bin
    gst::PadRef pictureIn_;   // the picture output's input: its segment has the rate
    GstFormat titleFormat_ = GST_FORMAT_UNDEFINED;
    bool started_ = false;
    GstState target_ = GST_STATE_PAUSED;

    // Set by the streaming threads.
    StreamFlags stream_;
    std::unique_ptr<gst::BusWatch> busWatch_;

    mutable std::mutex mutex_;
    DvdSnapshot snapshot_;
    struct {
        double x = 0, y = 0;
        bool pending = false;
    } pointer_;
};

}  // namespace tolvanix::platform
