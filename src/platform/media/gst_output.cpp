// What the graph gives out: its sound level and its picture, in the owner's
// child window and as a device-independent bitmap.
#include <gst/video/video.h>

#include <QWidget>

#include <cmath>
#include <cstring>

#include "platform/media/gst_graph.h"
#include "platform/media/video_surface.h"

namespace tolvanix::platform::gst {

namespace {
// Size of the bitmap info header; the rows of pixels follow it at once, with no colour table.
constexpr std::int32_t kDibHeaderBytes = 40;

// Stores v little-endian, as the bitmap header's fields are laid out, whatever the host's byte
// order.
void PutLe32(std::uint8_t* at, std::uint32_t v) {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
    at[2] = static_cast<std::uint8_t>(v >> 16);
    at[3] = static_cast<std::uint8_t>(v >> 24);
}
}  // namespace

// The first audio renderer among the filters, nullptr when there is none; the pointer points into
// filters_ and holds only until that vector changes.
const FilterRec* GraphCore::AudioRenderer() const {
    for (const auto& rec : filters_) {
        if (rec.kind == FilterKind::AudioRenderer) return &rec;
    }
    return nullptr;
}

const FilterRec* GraphCore::VideoRenderer() const {
    for (const auto& rec : filters_) {
        if (rec.kind == FilterKind::VideoRenderer) return &rec;
    }
    return nullptr;
}

// Reads the linear gain as hundredths of a decibel: 0.5 gives lround(2000 × log10 0.5) = -602, and
// 1 gives 0; a muted or zero gain reads as kVolumeSilent.
Result<std::int32_t> GraphCore::Volume() {
    const FilterRec* audio = AudioRenderer();
    if (!audio) return HResult::NotImpl;
    gdouble linear = 1.0;
    gboolean mute = FALSE;
    g_object_get(audio->graphVolume, "volume", &linear, "mute", &mute, nullptr);
    if (mute || linear <= 0.0) return kVolumeSilent;
    return static_cast<std::int32_t>(std::lround(2000.0 * std::log10(linear)));
}

HResult GraphCore::SetVolume(std::int32_t volume) {
    if (volume > 0 || volume < kVolumeSilent) return HResult::InvalidArg;
    const FilterRec* audio = AudioRenderer();
    if (!audio) return HResult::NotImpl;
    // Hundredths of a decibel; the bottom of the range is silence.
    const bool silent = volume == kVolumeSilent;
    // For example -600 becomes 10^(-0.3) ≈ 0.501; silence also sets mute, which Volume reads back
    // as kVolumeSilent.
    const double linear = silent ? 0.0 : std::pow(10.0, volume / 2000.0);
    g_object_set(audio->graphVolume, "volume", linear, "mute", silent ? TRUE : FALSE, nullptr);
    return HResult::Ok;
}

// Makes the surface on first use with the shared frame slot, hands it to the poster and fits it to
// owner's whole rect; a null owner hides, unparents and deletes it.
HResult GraphCore::SetOwner(QWidget* owner) {
    if (!VideoRenderer()) return HResult::NoInterface;
    owner_ = owner;
    if (!owner) {
        if (surface_) surface_->hide();
        if (surface_) surface_->setParent(nullptr);
        // The QPointer clears itself on deletion, so a later owner gets a fresh surface.
        delete surface_.data();
        return HResult::Ok;
    }
    if (!surface_) {
        surface_ = new VideoSurface(owner, slot_);
        poster_->surface = surface_;
    } else if (surface_->parentWidget() != owner) {
        surface_->setParent(owner);
    }
    surface_->SetDrain(drain_);
    surface_->setGeometry(owner->rect());
    surface_->show();
    return HResult::Ok;
}

// The drain is kept in drain_ too, so a surface made later by SetOwner receives it.
HResult GraphCore::SetDrain(QWidget* drain) {
    if (!VideoRenderer()) return HResult::NoInterface;
    drain_ = drain;
    if (surface_) surface_->SetDrain(drain);
    return HResult::Ok;
}

// Marks the frame slot dead and drops every frame and converter it holds under its mutex, then
// detaches and deletes the surface, before releasing poster and slot.
void GraphCore::TearDownPicture() {
    if (slot_) {
        std::lock_guard lock(slot_->mutex);
        slot_->alive = false;
        slot_->latest.reset();
        slot_->decoded.reset();
        slot_->arriving.reset();
        slot_->sizer.reset();
        slot_->scaler.reset();
    }
    if (surface_) {
        surface_->Detach();
        delete surface_.data();
    }
    // The poster goes before the slot: pending repaints die with it.
    poster_.reset();
    slot_.reset();
}

// After EnsureReady prerolls the graph, the size comes from the slot's decoded frame's caps; Fail
// when there is no frame or no video caps.
Result<std::pair<int, int>> GraphCore::VideoSize() {
    if (!VideoRenderer()) return HResult::NoInterface;
    const HResult hr = EnsureReady();
    if (Failed(hr)) return hr;
    SampleRef sample = slot_ ? slot_->Decoded() : SampleRef();
    GstVideoInfo info;
    if (!sample || !gst_video_info_from_caps(&info, gst_sample_get_caps(sample.get()))) return HResult::Fail;
    return std::make_pair(GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info));
}

HResult GraphCore::CurrentImage(std::int32_t& sizeBytes, std::int32_t* dib) {
    if (!VideoRenderer()) return HResult::NoInterface;
    const HResult hr = EnsureReady();
    if (Failed(hr)) return hr;
    SampleRef sample = slot_ ? slot_->Decoded() : SampleRef();
    if (!sample) return HResult::Unexpected;
    // The frame is converted only now, for the capture, at the video's size.
    if (!dib) return WriteDib(sample.get(), sizeBytes, dib);
    SampleRef bgrx = ToBgrx(sample.get());
    if (!bgrx) return HResult::Fail;
    return WriteDib(bgrx.get(), sizeBytes, dib);
}

HResult WriteDib(GstSample* sample, std::int32_t& sizeBytes, std::int32_t* dib) {
    GstVideoInfo info;
    if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample))) return HResult::Fail;
    const int width = GST_VIDEO_INFO_WIDTH(&info);
    const int height = GST_VIDEO_INFO_HEIGHT(&info);
    // Computed in 64 bits: 640×480 needs 40 + 1,228,800 = 1,228,840 bytes; anything above
    // INT32_MAX is answered with OutOfMemory.
    const std::int64_t needed = kDibHeaderBytes + std::int64_t{width} * height * 4;
    if (needed > INT32_MAX) return HResult::OutOfMemory;
    if (!dib) {
        sizeBytes = static_cast<std::int32_t>(needed);
        return HResult::Ok;
    }
    // A buffer smaller than needed gets OutOfMemory and is left untouched.
    if (sizeBytes < needed) return HResult::OutOfMemory;
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ))
        return HResult::Fail;
    auto* out = reinterpret_cast<std::uint8_t*>(dib);
    std::memset(out, 0, kDibHeaderBytes);
    PutLe32(out + 0, kDibHeaderBytes);
    PutLe32(out + 4, static_cast<std::uint32_t>(width));
    PutLe32(out + 8, static_cast<std::uint32_t>(height));
    PutLe32(out + 12, 1u | (32u << 16));  // one plane, 32 bits per pixel; the rest (uncompressed) stays 0
    PutLe32(out + 20, static_cast<std::uint32_t>(width * height * 4));
    const auto* pixels = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    // Rows may be padded past width × 4 bytes, so each is copied on its own at the plane's stride.
    const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
    // A bitmap with a positive height lists its rows from the bottom up.
    for (int row = 0; row < height; ++row) {
        // With height 480, output row 0 takes source row 479.
        std::memcpy(out + kDibHeaderBytes + std::int64_t{row} * width * 4,
                    pixels + std::int64_t{height - 1 - row} * stride, static_cast<std::size_t>(width) * 4);
    }
    gst_video_frame_unmap(&frame);
    sizeBytes = static_cast<std::int32_t>(needed);
    return HResult::Ok;
}

}  // namespace tolvanix::platform::gst
