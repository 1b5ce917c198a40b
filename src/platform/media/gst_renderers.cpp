#include "platform/media/gst_renderers.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <QByteArray>

#include <utility>

#include "platform/media/gst_ref.h"
#include "platform/media/video_surface.h"
#include "platform/sound/wave_out.h"

namespace tolvanix::platform::gst {

namespace {

// --- the sound output's streaming thread ------------------------------------

// The player's own volume and mute, applied to the stereo float samples.
GstPadProbeReturn ApplyChannelGains(GstPad*, GstPadProbeInfo* info, gpointer) {
    const ChannelGains gains = CurrentChannelGains();
    if (gains.left == 1.0f && gains.right == 1.0f) return GST_PAD_PROBE_OK;
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!buffer) return GST_PAD_PROBE_OK;
    buffer = gst_buffer_make_writable(buffer);
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READWRITE)) return GST_PAD_PROBE_OK;
    auto* samples = reinterpret_cast<float*>(map.data);
    const gsize frames = map.size / (2 * sizeof(float));
    for (gsize i = 0; i < frames; ++i) {
        samples[2 * i] *= gains.left;
        samples[2 * i + 1] *= gains.right;
    }
    gst_buffer_unmap(buffer, &map);
    return GST_PAD_PROBE_OK;
}

// --- the picture output's streaming thread ----------------------------------

GstFlowReturn OnSample(GstAppSink* sink, gpointer data, bool preroll) {
    GstSample* pulled = preroll ? gst_app_sink_pull_preroll(sink) : gst_app_sink_pull_sample(sink);
    if (!pulled) return GST_FLOW_OK;
    // The sink reuses its sample object and sets new caps on it after a
    // flush; held by the window it could not, so the window keeps a sample
    // of its own around the same frame (no pixel is copied).
    GstSample* own = gst_sample_new(gst_sample_get_buffer(pulled), gst_sample_get_caps(pulled),
                                    gst_sample_get_segment(pulled), nullptr);
    gst_sample_unref(pulled);
    static_cast<FrameSlot*>(data)->Offer(SampleRef::Adopt(own));
    return GST_FLOW_OK;
}
// In front of the scaler: the frame as decoded, kept (not copied) for the
// video's size and for captures.
GstPadProbeReturn OnDecoded(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    CapsRef caps = CapsRef::Adopt(gst_pad_get_current_caps(pad));
    if (!buffer || !caps) return GST_PAD_PROBE_OK;
    static_cast<FrameSlot*>(data)->Arriving(
        SampleRef::Adopt(gst_sample_new(buffer, caps.get(), nullptr, nullptr)));
    return GST_PAD_PROBE_OK;
}

GstFlowReturn OnNewSample(GstAppSink* sink, gpointer data) {
    return OnSample(sink, data, false);
}
GstFlowReturn OnNewPreroll(GstAppSink* sink, gpointer data) {
    return OnSample(sink, data, true);
}

std::function<GstElement*()>& AudioSinkOverride() {
    static std::function<GstElement*()> maker;
    return maker;
}

}  // namespace

GstElement* MakeBin(const char* const* chain, std::vector<GstElement*>* made) {
    GstElement* bin = gst_bin_new(nullptr);
    GstElement* previous = nullptr;
    for (const char* const* factory = chain; *factory; ++factory) {
        GstElement* element = gst_element_factory_make(*factory, nullptr);
        if (!element) {
            gst_object_unref(gst_object_ref_sink(bin));
            return nullptr;
        }
        gst_bin_add(GST_BIN(bin), element);
        if (previous) gst_element_link(previous, element);
        previous = element;
        made->push_back(element);
    }
    return bin;
}

void AddGhost(GstElement* bin, GstElement* element, const char* padName, const char* ghostName) {
    PadRef target = PadRef::Adopt(gst_element_get_static_pad(element, padName));
    gst_element_add_pad(bin, gst_ghost_pad_new(ghostName, target.get()));  // the bin sinks the new pad
}

GstElement* MakePictureOutput(FrameSlot* slot) {
    // One pass scales and converts each frame to the window's size; the
    // slot's sizer sets that size as the window takes it.
    static const char* const chain[] = {"videoconvertscale", "capsfilter", "appsink", nullptr};
    std::vector<GstElement*> made;
    GstElement* bin = MakeBin(chain, &made);
    if (!bin) return nullptr;
    // Nearest-neighbour, as the picture was always stretched, and the
    // chroma taken as it lies, not resampled first: that pass cost as much
    // as the scaling (measured on 720p into 500x400: 0.015 s of CPU per
    // second of video). The window's size sets the threads
    // (FrameSlot::AskSize).
    g_object_set(made[0], "method", 0, "chroma-mode", GST_VIDEO_CHROMA_MODE_NONE, "n-threads", 1u, nullptr);
    CapsRef caps = CapsRef::Adopt(gst_caps_from_string("video/x-raw,format=BGRx"));
    g_object_set(made[1], "caps", caps.get(), nullptr);
    GstAppSink* sink = GST_APP_SINK(made[2]);
    g_object_set(sink, "sync", TRUE, "qos", TRUE, "max-buffers", 1u, "enable-last-sample", FALSE, nullptr);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_preroll = OnNewPreroll;
    callbacks.new_sample = OnNewSample;
    gst_app_sink_set_callbacks(sink, &callbacks, slot, nullptr);
    PadRef in = PadRef::Adopt(gst_element_get_static_pad(made[0], "sink"));
    gst_pad_add_probe(in.get(), GST_PAD_PROBE_TYPE_BUFFER, OnDecoded, slot, nullptr);
    QSize window;
    {
        std::lock_guard lock(slot->mutex);
        slot->scaler = ElementRef::Borrow(made[0]);
        slot->sizer = ElementRef::Borrow(made[1]);
        window = std::exchange(slot->asked, QSize());
    }
    // A window made before this output keeps its size.
    if (!window.isEmpty()) slot->AskSize(window);
    AddGhost(bin, made[0], "sink", "in");
    return bin;
}

GstElement* MakeSoundOutput(GstElement** volume) {
    static const char* const chain[] = {"audioconvert", "audioresample", "capsfilter",
                                        "volume",       "audioconvert",  nullptr};
    std::vector<GstElement*> made;
    GstElement* bin = MakeBin(chain, &made);
    if (!bin) return nullptr;
    // Stereo float, so that the left and right levels of the player's
    // volume can be applied sample by sample.
    CapsRef caps =
        CapsRef::Adopt(gst_caps_from_string("audio/x-raw,format=F32LE,layout=interleaved,channels=2"));
    g_object_set(made[2], "caps", caps.get(), nullptr);
    PadRef volumeSrc = PadRef::Adopt(gst_element_get_static_pad(made[3], "src"));
    gst_pad_add_probe(volumeSrc.get(), GST_PAD_PROBE_TYPE_BUFFER, ApplyChannelGains, nullptr, nullptr);
    GstElement* sink = MakeAudioSink();
    gst_bin_add(GST_BIN(bin), sink);
    gst_element_link(made[4], sink);
    AddGhost(bin, made[0], "sink", "in");
    if (volume) *volume = made[3];
    return bin;
}

void SetAudioSinkMaker(std::function<GstElement*()> maker) {
    AudioSinkOverride() = std::move(maker);
}

GstElement* MakeAudioSink() {
    if (const auto& maker = AudioSinkOverride()) return maker();
    const QByteArray wanted = qgetenv("TOLVANIX_AUDIO_SINK");
    const bool silent = wanted == "fakesink" || qgetenv("QT_QPA_PLATFORM") == "offscreen";
    if (!silent) {
        if (GstElement* sink = gst_element_factory_make("autoaudiosink", nullptr)) return sink;
    }
    // Silent, but timed like a sound card, so that playback keeps real time.
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    g_object_set(sink, "sync", TRUE, nullptr);
    return sink;
}

}  // namespace tolvanix::platform::gst
