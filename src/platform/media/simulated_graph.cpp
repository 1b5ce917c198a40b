/*
 * An in-memory twin of a filter graph for tests. SimGraphImpl keeps a vector of SimFilter records
 * whose pins point at each other by filter id and pin index. It answers the control, position,
 * audio, video-window and basic-video calls from a SimulatedFile copied out of the SimulatedMedia
 * table when a source is made. Rendering grows the graph by linking to free matching input pins or
 * by adding renderers and decoders. Filter, pin, registered-filter and frame objects hold only a
 * weak pointer plus ids, so they look the state up again on each call and most answer GraphGone
 * once the graph is released. SimulatedMedia owns the file table, makes graphs, keeps weak
 * references to them and moves their time forward through Advance.
 */
#include "platform/media/simulated_graph.h"

#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tolvanix::platform {

namespace {

// Size of the bitmap header at the front of the buffer GetCurrentImage fills; the whole buffer is
// 40 + width*height*4 bytes, so a 2x2 file needs 56.
constexpr std::int32_t kDibHeaderBytes = 40;

// A pin is free while peerFilter is -1; Connect writes the link on both ends.
struct SimPin {
    QString name;
    PinDirection direction = PinDirection::Output;
    QString type;          // "video", "audio"; "" takes nothing
    bool encoded = false;  // as the source gives it, before a decoder
    int peerFilter = -1;   // filter id
    // Index into the peer filter's pins. Disconnect resets only peerFilter, so read this only
    // while peerFilter >= 0.
    int peerPin = -1;
};

// Has() looks for the renderer kinds to decide whether the audio and video interfaces answer at
// all.
enum class SimKind { Source, Decoder, Registered, Grabber, VideoRenderer, AudioRenderer };

// Ids come from nextId_ and are not reused within a graph, so erasing a filter never shifts the
// ids that info objects hold; pins are addressed by their position in the vector.
struct SimFilter {
    int id = 0;
    QString name;
    SimKind kind = SimKind::Decoder;
    std::vector<SimPin> pins;
};

// The renderer's window of the twin: a child that shows the file's colour.
class SimSurface : public QWidget {
  public:
    // paintEvent fills every pixel with the file's colour, which is why the widget is marked
    // opaque.
    SimSurface(QWidget* owner, QColor colour) : QWidget(owner), colour_(colour) {
        setWindowTitle(QString::fromLatin1(kRendererWindowTitle));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

  protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour_); }

  private:
    QColor colour_;
};

class SimGraphImpl;

// Holds the graph weakly, so a frame source outliving the graph answers GraphGone.
class SimFrames : public IFrameSource {
  public:
    explicit SimFrames(std::weak_ptr<SimGraphImpl> graph) : graph_(std::move(graph)) {}
    Result<StillFrame> LastFrame() override;

  private:
    std::weak_ptr<SimGraphImpl> graph_;
};

// ConnectionMediaType builds one with subtype "encoded" or "x-raw", taken from the pin's encoded
// flag.
class SimMediaType : public IMediaTypeInfo {
  public:
    SimMediaType(QString type, QString subtype) : type_(std::move(type)), subtype_(std::move(subtype)) {}
    QString Type() const override { return type_; }
    QString Subtype() const override { return subtype_; }

  private:
    QString type_, subtype_;
};

class SimGraphImpl final : public SimulatedGraph {
  public:
    SimGraphImpl(std::weak_ptr<SimulatedMedia> media) : media_(std::move(media)) {}
    // surface_ is a QPointer, so it reads null if the owner widget already destroyed its child,
    // and the delete does nothing then.
    ~SimGraphImpl() override { delete surface_.data(); }

    // Works only while a shared_ptr owns the graph, as NewGraph arranges with make_shared.
    std::shared_ptr<SimGraphImpl> self() {
        return std::static_pointer_cast<SimGraphImpl>(shared_from_this());
    }

    // --- the filter model
    SimFilter* Find(int id) {
        // Linear search; nullptr for an id that was removed or never made.
        for (auto& f : filters_)
            if (f.id == id) return &f;
        return nullptr;
    }
    // The returned reference, and any earlier pointer into filters_, can be invalidated by the
    // next push_back, which is why callers keep ids rather than pointers.
    SimFilter& Add(QString name, SimKind kind, std::vector<SimPin> pins) {
        filters_.push_back(SimFilter{nextId_++, std::move(name), kind, std::move(pins)});
        return filters_.back();
    }
    // Grabbers pass decoded video through and renderers take one decoded input. Decoders and
    // registered filters take encoded input of the accepted type and give decoded output of it; a
    // registered "audio" filter gets In(audio, encoded) and Out(audio, decoded).
    SimFilter& AddByKind(SimKind kind, const QString& name, const QString& accepts) {
        switch (kind) {
            case SimKind::Grabber:
                return Add(name, kind,
                           {{"Input", PinDirection::Input, "video", false},
                            {"Output", PinDirection::Output, "video", false}});
            case SimKind::VideoRenderer:
                return Add(name, kind, {{"Input", PinDirection::Input, "video", false}});
            case SimKind::AudioRenderer:
                return Add(name, kind, {{"Audio Input pin", PinDirection::Input, "audio", false}});
            default:
                return Add(name, kind,
                           {{"In", PinDirection::Input, accepts, true},
                            {"Out", PinDirection::Output, accepts, false}});
        }
    }
    // Both ids must name existing filters and both indices existing pins.
    void Connect(int fa, int pa, int fb, int pb) {
        Find(fa)->pins[pa].peerFilter = fb;
        Find(fa)->pins[pa].peerPin = pb;
        Find(fb)->pins[pb].peerFilter = fa;
        Find(fb)->pins[pb].peerPin = pa;
    }
    void Disconnect(SimFilter& f) {
        for (auto& pin : f.pins) {
            if (pin.peerFilter < 0) continue;
            if (SimFilter* other = Find(pin.peerFilter)) other->pins[pin.peerPin].peerFilter = -1;
            pin.peerFilter = -1;
        }
    }
    // Disconnecting before the erase leaves no surviving pin marked as linked to the removed id.
    HResult RemoveById(int id) {
        auto it =
            std::find_if(filters_.begin(), filters_.end(), [id](const SimFilter& f) { return f.id == id; });
        if (it == filters_.end()) return HResult::InvalidArg;
        Disconnect(*it);
        filters_.erase(it);
        return HResult::Ok;
    }
    bool Has(SimKind kind) const {
        return std::any_of(filters_.begin(), filters_.end(),
                           [kind](const SimFilter& f) { return f.kind == kind; });
    }

    // Rendering: filters already in the graph first, then a renderer for a
    // decoded stream, then a decoder.
    HResult RenderPin(int filterId, int pinIndex, int depth = 0) {
        // Each level adds or links one filter; a source pin usually reaches a renderer at depth 1
        // (source to decoder, decoder to renderer), so 6 only stops runaway chains.
        if (depth > 6) return HResult::CannotRender;
        // Copied by value because Connect and Add below change filters_ and may move its elements.
        const SimPin pin = Find(filterId)->pins[pinIndex];
        if (pin.direction != PinDirection::Output) return HResult::InvalidArg;
        if (pin.peerFilter >= 0) return HResult::AlreadyConnected;
        std::vector<int> ids;
        for (const auto& f : filters_) ids.push_back(f.id);
        // Filters are tried in insertion order; the first free input whose type and encoded flag
        // both match wins. So a grabber already in the graph (decoded video in) takes a decoder's
        // video output before any renderer is made.
        for (int id : ids) {
            if (id == filterId) continue;
            SimFilter* f = Find(id);
            for (std::size_t i = 0; i < f->pins.size(); ++i) {
                const SimPin& in = f->pins[i];
                // An empty type never matches, so such a pin takes nothing.
                if (in.direction != PinDirection::Input || in.peerFilter >= 0 || in.type.isEmpty() ||
                    in.type != pin.type || in.encoded != pin.encoded)
                    continue;
                Connect(filterId, pinIndex, id, static_cast<int>(i));
                return RenderOutputs(id, depth);
            }
        }
        // No free match: a decoded stream gets a renderer and an encoded one a decoder. Any type
        // other than "video" gets the audio kind.
        int added;
        if (!pin.encoded) {
            added = AddByKind(pin.type == "video" ? SimKind::VideoRenderer : SimKind::AudioRenderer,
                              pin.type == "video" ? "Video Renderer" : "Audio Renderer", pin.type)
                        .id;
        } else {
            added =
                AddByKind(SimKind::Decoder, pin.type == "video" ? "Video Decoder" : "Audio Decoder", pin.type)
                    .id;
        }
        // Pin 0 of every filter AddByKind makes is its input.
        Connect(filterId, pinIndex, added, 0);
        return RenderOutputs(added, depth);
    }
    // Renders each free output in turn and stops at the first failure, leaving the filters added
    // so far.
    HResult RenderOutputs(int id, int depth) {
        SimFilter* f = Find(id);
        for (std::size_t i = 0; i < f->pins.size(); ++i) {
            if (f->pins[i].direction != PinDirection::Output || f->pins[i].peerFilter >= 0) continue;
            const HResult hr = RenderPin(id, static_cast<int>(i), depth + 1);
            if (Failed(hr)) return hr;
            // RenderPin may have added filters and moved the vector, so the pointer is fetched
            // again.
            f = Find(id);
        }
        return HResult::Ok;
    }

    // The path must be in the media table and start with '/'. The file is copied, so later edits
    // to the table do not reach this graph. A later call replaces file_ and path_ while the
    // earlier source filter stays.
    Result<int> MakeSource(const QString& path) {
        auto media = media_.lock();
        const SimulatedFile* file = media ? media->FindFile(path) : nullptr;
        if (!file || !path.startsWith(QLatin1Char('/'))) return HResult::FileNotFound;
        if (file->openFails) return HResult::CannotRender;
        file_ = *file;
        path_ = path;
        // A baseRate of zero or less keeps the current rate.
        if (file_.baseRate > 0) rate_ = file_.baseRate;
        std::vector<SimPin> pins;
        // Video comes before audio, and both are encoded, so rendering them adds decoders first.
        if (file_.hasVideo) pins.push_back({"Video", PinDirection::Output, "video", true});
        if (file_.hasAudio) pins.push_back({"Audio", PinDirection::Output, "audio", true});
        return Add(path, SimKind::Source, std::move(pins)).id;
    }

    // --- IMediaControl
    HResult Run() override { return faults.runFails ? HResult::Fail : Go(FilterState::Running); }
    HResult Pause() override { return faults.pauseFails ? HResult::Fail : Go(FilterState::Paused); }
    // Position and the ended flag are kept, so a following Run resumes where the stream was.
    HResult Stop() override {
        state_ = FilterState::Stopped;
        return HResult::Ok;
    }
    Result<FilterState> GetState(std::int32_t) override { return state_; }
    bool StreamFailed() override { return failed_; }
    // Renders each source pin in order; the first failure is returned and filters already added
    // stay in the graph.
    HResult RenderFile(const QString& path) override {
        auto source = MakeSource(path);
        if (!source) return source.status();
        for (std::size_t i = 0; i < Find(*source)->pins.size(); ++i) {
            const HResult hr = RenderPin(*source, static_cast<int>(i));
            if (Failed(hr)) return hr;
        }
        return HResult::Ok;
    }
    // Makes the source without rendering it; Run then answers Unexpected until another filter is
    // added.
    Result<FilterInfoPtr> AddSourceFilter(const QString& path) override {
        auto source = MakeSource(path);
        if (!source) return source.status();
        return InfoOf(*source);
    }
    Result<std::vector<FilterInfoPtr>> FilterCollection() override {
        std::vector<FilterInfoPtr> list;
        for (const auto& f : filters_) list.push_back(InfoOf(f.id));
        return list;
    }
    Result<std::vector<RegFilterInfoPtr>> RegFilterCollection() override;

    // --- IMediaPosition
    Result<double> Duration() override {
        if (path_.isEmpty()) return HResult::Unexpected;
        FirstData();
        if (file_.prerollNeverEnds) return HResult::Timeout;
        if (file_.durationFails) return HResult::Fail;
        return file_.duration;
    }
    Result<double> CurrentPosition() override {
        if (path_.isEmpty()) return HResult::Unexpected;
        FirstData();
        if (file_.prerollNeverEnds) return HResult::Timeout;
        if (file_.positionReadFails || faults.positionReadFails) return HResult::Fail;
        // After the end the position reads as the full duration even when playback stopped
        // earlier: with endsEarlyAt 5 on a 10 s file it reads 10.
        if (ended_) return file_.duration;
        return position_;
    }
    // Has no path check. Seeks are clamped to [0, duration]: 12 on a 10 s file gives 10 and -1
    // gives 0. A seek clears ended_ and marks that a frame has passed.
    HResult SetCurrentPosition(double seconds) override {
        if (file_.prerollNeverEnds) return HResult::Timeout;
        if (!file_.seekable) return HResult::NotSeekable;
        if (file_.seekFails || faults.seekFails) return HResult::Fail;
        position_ = std::clamp(seconds, 0.0, std::max(0.0, file_.duration));
        ended_ = false;
        framesPassed_ = true;
        return HResult::Ok;
    }
    // A negative stopTime_ means none was set, and Duration answers instead, with its own faults.
    Result<double> StopTime() override { return stopTime_ >= 0 ? stopTime_ : Duration(); }
    HResult SetStopTime(double seconds) override {
        if (seconds < 0) return HResult::InvalidArg;
        stopTime_ = seconds;
        return HResult::Ok;
    }
    Result<double> Rate() override { return rate_; }
    HResult SetRate(double rate) override {
        // Written as a negation so NaN is refused along with zero and negatives.
        if (!(rate > 0)) return HResult::InvalidArg;
        if (file_.refuseRate || !file_.seekable) return HResult::Fail;
        rate_ = rate;
        return HResult::Ok;
    }
    Result<std::int32_t> CanSeekForward() override { return CanSeek(); }
    Result<std::int32_t> CanSeekBackward() override { return CanSeek(); }

    // --- IBasicAudio
    Result<std::int32_t> Volume() override {
        // Audio calls answer NotImpl without an audio renderer, while the video calls answer
        // NoInterface.
        if (!Has(SimKind::AudioRenderer)) return HResult::NotImpl;
        return volume_;
    }
    HResult SetVolume(std::int32_t volume) override {
        if (!Has(SimKind::AudioRenderer)) return HResult::NotImpl;
        // Volume runs from kVolumeSilent up to 0.
        if (volume > 0 || volume < kVolumeSilent) return HResult::InvalidArg;
        volume_ = volume;
        return HResult::Ok;
    }

    // --- IVideoWindow
    Result<std::int32_t> WindowStyle() override {
        if (!Has(SimKind::VideoRenderer)) return HResult::NoInterface;
        return style_;
    }
    HResult SetWindowStyle(std::int32_t style) override {
        if (!Has(SimKind::VideoRenderer)) return HResult::NoInterface;
        style_ = style;
        return HResult::Ok;
    }
    Result<QWidget*> Owner() override {
        if (!Has(SimKind::VideoRenderer)) return HResult::NoInterface;
        return owner_.data();
    }
    // Each call replaces the surface. A null owner leaves none. The new one covers the owner's
    // rect as it is now and does not follow later resizes.
    HResult SetOwner(QWidget* owner) override {
        if (!Has(SimKind::VideoRenderer)) return HResult::NoInterface;
        owner_ = owner;
        delete surface_.data();
        if (owner) {
            surface_ = new SimSurface(owner, file_.colour);
            surface_->setGeometry(owner->rect());
            surface_->show();
        }
        return HResult::Ok;
    }
    Result<QWidget*> MessageDrain() override {
        if (!Has(SimKind::VideoRenderer)) return HResult::NoInterface;
        return drain_.data();
    }
    HResult SetMessageDrain(QWidget* drain) override {
        if (!Has(SimKind::VideoRenderer)) return HResult::NoInterface;
        drain_ = drain;
        return HResult::Ok;
    }

    // --- IBasicVideo2
    Result<std::int32_t> VideoWidth() override {
        if (!Has(SimKind::VideoRenderer)) return HResult::NoInterface;
        if (file_.prerollNeverEnds) return HResult::Timeout;
        return file_.width;
    }
    Result<std::int32_t> VideoHeight() override {
        if (!Has(SimKind::VideoRenderer)) return HResult::NoInterface;
        if (file_.prerollNeverEnds) return HResult::Timeout;
        return file_.height;
    }
    // Called first with a null dib to learn the size, then with a buffer of at least that many
    // bytes; a 2x2 file answers 56.
    HResult GetCurrentImage(std::int32_t& sizeBytes, std::int32_t* dib) override {
        if (!Has(SimKind::VideoRenderer)) return HResult::NoInterface;
        if (file_.prerollNeverEnds) return HResult::Timeout;
        if (faults.imageFails) return HResult::Fail;
        const std::int64_t needed = kDibHeaderBytes + std::int64_t{file_.width} * file_.height * 4;
        if (!dib) {
            sizeBytes = static_cast<std::int32_t>(needed);
            return HResult::Ok;
        }
        if (sizeBytes < needed) return HResult::OutOfMemory;
        auto* out = reinterpret_cast<std::uint8_t*>(dib);
        std::memset(out, 0, kDibHeaderBytes);
        // Size, width and height, then planes (1) in the low 16 bits and 32 bits per pixel in the
        // high 16; the remaining header words stay zero from the memset.
        const std::uint32_t header[] = {static_cast<std::uint32_t>(kDibHeaderBytes),
                                        static_cast<std::uint32_t>(file_.width),
                                        static_cast<std::uint32_t>(file_.height), 1u | (32u << 16)};
        std::memcpy(out, header, sizeof header);
        // Pixels are stored blue, green, red, then a zero byte, all in the file's colour.
        const std::uint8_t pixel[4] = {static_cast<std::uint8_t>(file_.colour.blue()),
                                       static_cast<std::uint8_t>(file_.colour.green()),
                                       static_cast<std::uint8_t>(file_.colour.red()), 0};
        for (std::int64_t i = 0; i < std::int64_t{file_.width} * file_.height; ++i)
            std::memcpy(out + kDibHeaderBytes + i * 4, pixel, 4);
        sizeBytes = static_cast<std::int32_t>(needed);
        return HResult::Ok;
    }

    // --- IFilterGraph
    HResult RemoveFilter(const FilterInfoPtr& filter) override;

    // --- SimulatedGraph
    FilterState RunState() const override { return state_; }
    std::int32_t LastVolume() const override { return volume_; }
    QString Path() const override { return path_; }
    void Advance(int ms) override {
        // Time moves only while running, before the end, and once preroll has finished.
        if (state_ != FilterState::Running || ended_ || file_.prerollNeverEnds) return;
        // The failure point is tested against the position this step would reach. At 4 s, rate 1
        // and 1500 ms that is 5.5, so with failsAt 5 the position becomes 5 and the stream counts
        // as failed and ended.
        if (file_.failsAt >= 0 && position_ + ms / 1000.0 * rate_ >= file_.failsAt) {
            // As a real graph does: the stream stops and the position reads
            // as the end from now on.
            position_ = file_.failsAt;
            failed_ = ended_ = true;
            return;
        }
        // The end is the smallest of the duration, endsEarlyAt and the stop time. With stop time
        // 3, position 2.5 and 1000 ms at rate 2, it reaches 4.5 and is cut back to 3.
        double end = file_.duration;
        if (file_.endsEarlyAt >= 0) end = std::min(end, file_.endsEarlyAt);
        if (stopTime_ >= 0) end = std::min(end, stopTime_);
        position_ += ms / 1000.0 * rate_;
        if (position_ >= end) {
            position_ = end;
            ended_ = true;
        }
    }

    // A solid image in the file's colour at the file's size.
    StillFrame Frame() const {
        QImage image(file_.width, file_.height, QImage::Format_RGB32);
        image.fill(file_.colour);
        return {image, file_.width, file_.height};
    }
    // Set by Run, Pause and seeks; SimFrames refuses frames until it is set.
    bool framesPassed_ = false;
    const SimulatedFile& File() const { return file_; }

    // Public, like filters_, so the info classes below can reach the graph's model.
    FilterInfoPtr InfoOf(int id);
    std::vector<SimFilter> filters_;

  private:
    // Fires the file's onFirstData hook on the first call that needs data (duration, position,
    // seek check, Run or Pause), and never again for this graph.
    void FirstData() {
        if (firstDataDone_) return;
        firstDataDone_ = true;
        if (file_.onFirstData) file_.onFirstData();
    }
    HResult Go(FilterState state) {
        // Needs a source and at least one more filter, so a graph holding only an AddSourceFilter
        // source answers Unexpected.
        if (path_.isEmpty() || filters_.size() < 2) return HResult::Unexpected;
        FirstData();
        if (file_.prerollNeverEnds) return HResult::Timeout;
        state_ = state;
        framesPassed_ = true;
        return HResult::Ok;
    }
    Result<std::int32_t> CanSeek() {
        if (path_.isEmpty()) return HResult::Unexpected;
        FirstData();
        if (file_.prerollNeverEnds) return HResult::Timeout;
        // Seeking both forward and backward is answered by this one flag.
        return file_.seekable ? kOaTrue : kOaFalse;
    }

    std::weak_ptr<SimulatedMedia> media_;
    SimulatedFile file_;
    QString path_;
    int nextId_ = 1;
    FilterState state_ = FilterState::Stopped;
    double position_ = 0.0;
    double rate_ = 1.0;
    // Negative means no stop time set.
    double stopTime_ = -1.0;
    // Set when Advance reaches the end or the failure point; a seek clears it.
    bool ended_ = false;
    bool failed_ = false;
    bool firstDataDone_ = false;
    std::int32_t volume_ = 0;
    std::int32_t style_ = 0;
    QPointer<QWidget> owner_;
    QPointer<QWidget> drain_;
    QPointer<QWidget> surface_;
};

// GraphGone once the graph is released; Unexpected before any Run, Pause or seek, or while
// stopped.
Result<StillFrame> SimFrames::LastFrame() {
    auto graph = graph_.lock();
    if (!graph) return HResult::GraphGone;
    if (!graph->framesPassed_ || graph->RunState() == FilterState::Stopped) return HResult::Unexpected;
    return graph->Frame();
}

class SimPinInfo;

// The name is captured when the object is made, so Name still answers after the filter or graph is
// gone.
class SimFilterInfo : public IFilterInfo {
  public:
    SimFilterInfo(std::weak_ptr<SimGraphImpl> graph, int id, QString name, bool grabber)
        : graph_(std::move(graph)), id_(id), name_(std::move(name)), grabber_(grabber) {}
    int id() const { return id_; }
    Result<QString> Name() override { return name_; }
    Result<std::vector<PinInfoPtr>> Pins() override;
    // A removed filter reads as not a file source rather than as an error.
    Result<std::int32_t> IsFileSource() override {
        auto graph = graph_.lock();
        if (!graph) return HResult::GraphGone;
        const SimFilter* f = graph->Find(id_);
        return f && f->kind == SimKind::Source ? kOaTrue : kOaFalse;
    }
    // Only grabber filters hand out a frame source.
    std::shared_ptr<IFrameSource> FrameSource() override {
        return grabber_ ? std::make_shared<SimFrames>(graph_) : nullptr;
    }

  private:
    std::weak_ptr<SimGraphImpl> graph_;
    int id_;
    QString name_;
    bool grabber_;
};

// Identified by filter id and pin index; each call finds the pin again through Pin().
class SimPinInfo : public IPinInfo {
  public:
    SimPinInfo(std::weak_ptr<SimGraphImpl> graph, int filter, int pin)
        : graph_(std::move(graph)), filter_(filter), pin_(pin) {}
    Result<QString> Name() override {
        const SimPin* p = Pin();
        if (!p) return HResult::GraphGone;
        return p->name;
    }
    Result<PinDirection> Direction() override {
        const SimPin* p = Pin();
        if (!p) return HResult::GraphGone;
        return p->direction;
    }
    Result<PinInfoPtr> ConnectedTo() override {
        const SimPin* p = Pin();
        if (!p) return HResult::GraphGone;
        if (p->peerFilter < 0) {
            auto graph = graph_.lock();
            // With freePinsAnswerNoPin, a free pin answers success with an empty pointer instead
            // of NotConnected.
            if (graph && graph->File().freePinsAnswerNoPin) return PinInfoPtr();
            return HResult::NotConnected;
        }
        return PinInfoPtr(std::make_shared<SimPinInfo>(graph_, p->peerFilter, p->peerPin));
    }
    Result<FilterInfoPtr> FilterInfo() override {
        auto graph = graph_.lock();
        if (!graph || !graph->Find(filter_)) return HResult::GraphGone;
        return graph->InfoOf(filter_);
    }
    Result<MediaTypeInfoPtr> ConnectionMediaType() override {
        const SimPin* p = Pin();
        if (!p) return HResult::GraphGone;
        if (p->peerFilter < 0) return HResult::NotConnected;
        auto graph = graph_.lock();
        if (graph && graph->File().linkTypeFails) return HResult::Fail;
        return MediaTypeInfoPtr(std::make_shared<SimMediaType>(p->type, p->encoded ? "encoded" : "x-raw"));
    }
    HResult Render() override {
        auto graph = graph_.lock();
        if (!graph || !Pin()) return HResult::GraphGone;
        const SimFilter* f = graph->Find(filter_);
        // These file faults apply only to source pins; pins of other filters always go to
        // RenderPin, which refuses input pins with InvalidArg.
        if (f->kind == SimKind::Source && graph->File().pinWontRender) return HResult::CannotRender;
        if (f->kind == SimKind::Source && graph->File().audioPinWontRender && f->pins[pin_].type == "audio")
            return HResult::CannotRender;
        return graph->RenderPin(filter_, pin_);
    }

  private:
    // Null when the graph is gone, the filter was removed, or the index is out of range.
    const SimPin* Pin() const {
        auto graph = graph_.lock();
        if (!graph) return nullptr;
        const SimFilter* f = graph->Find(filter_);
        if (!f || pin_ < 0 || pin_ >= static_cast<int>(f->pins.size())) return nullptr;
        return &f->pins[pin_];
    }
    std::weak_ptr<SimGraphImpl> graph_;
    int filter_;
    int pin_;
};

Result<std::vector<PinInfoPtr>> SimFilterInfo::Pins() {
    auto graph = graph_.lock();
    if (!graph) return HResult::GraphGone;
    const SimFilter* f = graph->Find(id_);
    // A removed filter answers Fail here, not GraphGone.
    if (!f) return HResult::Fail;
    std::vector<PinInfoPtr> pins;
    for (std::size_t i = 0; i < f->pins.size(); ++i)
        pins.push_back(std::make_shared<SimPinInfo>(graph_, id_, static_cast<int>(i)));
    return pins;
}

// Each Filter() call adds a new filter of its kind to the graph, so calling it twice adds two.
class SimRegFilter : public IRegFilterInfo {
  public:
    SimRegFilter(std::weak_ptr<SimGraphImpl> graph, QString name, QString accepts, SimKind kind)
        : graph_(std::move(graph)), name_(std::move(name)), accepts_(std::move(accepts)), kind_(kind) {}
    QString Name() const override { return name_; }
    Result<FilterInfoPtr> Filter() override {
        auto graph = graph_.lock();
        if (!graph) return HResult::GraphGone;
        return graph->InfoOf(graph->AddByKind(kind_, name_, accepts_).id);
    }

  private:
    std::weak_ptr<SimGraphImpl> graph_;
    QString name_, accepts_;
    SimKind kind_;
};

// An id that is no longer in the graph gives an info with an empty name that is not a grabber.
FilterInfoPtr SimGraphImpl::InfoOf(int id) {
    const SimFilter* f = Find(id);
    return std::make_shared<SimFilterInfo>(self(), id, f ? f->name : QString(),
                                           f && f->kind == SimKind::Grabber);
}

// The sample grabber is always listed first, then each registered entry as a Registered filter
// with its own accepted type.
Result<std::vector<RegFilterInfoPtr>> SimGraphImpl::RegFilterCollection() {
    std::vector<RegFilterInfoPtr> list;
    list.push_back(std::make_shared<SimRegFilter>(self(), QString::fromLatin1(kSampleGrabberName), "video",
                                                  SimKind::Grabber));
    if (auto media = media_.lock()) {
        for (const auto& entry : media->Registered())
            list.push_back(
                std::make_shared<SimRegFilter>(self(), entry.name, entry.accepts, SimKind::Registered));
    }
    return list;
}

HResult SimGraphImpl::RemoveFilter(const FilterInfoPtr& filter) {
    // Only info objects made by this file carry an id; anything else is InvalidArg.
    auto* ours = dynamic_cast<SimFilterInfo*>(filter.get());
    if (!ours) return HResult::InvalidArg;
    return RemoveById(ours->id());
}

}  // namespace

std::shared_ptr<SimulatedMedia> SimulatedMedia::Create() {
    // Owned by a shared_ptr from the start, so weak_from_this works in NewGraph and Factory.
    return std::shared_ptr<SimulatedMedia>(new SimulatedMedia());
}

void SimulatedMedia::AddFile(const QString& path, SimulatedFile file) {
    // Adding the same path again replaces the earlier file.
    files_[path] = std::move(file);
}

void SimulatedMedia::AddRegisteredFilter(const QString& name, const QString& accepts) {
    registered_.push_back({name, accepts});
}

const SimulatedFile* SimulatedMedia::FindFile(const QString& path) const {
    auto it = files_.find(path);
    return it == files_.end() ? nullptr : &it->second;
}

// Moves the media clock, then advances each graph still alive by the same step.
void SimulatedMedia::AdvanceMs(int ms) {
    nowMs_ += ms;
    for (const auto& graph : LiveGraphs()) graph->Advance(ms);
}

std::shared_ptr<FilgraphManager> SimulatedMedia::NewGraph() {
    // With the engine marked missing no graph is made and callers get nullptr.
    if (engineMissing_) return nullptr;
    auto graph = std::make_shared<SimGraphImpl>(weak_from_this());
    graphs_.push_back(graph);
    ++made_;
    // made_ counts from 1, so the hook sees 1 for the first graph; it runs before the graph is
    // returned.
    if (onNewGraph_) onNewGraph_(made_, *graph);
    return graph;
}

FilgraphFactory SimulatedMedia::Factory() {
    std::weak_ptr<SimulatedMedia> weak = weak_from_this();
    // Captures the media weakly, so the factory does not keep it alive and returns nullptr after
    // it is gone.
    return [weak]() -> FilgraphPtr {
        auto media = weak.lock();
        return media ? media->NewGraph() : nullptr;
    };
}

// Released graphs are skipped; their expired entries stay in graphs_.
std::vector<std::shared_ptr<SimulatedGraph>> SimulatedMedia::LiveGraphs() const {
    std::vector<std::shared_ptr<SimulatedGraph>> live;
    for (const auto& weak : graphs_) {
        if (auto graph = weak.lock()) live.push_back(std::move(graph));
    }
    return live;
}

}  // namespace tolvanix::platform
