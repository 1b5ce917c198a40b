// The GStreamer engine's graph manager and its information objects.
#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "platform/media/filgraph_factory.h"
#include "platform/media/gst_graph.h"

namespace tolvanix::platform::gst {

namespace {

class MediaTypeInfo final : public IMediaTypeInfo {
  public:
    MediaTypeInfo(QString type, QString subtype) : type_(std::move(type)), subtype_(std::move(subtype)) {}
    QString Type() const override { return type_; }
    QString Subtype() const override { return subtype_; }

  private:
    QString type_;
    QString subtype_;
};

bool Typed(const CapsRef& caps) {
    return caps && !gst_caps_is_empty(caps.get()) && !gst_caps_is_any(caps.get());
}

// A byte stream read on demand (a file source pulled by a type finder)
// settles no caps on its link: the type the element it feeds found in it
// stands for it, as a file source's pin names the stream's type.
CapsRef FoundDownstream(GstPad* pad, GstPad* peer) {
    GstPad* input = GST_PAD_DIRECTION(pad) == GST_PAD_SINK ? pad : peer;
    ElementRef element = ElementRef::Adopt(gst_pad_get_parent_element(input));
    if (!element) return {};
    std::vector<PadRef> outputs;
    GST_OBJECT_LOCK(element.get());
    for (GList* l = element.get()->srcpads; l; l = l->next)
        outputs.push_back(PadRef::Borrow(GST_PAD(l->data)));
    GST_OBJECT_UNLOCK(element.get());
    for (const PadRef& out : outputs) {
        CapsRef caps = CapsRef::Adopt(gst_pad_get_current_caps(out.get()));
        // Pulled on in turn, the found type may be settled on no link:
        // what the output can give is then that one type.
        if (!caps) caps = CapsRef::Adopt(gst_pad_query_caps(out.get(), nullptr));
        if (Typed(caps) && gst_caps_is_fixed(caps.get())) return caps;
    }
    return {};
}

// The type of a link from the caps negotiated on either end; before they are
// negotiated, what both ends can agree on.
Result<MediaTypeInfoPtr> ConnectionTypeOf(GstPad* pad, GstPad* peer) {
    CapsRef caps = CapsRef::Adopt(gst_pad_get_current_caps(pad));
    if (!caps) caps = CapsRef::Adopt(gst_pad_get_current_caps(peer));
    if (!caps) {
        CapsRef mine = CapsRef::Adopt(gst_pad_query_caps(pad, nullptr));
        CapsRef theirs = CapsRef::Adopt(gst_pad_query_caps(peer, nullptr));
        if (mine && theirs) caps = CapsRef::Adopt(gst_caps_intersect(mine.get(), theirs.get()));
    }
    if (!Typed(caps)) caps = FoundDownstream(pad, peer);
    if (!Typed(caps)) return HResult::Fail;
    const GstStructure* structure = gst_caps_get_structure(caps.get(), 0);
    const QString name = QString::fromUtf8(gst_structure_get_name(structure));
    const int slash = name.indexOf(QLatin1Char('/'));
    QString subtype = slash < 0 ? QString() : name.mid(slash + 1);
    // Only a fixed format names the frames' layout; a list of them does not.
    if (const gchar* format = gst_structure_get_string(structure, "format"))
        subtype += QStringLiteral(" (") + QString::fromUtf8(format) + QLatin1Char(')');
    return MediaTypeInfoPtr(std::make_shared<MediaTypeInfo>(name.left(slash), subtype));
}

QString PadName(GstPad* pad) {
    GCharHolder name(gst_pad_get_name(pad));
    return QString::fromUtf8(name.get());
}

PinDirection DirectionOf(GstPad* pad) {
    return GST_PAD_DIRECTION(pad) == GST_PAD_SINK ? PinDirection::Input : PinDirection::Output;
}

// The element's pads, inputs first, then outputs, each in the order made.
template <class MakePin>
std::vector<PinInfoPtr> PinsOf(GstElement* element, MakePin make) {
    std::vector<PadRef> pads;
    for (GstPadDirection direction : {GST_PAD_SINK, GST_PAD_SRC}) {
        GST_OBJECT_LOCK(element);
        for (GList* l = element->pads; l; l = l->next) {
            GstPad* pad = GST_PAD(l->data);
            if (GST_PAD_DIRECTION(pad) == direction) pads.push_back(PadRef::Borrow(pad));
        }
        GST_OBJECT_UNLOCK(element);
    }
    std::vector<PinInfoPtr> pins;
    pins.reserve(pads.size());
    for (PadRef& pad : pads) pins.push_back(make(std::move(pad)));
    return pins;
}

FilterInfoPtr MakeFilterInfo(const std::shared_ptr<GraphCore>& core, GstElement* element);

class PinInfo final : public IPinInfo {
  public:
    PinInfo(std::weak_ptr<GraphCore> core, PadRef pad) : core_(std::move(core)), pad_(std::move(pad)) {}

    Result<QString> Name() override { return PadName(pad_.get()); }
    Result<PinDirection> Direction() override { return DirectionOf(pad_.get()); }
    Result<PinInfoPtr> ConnectedTo() override {
        auto core = core_.lock();
        if (!core) return HResult::GraphGone;
        PadRef peer = RealPeer();
        if (!peer) return HResult::NotConnected;
        return PinInfoPtr(std::make_shared<PinInfo>(core_, std::move(peer)));
    }
    Result<FilterInfoPtr> FilterInfo() override {
        auto core = core_.lock();
        if (!core) return HResult::GraphGone;
        ElementRef parent = ElementRef::Adopt(gst_pad_get_parent_element(pad_.get()));
        if (!parent || !core->FindFilter(parent.get())) return HResult::Fail;
        return MakeFilterInfo(core, parent.get());
    }
    Result<MediaTypeInfoPtr> ConnectionMediaType() override {
        PadRef peer = RealPeer();
        if (!peer) return HResult::NotConnected;
        return ConnectionTypeOf(pad_.get(), peer.get());
    }
    HResult Render() override {
        auto core = core_.lock();
        if (!core) return HResult::GraphGone;
        return core->RenderPad(pad_.get());
    }

  private:
    // The pin at the other end of the link, seen from outside: a link into
    // a bin ends on the bin's ghost pad, not on the pad inside it.
    PadRef RealPeer() const {
        PadRef peer = PadRef::Adopt(gst_pad_get_peer(pad_.get()));
        if (peer && GST_IS_PROXY_PAD(peer.get()) && !GST_IS_GHOST_PAD(peer.get())) {
            GstProxyPad* ghost = gst_proxy_pad_get_internal(GST_PROXY_PAD(peer.get()));
            if (ghost) return PadRef::Adopt(GST_PAD(ghost));
        }
        return peer;
    }

    std::weak_ptr<GraphCore> core_;
    PadRef pad_;
};

class FilterInfo final : public IFilterInfo {
  public:
    FilterInfo(std::weak_ptr<GraphCore> core, ElementRef element, QString name,
               std::shared_ptr<IFrameSource> frames, bool isSource)
        : core_(std::move(core)),
          element_(std::move(element)),
          name_(std::move(name)),
          frames_(std::move(frames)),
          isSource_(isSource) {}

    GstElement* element() const { return element_.get(); }
    Result<QString> Name() override { return name_; }
    Result<std::vector<PinInfoPtr>> Pins() override {
        if (core_.expired()) return HResult::GraphGone;
        return PinsOf(element_.get(), [this](PadRef pad) -> PinInfoPtr {
            return std::make_shared<PinInfo>(core_, std::move(pad));
        });
    }
    Result<std::int32_t> IsFileSource() override { return isSource_ ? kOaTrue : kOaFalse; }
    std::shared_ptr<IFrameSource> FrameSource() override { return frames_; }

  private:
    std::weak_ptr<GraphCore> core_;
    ElementRef element_;
    QString name_;
    std::shared_ptr<IFrameSource> frames_;
    bool isSource_;
};

FilterInfoPtr MakeFilterInfo(const std::shared_ptr<GraphCore>& core, GstElement* element) {
    const FilterRec* rec = core->FindFilter(element);
    if (!rec) return nullptr;
    return std::make_shared<FilterInfo>(core, ElementRef::Borrow(element), rec->name, rec->grabber,
                                        rec->kind == FilterKind::Source);
}

// --- the look inside: the real elements behind the filters ---------------------

// What an element is called in the look inside: its factory's long name, or
// its own name when no factory made it.
QString ElementName(GstElement* element) {
    if (GstElementFactory* factory = gst_element_get_factory(element)) {
        const gchar* longName = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_LONGNAME);
        if (longName && *longName) return QString::fromUtf8(longName);
    }
    GCharHolder name(gst_element_get_name(element));
    return QString::fromUtf8(name.get());
}

// The elements inside an element, itself when it is no bin. A bin keeps its
// newest child first; they are listed in the order they joined.
void CollectElements(GstElement* element, std::vector<ElementRef>& out) {
    if (!GST_IS_BIN(element)) {
        out.push_back(ElementRef::Borrow(element));
        return;
    }
    std::vector<ElementRef> children;
    GST_OBJECT_LOCK(element);
    for (GList* l = GST_BIN_CHILDREN(element); l; l = l->next)
        children.push_back(ElementRef::Borrow(GST_ELEMENT(l->data)));
    GST_OBJECT_UNLOCK(element);
    for (auto it = children.rbegin(); it != children.rend(); ++it) CollectElements(it->get(), out);
}

// The pad of a real element at the other end of a pad's link: a link into a
// bin goes on to the pad its ghost stands for, a link out of one on to what
// the bin's ghost is linked to. Empty when the link ends at a loose ghost.
PadRef RealElementPeer(GstPad* pad) {
    PadRef peer = PadRef::Adopt(gst_pad_get_peer(pad));
    // Bins nest only a few deep; the bound keeps a broken chain from looping.
    for (int hop = 0; peer && hop < 64; ++hop) {
        if (GST_IS_GHOST_PAD(peer.get())) {
            peer = PadRef::Adopt(gst_ghost_pad_get_target(GST_GHOST_PAD(peer.get())));
        } else if (GST_IS_PROXY_PAD(peer.get())) {
            PadRef ghost = PadRef::Adopt(GST_PAD(gst_proxy_pad_get_internal(GST_PROXY_PAD(peer.get()))));
            if (!ghost) return {};
            peer = PadRef::Adopt(gst_pad_get_peer(ghost.get()));
        } else {
            return peer;
        }
    }
    return {};
}

FilterInfoPtr MakeElementInfo(const std::weak_ptr<GraphCore>& core, ElementRef element);

class ElementPinInfo final : public IPinInfo {
  public:
    ElementPinInfo(std::weak_ptr<GraphCore> core, PadRef pad)
        : core_(std::move(core)), pad_(std::move(pad)) {}

    Result<QString> Name() override { return PadName(pad_.get()); }
    Result<PinDirection> Direction() override { return DirectionOf(pad_.get()); }
    Result<PinInfoPtr> ConnectedTo() override {
        if (core_.expired()) return HResult::GraphGone;
        PadRef peer = RealElementPeer(pad_.get());
        if (!peer) return HResult::NotConnected;
        return PinInfoPtr(std::make_shared<ElementPinInfo>(core_, std::move(peer)));
    }
    Result<FilterInfoPtr> FilterInfo() override {
        auto core = core_.lock();
        if (!core) return HResult::GraphGone;
        ElementRef parent = ElementRef::Adopt(gst_pad_get_parent_element(pad_.get()));
        // Only elements of this graph are described.
        if (!parent || !gst_object_has_as_ancestor(GST_OBJECT(parent.get()), GST_OBJECT(core->Pipeline())))
            return HResult::Fail;
        return MakeElementInfo(core_, std::move(parent));
    }
    Result<MediaTypeInfoPtr> ConnectionMediaType() override {
        if (core_.expired()) return HResult::GraphGone;
        PadRef peer = RealElementPeer(pad_.get());
        if (!peer) return HResult::NotConnected;
        return ConnectionTypeOf(pad_.get(), peer.get());
    }
    // The look inside builds nothing.
    HResult Render() override { return HResult::NotImpl; }

  private:
    std::weak_ptr<GraphCore> core_;
    PadRef pad_;
};

class ElementInfo final : public IFilterInfo {
  public:
    ElementInfo(std::weak_ptr<GraphCore> core, ElementRef element)
        : core_(std::move(core)), element_(std::move(element)), name_(ElementName(element_.get())) {}

    Result<QString> Name() override { return name_; }
    Result<std::vector<PinInfoPtr>> Pins() override {
        if (core_.expired()) return HResult::GraphGone;
        return PinsOf(element_.get(), [this](PadRef pad) -> PinInfoPtr {
            return std::make_shared<ElementPinInfo>(core_, std::move(pad));
        });
    }
    Result<std::int32_t> IsFileSource() override {
        GstElement* element = element_.get();
        const bool source = GST_IS_URI_HANDLER(element) &&
                            gst_uri_handler_get_uri_type(GST_URI_HANDLER(element)) == GST_URI_SRC;
        return source ? kOaTrue : kOaFalse;
    }
    std::shared_ptr<IFrameSource> FrameSource() override { return nullptr; }

  private:
    std::weak_ptr<GraphCore> core_;
    ElementRef element_;
    QString name_;
};

FilterInfoPtr MakeElementInfo(const std::weak_ptr<GraphCore>& core, ElementRef element) {
    return std::make_shared<ElementInfo>(core, std::move(element));
}

class RegFilterInfo final : public IRegFilterInfo {
  public:
    RegFilterInfo(std::weak_ptr<GraphCore> core, QString name, FactoryRef factory)
        : core_(std::move(core)), name_(std::move(name)), factory_(std::move(factory)) {}
    QString Name() const override { return name_; }
    Result<FilterInfoPtr> Filter() override {
        auto core = core_.lock();
        if (!core) return HResult::GraphGone;
        auto added = factory_ ? core->AddFactoryFilter(factory_.get()) : core->AddGrabber();
        if (!added) return added.status();
        return MakeFilterInfo(core, *added);
    }

  private:
    std::weak_ptr<GraphCore> core_;
    QString name_;
    FactoryRef factory_;  // none for the frame grabber, which is ours
};

// Every element factory by its long name, sorted; read once per process.
const std::vector<std::pair<QString, FactoryRef>>& RegisteredFactories() {
    static const std::vector<std::pair<QString, FactoryRef>> all = [] {
        std::vector<std::pair<QString, FactoryRef>> list;
        GList* features = gst_registry_get_feature_list(gst_registry_get(), GST_TYPE_ELEMENT_FACTORY);
        for (GList* l = features; l; l = l->next) {
            auto* factory = GST_ELEMENT_FACTORY(l->data);
            const gchar* longName = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_LONGNAME);
            if (longName && *longName)
                list.emplace_back(QString::fromUtf8(longName), FactoryRef::Borrow(factory));
        }
        gst_plugin_feature_list_free(features);
        std::stable_sort(list.begin(), list.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        return list;
    }();
    return all;
}

class GstFilgraph final : public FilgraphManager {
  public:
    GstFilgraph() : core_(std::make_shared<GraphCore>()) {}

    // IMediaControl
    HResult Run() override { return core_->Run(); }
    HResult Pause() override { return core_->Pause(); }
    HResult Prepare() override { return core_->Prepare(); }
    HResult Cue() override { return core_->Cue(); }
    HResult Stop() override { return core_->Stop(); }
    Result<FilterState> GetState(std::int32_t timeoutMs) override { return core_->State(timeoutMs); }
    bool StreamFailed() override { return core_->StreamFailed(); }
    HResult RenderFile(const QString& path) override { return core_->RenderFile(path); }
    Result<FilterInfoPtr> AddSourceFilter(const QString& path) override {
        auto added = core_->AddSource(path);
        if (!added) return added.status();
        return MakeFilterInfo(core_, *added);
    }
    Result<std::vector<FilterInfoPtr>> FilterCollection() override {
        std::vector<FilterInfoPtr> list;
        for (const auto& rec : core_->Filters()) list.push_back(MakeFilterInfo(core_, rec.element.get()));
        return list;
    }
    Result<std::vector<FilterInfoPtr>> ElementCollection() override {
        std::vector<ElementRef> elements;
        for (const auto& rec : core_->Filters()) CollectElements(rec.element.get(), elements);
        std::vector<FilterInfoPtr> list;
        list.reserve(elements.size());
        for (ElementRef& element : elements) list.push_back(MakeElementInfo(core_, std::move(element)));
        return list;
    }
    Result<std::vector<RegFilterInfoPtr>> RegFilterCollection() override {
        std::vector<RegFilterInfoPtr> list;
        const auto& factories = RegisteredFactories();
        list.reserve(factories.size() + 1);
        list.push_back(
            std::make_shared<RegFilterInfo>(core_, QString::fromLatin1(kSampleGrabberName), FactoryRef()));
        for (const auto& [name, factory] : factories)
            list.push_back(std::make_shared<RegFilterInfo>(core_, name, factory));
        return list;
    }

    // IMediaPosition
    Result<double> Duration() override { return core_->Duration(); }
    Result<double> CurrentPosition() override { return core_->Position(); }
    HResult SetCurrentPosition(double seconds) override { return core_->Seek(seconds); }
    Result<double> StopTime() override { return core_->StopTime(); }
    HResult SetStopTime(double seconds) override { return core_->SetStopTime(seconds); }
    Result<double> Rate() override { return core_->Rate(); }
    HResult SetRate(double rate) override { return core_->SetRate(rate); }
    Result<std::int32_t> CanSeekForward() override { return CanSeek(); }
    Result<std::int32_t> CanSeekBackward() override { return CanSeek(); }

    // IBasicAudio
    Result<std::int32_t> Volume() override { return core_->Volume(); }
    HResult SetVolume(std::int32_t volume) override { return core_->SetVolume(volume); }

    // IVideoWindow
    Result<std::int32_t> WindowStyle() override {
        if (!core_->VideoRenderer()) return HResult::NoInterface;
        return core_->windowStyle;
    }
    HResult SetWindowStyle(std::int32_t style) override {
        if (!core_->VideoRenderer()) return HResult::NoInterface;
        core_->windowStyle = style;
        return HResult::Ok;
    }
    Result<QWidget*> Owner() override {
        if (!core_->VideoRenderer()) return HResult::NoInterface;
        return core_->Owner();
    }
    HResult SetOwner(QWidget* owner) override { return core_->SetOwner(owner); }
    Result<QWidget*> MessageDrain() override {
        if (!core_->VideoRenderer()) return HResult::NoInterface;
        return core_->Drain();
    }
    HResult SetMessageDrain(QWidget* drain) override { return core_->SetDrain(drain); }

    // IBasicVideo2
    Result<std::int32_t> VideoWidth() override {
        auto size = core_->VideoSize();
        if (!size) return size.status();
        return size->first;
    }
    Result<std::int32_t> VideoHeight() override {
        auto size = core_->VideoSize();
        if (!size) return size.status();
        return size->second;
    }
    HResult GetCurrentImage(std::int32_t& sizeBytes, std::int32_t* dib) override {
        return core_->CurrentImage(sizeBytes, dib);
    }

    // IFilterGraph
    HResult RemoveFilter(const FilterInfoPtr& filter) override {
        auto* ours = dynamic_cast<FilterInfo*>(filter.get());
        if (!ours) return HResult::InvalidArg;
        return core_->RemoveFilter(ours->element());
    }

  private:
    Result<std::int32_t> CanSeek() {
        auto seekable = core_->Seekable();
        if (!seekable) return seekable.status();
        return *seekable ? kOaTrue : kOaFalse;
    }

    std::shared_ptr<GraphCore> core_;
};

}  // namespace

}  // namespace tolvanix::platform::gst

namespace tolvanix::platform {

bool GstEngineReady() {
    // What is installed does not change while the player runs.
    static const bool ready = [] {
        if (!gst::InitializeEngine()) return false;
        for (const char* name : {"filesrc", "parsebin", "queue", "audioconvert", "audioresample",
                                 "videoconvertscale", "volume", "appsink", "capsfilter", "fakesink"}) {
            GstElementFactory* factory = gst_element_factory_find(name);
            if (factory == nullptr) return false;
            gst_object_unref(factory);
        }
        return true;
    }();
    return ready;
}

namespace {

// The warm-up's thread, held so that the process can wait for it before
// it ends: a plugin half mapped while the libraries' own destructors run
// brings the process down on its way out.
struct WarmUp {
    std::mutex mutex;
    std::thread thread;
    std::atomic<bool> stop{false};
};

WarmUp& TheWarmUp() {
    static WarmUp* warmUp = new WarmUp;  // outlives every static destructor
    return *warmUp;
}

}  // namespace

void WarmUpMediaEngine() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Loading a plugin maps its libraries and registers its elements;
        // the decoders' plugin alone takes a good part of a second. Done
        // on a thread of its own, it is done by the time the first graph
        // needs it, or the graph waits only for what is left: GStreamer
        // loads each plugin once, under its own lock. The elements every
        // graph is made of come first, then the common containers, their
        // parsers and the decoders.
        WarmUp& warmUp = TheWarmUp();
        std::lock_guard lock(warmUp.mutex);
        if (warmUp.stop) return;
        warmUp.thread = std::thread([&warmUp] {
            if (!gst::InitializeEngine()) return;
            for (const char* name :
                 {"coreelements", "playback", "typefindfunctions", "app", "videoconvertscale", "videoconvert",
                  "audioconvert", "audioresample", "volume", "isomp4", "matroska", "videoparsersbad",
                  "audioparsers", "libav"}) {
                if (warmUp.stop) return;
                if (GstPlugin* plugin = gst_plugin_load_by_name(name)) gst_object_unref(plugin);
            }
        });
    });
}

void EndMediaEngineWarmUp() {
    WarmUp& warmUp = TheWarmUp();
    std::lock_guard lock(warmUp.mutex);
    warmUp.stop = true;
    if (warmUp.thread.joinable()) warmUp.thread.join();
}

FilgraphPtr CreateGstFilgraph() {
    return std::make_shared<gst::GstFilgraph>();
}

}  // namespace tolvanix::platform
