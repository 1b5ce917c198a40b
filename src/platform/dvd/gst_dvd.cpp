// The DVD control on GStreamer. The control lives on the UI thread; its
// DVD pipeline lives on the engine thread, which runs every call that can
// block and reads the disc's state every 50 ms between calls. The UI thread
// waits for a call at most kDvdWaitMs and reads the state from the last
// snapshot, so no call of the control blocks it longer.
#include "platform/dvd/gst_dvd.h"

#include <gst/video/video.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/dvd/disc_titles.h"
#include "platform/dvd/dvd_pipeline.h"
#include "platform/dvd/dvd_time_code.h"
#include "platform/dvd/dvd_window.h"
#include "platform/dvd/engine_thread.h"
#include "platform/media/gst_ref.h"
#include "platform/media/gst_renderers.h"
#include "platform/media/video_surface.h"

namespace tolvanix::platform {

namespace {

// Each call to the engine waits up to this long for its result.
constexpr int kDvdWaitMs = 10000;
// How often the engine thread reads the disc's state between tasks.
constexpr auto kPollInterval = std::chrono::milliseconds(50);
// Compared without regard to case, so "dvd:" is accepted too.
const QString kDvdView = QStringLiteral("DVD:");

// A fresh deadline for each call, counted from the moment it is made.
Deadline WaitDeadline() {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(kDvdWaitMs);
}

// Everything of one control; the control and the objects it hands out
// share it, so that an input kept past Decompose answers GraphGone rather
// than reaching a pipeline that is gone.
class DvdControlCore {
  public:
    // The menu callbacks run on the UI thread. A click and a key are posted without waiting for
    // their result, and a pointer move goes through OfferPointer. They hold this; Close deletes
    // the window that holds them.
    explicit DvdControlCore(QWidget* host) : window_(new DvdWindow(host)) {
        window_->SetMenuInput({
            [this](QPointF at) { OfferPointer(at); },
            [this](QPointF at) { Post([at](DvdPipeline& p) { p.Click(at.x(), at.y()); }); },
            [this](const char* key) { Post([key](DvdPipeline& p) { p.PressKey(key); }); },
        });
    }
    // Close is safe to reach twice, from GstVidControl and from here. Decompose returns at once
    // when no thread is left, and deleting a null QPointer's data does nothing.
    ~DvdControlCore() { Close(); }

    // The control goes: its pipeline and its window with it, even while an
    // input or a renderer it handed out is still held.
    void Close() {
        // Decompose first, so the picture is unhooked and the pipeline stopped while the window
        // still exists.
        Decompose();
        delete window_.data();
    }

    // --- the control
    HResult View(const QString& input) {
        // The input is stored even when it is refused, so a later Build answers Unexpected.
        view_ = input;
        return input.compare(kDvdView, Qt::CaseInsensitive) == 0 ? HResult::Ok : HResult::InvalidArg;
    }
    // A second Build while built keeps the running pipeline and returns Ok. A new build makes a
    // fresh slot, pipeline and thread and starts the 50 ms poll. It bumps the generation, so
    // inputs and renderers handed out before stop answering for it.
    HResult Build() {
        if (view_.compare(kDvdView, Qt::CaseInsensitive) != 0) return HResult::Unexpected;
        if (thread_) return HResult::Ok;
        slot_ = std::make_shared<gst::FrameSlot>();
        pipeline_ = std::make_shared<DvdPipeline>(slot_);
        thread_ = std::make_unique<EngineThread>();
        thread_->SetIdle([pipeline = pipeline_] { pipeline->Poll(); }, kPollInterval);
        if (window_) window_->ShowPicture(slot_);
        ++generation_;
        state_ = kVidStateStopped;
        titles_.reset();
        return HResult::Ok;
    }
    HResult Run() { return ChangeState(GST_STATE_PLAYING, kVidStateRunning); }
    HResult Pause() { return ChangeState(GST_STATE_PAUSED, kVidStatePaused); }
    // The state changes only when the engine confirmed the stop, but the window repaints either
    // way.
    HResult Stop() {
        if (!thread_) return HResult::Unexpected;
        const HResult hr = Call([](DvdPipeline& p, Deadline) {
            p.Stop();
            return HResult::Ok;
        });
        if (Succeeded(hr)) state_ = kVidStateStopped;
        if (window_) window_->update();
        return hr;
    }
    // Everything is reset even when the thread had to be let go. The control then counts as
    // unbuilt, and the generation bump turns handed-out objects to GraphGone, while the result
    // reports Timeout.
    HResult Decompose() {
        if (!thread_) return HResult::Ok;
        // The frames stop reaching the window before the pipeline goes.
        if (window_) window_->HidePicture();
        if (slot_) {
            std::lock_guard lock(slot_->mutex);
            slot_->alive = false;
        }
        // A pipeline stuck in a read is let go with its thread, which still
        // owns it and takes it down once the read returns.
        const bool ended = thread_->Shutdown([pipeline = pipeline_] { pipeline->Stop(); }, WaitDeadline());
        thread_.reset();
        pipeline_.reset();
        slot_.reset();
        titles_.reset();
        ++generation_;
        state_ = kVidStateUnbuilt;
        return ended ? HResult::Ok : HResult::Timeout;
    }
    std::int32_t State() const { return state_; }
    bool Built() const { return static_cast<bool>(thread_); }
    int Generation() const { return generation_; }
    // Only asks for a repaint; no engine call is made.
    HResult Refresh() {
        if (window_) window_->update();
        return HResult::Ok;
    }
    QWidget* Window() const { return window_; }
    void SetEvents(VidControlEvents events) {
        if (window_) window_->SetEvents(std::move(events));
    }

    // --- the DVD input
    HResult SetDvdDirectory(const QString& folder) {
        // No engine call is made before a build. A relative path, an empty string or a missing
        // folder is refused on the UI thread.
        if (!thread_) return HResult::Unexpected;
        // Only an absolute path of an existing folder reaches the engine.
        const QFileInfo info(folder);
        if (folder.isEmpty() || !QDir::isAbsolutePath(folder) || !info.isDir()) return HResult::FileNotFound;
        // The titles come back through a shared holder, because the task may finish after Call has
        // timed out and this frame is gone.
        auto read = std::make_shared<std::optional<DiscTitles>>();
        const HResult hr = Call([folder, read](DvdPipeline& p, Deadline) {
            Result<DiscTitles> titles = p.Open(folder);
            if (!titles) return titles.status();
            *read = *titles;
            return HResult::Ok;
        });
        // The titles and the state are cleared even when the open failed, so a failed folder
        // leaves no titles of the one before.
        titles_.reset();
        state_ = kVidStateStopped;
        if (Failed(hr)) return hr;
        // Reached only on success, and success means the task ran and filled the holder.
        titles_ = read->value();
        // A folder whose titles all lack their video cannot play.
        return titles_->ReadableCount() > 0 ? HResult::Ok : HResult::Fail;
    }
    // Counts every title of the disc, including those whose video is unreadable.
    Result<std::int32_t> TitlesAvailable() const {
        if (!titles_) return HResult::Unexpected;
        return static_cast<std::int32_t>(titles_->titles.size());
    }
    // Read from the last snapshot, so this never waits on the engine thread.
    Result<std::int32_t> CurrentTitle() const {
        if (!thread_) return HResult::Unexpected;
        return pipeline_->Snapshot().title;
    }
    HResult PlayTitle(std::int32_t title) {
        // Needs no build check of its own, since Call answers Unexpected without a thread.
        const HResult hr = Call([title](DvdPipeline& p, Deadline d) { return p.PlayTitle(title, d); });
        // Starting a title from Stopped is recorded as Paused; a control that is Running stays
        // Running.
        if (Succeeded(hr) && state_ == kVidStateStopped) state_ = kVidStatePaused;
        return hr;
    }
    HResult PlayAtTime(const QString& timeCode) {
        // The time code is parsed on the UI thread, so malformed text never reaches the engine.
        const std::optional<std::int64_t> seconds = DvdTimeCodeSeconds(timeCode);
        if (!seconds) return HResult::InvalidArg;
        return Call([at = *seconds](DvdPipeline& p, Deadline d) { return p.PlayAtTime(at, d); });
    }
    HResult ShowMenu(std::int32_t menuId) {
        return Call([menuId](DvdPipeline& p, Deadline d) { return p.ShowMenu(menuId, d); });
    }
    Result<QString> TotalTitleTime() const {
        // Titles are numbered from 1, so the snapshot's title 3 reads titles[2]. A title of 0, or
        // one past the disc's count, answers Unexpected.
        if (!thread_ || !titles_) return HResult::Unexpected;
        const int title = pipeline_->Snapshot().title;
        if (title < 1 || title > static_cast<int>(titles_->titles.size())) return HResult::Unexpected;
        const DiscTitle& entry = titles_->titles[title - 1];
        return FormatDvdTimeCode(entry.lengthMs, entry.frameRate);
    }
    Result<double> Rate() const {
        if (!thread_) return HResult::Unexpected;
        return pipeline_->Snapshot().rate;
    }
    HResult SetRate(double rate) {
        return Call([rate](DvdPipeline& p, Deadline d) { return p.SetRate(rate, d); });
    }
    Result<std::int32_t> CurrentPosition() const {
        if (!thread_) return HResult::Unexpected;
        // Reported in units of 10 ms: 12,345 ms gives 1,234. It is capped at INT32_MAX, which is
        // reached after about 248 days.
        const std::int64_t ms = pipeline_->Snapshot().positionMs;
        return static_cast<std::int32_t>(std::min<std::int64_t>(ms / 10, INT32_MAX));
    }

    // --- the video renderer
    Result<QSize> AvailableSourceRect() const {
        if (!window_ || !thread_) return HResult::Unexpected;
        const QSize size = window_->PictureSize();
        // Before the first frame arrives the size is empty, and the source rect is refused.
        if (size.isEmpty()) return HResult::Unexpected;
        return size;
    }
    Result<QImage> Capture() const {
        if (!slot_) return HResult::Unexpected;
        // Converted only now, at the picture's own size.
        gst::SampleRef sample = gst::ToBgrx(slot_->Decoded().get());
        GstVideoInfo info;
        if (!sample || !gst_video_info_from_caps(&info, gst_sample_get_caps(sample.get())))
            return HResult::Unexpected;
        GstVideoFrame frame;
        // A frame that cannot be mapped fails the capture, though the sample itself was found.
        if (!gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample.get()), GST_MAP_READ))
            return HResult::Fail;
        // The capture is kept by the caller, so it gets its own pixels.
        QImage image = QImage(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
                              GST_VIDEO_FRAME_WIDTH(&frame), GST_VIDEO_FRAME_HEIGHT(&frame),
                              GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), QImage::Format_RGB32)
                           .copy();
        // Unmapped only after the copy, which no longer reads the mapped pixels.
        gst_video_frame_unmap(&frame);
        return image;
    }

  private:
    HResult Call(std::function<HResult(DvdPipeline&, Deadline)> task) {
        if (!thread_) return HResult::Unexpected;
        // The task holds its own reference to the pipeline. It can still run after Decompose has
        // dropped pipeline_, which happens when its call timed out.
        return thread_->Call(
            [pipeline = pipeline_, task = std::move(task)](Deadline d) { return task(*pipeline, d); },
            WaitDeadline());
    }
    void Post(std::function<void(DvdPipeline&)> task) {
        if (!thread_) return;
        // Fire and forget: nothing waits on the result, and nothing is posted before a build.
        thread_->Post([pipeline = pipeline_, task = std::move(task)] { task(*pipeline); });
    }
    void OfferPointer(QPointF at) {
        // OfferPointer is called on the UI thread, and a DeliverPointer task is queued only when
        // it returns true.
        if (!thread_) return;
        // Moves come faster than the disc takes them: only the newest counts.
        if (pipeline_->OfferPointer(at.x(), at.y())) Post([](DvdPipeline& p) { p.DeliverPointer(); });
    }
    HResult ChangeState(GstState target, std::int32_t state) {
        if (!thread_) return HResult::Unexpected;
        const HResult hr = Call([target](DvdPipeline& p, Deadline d) { return p.Start(target, d); });
        // The control's state follows the engine only when the change succeeded; on failure or
        // timeout it keeps its old value.
        if (Succeeded(hr)) state_ = state;
        return hr;
    }

    // Reads null once Close has deleted the window, which is why each use checks it.
    QPointer<DvdWindow> window_;
    QString view_;
    std::int32_t state_ = kVidStateUnbuilt;
    // Bumped on every Build and Decompose; an input or renderer is live only while it matches.
    int generation_ = 0;
    std::optional<DiscTitles> titles_;
    std::shared_ptr<gst::FrameSlot> slot_;
    std::shared_ptr<DvdPipeline> pipeline_;
    // Non-null exactly while built; Built() reads this.
    std::unique_ptr<EngineThread> thread_;
};

using CorePtr = std::shared_ptr<DvdControlCore>;

// The input and the renderer answer only for the build they came from.
class GstWebDvd : public IMSVidWebDVD {
  public:
    GstWebDvd(CorePtr core, int generation) : core_(std::move(core)), generation_(generation) {}
    HResult SetDvdDirectory(const QString& folder) override {
        return Live() ? core_->SetDvdDirectory(folder) : HResult::GraphGone;
    }
    Result<std::int32_t> TitlesAvailable() override {
        if (!Live()) return HResult::GraphGone;
        return core_->TitlesAvailable();
    }
    Result<std::int32_t> CurrentTitle() override {
        if (!Live()) return HResult::GraphGone;
        return core_->CurrentTitle();
    }
    HResult PlayTitle(std::int32_t title) override {
        return Live() ? core_->PlayTitle(title) : HResult::GraphGone;
    }
    HResult PlayAtTime(const QString& timeCode) override {
        return Live() ? core_->PlayAtTime(timeCode) : HResult::GraphGone;
    }
    HResult ShowMenu(std::int32_t menuId) override {
        return Live() ? core_->ShowMenu(menuId) : HResult::GraphGone;
    }
    Result<QString> TotalTitleTime() override {
        if (!Live()) return HResult::GraphGone;
        return core_->TotalTitleTime();
    }
    Result<double> Rate() override {
        if (!Live()) return HResult::GraphGone;
        return core_->Rate();
    }
    HResult SetRate(double rate) override { return Live() ? core_->SetRate(rate) : HResult::GraphGone; }
    Result<std::int32_t> CurrentPosition() override {
        if (!Live()) return HResult::GraphGone;
        return core_->CurrentPosition();
    }

  private:
    // An input taken at generation 1 stops being live after Decompose (2). A later Build (3) does
    // not bring it back, and it answers GraphGone from then on.
    bool Live() const { return core_->Built() && core_->Generation() == generation_; }
    CorePtr core_;
    int generation_;
};

class GstVideoRenderer : public IMSVidVideoRenderer2 {
  public:
    GstVideoRenderer(CorePtr core, int generation) : core_(std::move(core)), generation_(generation) {}
    Result<QSize> AvailableSourceRect() override {
        if (!Live()) return HResult::GraphGone;
        return core_->AvailableSourceRect();
    }
    Result<QImage> Capture() override {
        if (!Live()) return HResult::GraphGone;
        return core_->Capture();
    }

  private:
    // Same rule as GstWebDvd::Live, for the same reason.
    bool Live() const { return core_->Built() && core_->Generation() == generation_; }
    CorePtr core_;
    int generation_;
};

class GstVidControl : public IMSVidCtl {
  public:
    explicit GstVidControl(QWidget* host) : core_(std::make_shared<DvdControlCore>(host)) {}
    // The core may outlive the control through inputs still held. Closing it here makes them see
    // an unbuilt core.
    ~GstVidControl() override { core_->Close(); }
    GstVidControl(const GstVidControl&) = delete;
    GstVidControl& operator=(const GstVidControl&) = delete;
    HResult View(const QString& input) override { return core_->View(input); }
    // Both settings are accepted and ignored.
    HResult SetColorKey(std::int32_t) override { return HResult::Ok; }
    HResult SetDisplaySize(std::int32_t) override { return HResult::Ok; }
    HResult Build() override { return core_->Build(); }
    HResult Run() override { return core_->Run(); }
    HResult Pause() override { return core_->Pause(); }
    HResult Stop() override { return core_->Stop(); }
    HResult Decompose() override { return core_->Decompose(); }
    Result<std::int32_t> State() override { return core_->State(); }
    Result<std::shared_ptr<IMSVidWebDVD>> InputActive() override {
        if (!core_->Built()) return HResult::NoInterface;
        // Each call makes a new input bound to the build current at that moment.
        return std::shared_ptr<IMSVidWebDVD>(std::make_shared<GstWebDvd>(core_, core_->Generation()));
    }
    Result<std::shared_ptr<IMSVidVideoRenderer2>> VideoRendererActive() override {
        if (!core_->Built()) return HResult::NoInterface;
        return std::shared_ptr<IMSVidVideoRenderer2>(
            std::make_shared<GstVideoRenderer>(core_, core_->Generation()));
    }
    HResult Refresh() override { return core_->Refresh(); }
    QWidget* Window() override { return core_->Window(); }
    void SetEvents(VidControlEvents events) override { core_->SetEvents(std::move(events)); }

  private:
    CorePtr core_;
};

}  // namespace

VidControlPtr CreateGstVidControl(QWidget* host) {
    // Checks that the needed elements exist before building anything, so a missing plugin gives
    // nullptr and not a control that fails later.
    if (!GstDvdEngineWorks()) return nullptr;
    return std::make_unique<GstVidControl>(host);
}

bool GstDvdEngineWorks() {
    gst::EnsureInitialized();
    // Each element the DVD pipeline is built from; the first one missing makes the engine
    // unusable.
    static const char* const kNeeded[] = {"rsndvdbin",    "dvdspu",        "videoconvertscale", "appsink",
                                          "audioconvert", "audioresample", "capsfilter",        "volume"};
    for (const char* name : kNeeded) {
        // Adopt takes over the reference the lookup returns, so it is released at the end of each
        // pass.
        gst::FactoryRef factory = gst::FactoryRef::Adopt(gst_element_factory_find(name));
        if (!factory) return false;
    }
    return true;
}

}  // namespace tolvanix::platform
