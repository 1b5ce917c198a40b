// What reaches the audio sink: an appsink in place of the process's sink
// (installed for the outputs built while the probe lives), timed like a
// sound card, that keeps the stereo float samples with their times.
#pragma once

#include <gst/app/gstappsink.h>
#include <gst/audio/audio.h>
#include <gst/gst.h>

#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/media/gst_renderers.h"

namespace tolvanix::test {

// An appsink in the audio sink's place, taking stereo float samples timed
// like a sound card; each sample goes to onSample with data.
inline GstElement* MakeStereoSink(GstFlowReturn (*onSample)(GstAppSink*, gpointer), gpointer data) {
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    GstCaps* caps = gst_caps_from_string("audio/x-raw,format=F32LE,layout=interleaved,channels=2");
    gst_app_sink_set_caps(GST_APP_SINK(sink), caps);
    gst_caps_unref(caps);
    g_object_set(sink, "sync", TRUE, "enable-last-sample", FALSE, nullptr);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = onSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, data, nullptr);
    return sink;
}

// A sound card that takes no sample: a graph with sound in it never
// prerolls.
inline GstElement* MakeStuckSink() {
    GstElement* bin = gst_bin_new(nullptr);
    GstElement* valve = gst_element_factory_make("valve", nullptr);
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    g_object_set(valve, "drop", TRUE, nullptr);
    gst_bin_add_many(GST_BIN(bin), valve, sink, nullptr);
    gst_element_link(valve, sink);
    GstPad* target = gst_element_get_static_pad(valve, "sink");
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", target));
    gst_object_unref(target);
    return bin;
}

class SoundProbe {
  public:
    struct Chunk {
        GstClockTime pts = GST_CLOCK_TIME_NONE;
        int rate = 0;
        std::vector<float> samples;  // left, right, ...
    };

    SoundProbe() {
        platform::gst::SetAudioSinkMaker([this] {
            GstElement* sink = MakeStereoSink(OnSample, this);
            std::lock_guard lock(mutex_);
            sinks_.push_back(GST_ELEMENT(gst_object_ref(sink)));
            return sink;
        });
    }
    ~SoundProbe() {
        platform::gst::SetAudioSinkMaker({});
        for (GstElement* sink : sinks_) gst_object_unref(sink);
    }
    SoundProbe(const SoundProbe&) = delete;
    SoundProbe& operator=(const SoundProbe&) = delete;

    void Reset() {
        std::lock_guard lock(mutex_);
        chunks_.clear();
    }
    std::vector<Chunk> Chunks() {
        std::lock_guard lock(mutex_);
        return chunks_;
    }
    // Stereo frames heard since the last Reset.
    std::size_t Frames() {
        std::lock_guard lock(mutex_);
        std::size_t n = 0;
        for (const Chunk& c : chunks_) n += c.samples.size() / 2;
        return n;
    }
    // The samples heard since the last Reset, one channel (0 left, 1 right),
    // and the rate; chunks of other rates are left out.
    std::vector<float> Channel(int channel, int* rate = nullptr) {
        std::lock_guard lock(mutex_);
        std::vector<float> out;
        const int first = chunks_.empty() ? 0 : chunks_.front().rate;
        for (const Chunk& c : chunks_) {
            if (c.rate != first) continue;
            for (std::size_t i = static_cast<std::size_t>(channel); i < c.samples.size(); i += 2)
                out.push_back(c.samples[i]);
        }
        if (rate) *rate = first;
        return out;
    }
    std::size_t ChunkCount() {
        std::lock_guard lock(mutex_);
        return chunks_.size();
    }
    // How loud one channel was (0 left, 1 right, -1 both) since the last
    // Reset: the sum of the samples' sizes, leaving out the first `skip`
    // chunks, which may have passed a level before it changed.
    double Level(int channel, std::size_t skip = 0) {
        std::lock_guard lock(mutex_);
        double sum = 0;
        for (std::size_t c = skip; c < chunks_.size(); ++c) {
            const std::vector<float>& s = chunks_[c].samples;
            for (std::size_t i = 0; i < s.size(); ++i)
                if (channel < 0 || static_cast<int>(i % 2) == channel) sum += std::fabs(s[i]);
        }
        return sum;
    }
    // Whether every sink made so far stands, paused or stopped, so that no
    // sample comes to it until its output plays again.
    bool Standing() {
        std::lock_guard lock(mutex_);
        for (GstElement* sink : sinks_) {
            GstState state = GST_STATE_VOID_PENDING;
            gst_element_get_state(sink, &state, nullptr, 0);
            if (state == GST_STATE_PLAYING) return false;
        }
        return true;
    }
    // The end time of the newest chunk heard, in seconds; -1 before any.
    double HeardUpTo() {
        std::lock_guard lock(mutex_);
        if (chunks_.empty() || chunks_.back().pts == GST_CLOCK_TIME_NONE) return -1;
        const Chunk& c = chunks_.back();
        return static_cast<double>(c.pts) / GST_SECOND + static_cast<double>(c.samples.size() / 2) / c.rate;
    }

  private:
    static GstFlowReturn OnSample(GstAppSink* sink, gpointer data) {
        auto* self = static_cast<SoundProbe*>(data);
        GstSample* sample = gst_app_sink_pull_sample(sink);
        if (!sample) return GST_FLOW_OK;
        Chunk chunk;
        GstAudioInfo info;
        if (gst_audio_info_from_caps(&info, gst_sample_get_caps(sample)))
            chunk.rate = GST_AUDIO_INFO_RATE(&info);
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        GstMapInfo map;
        if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            chunk.pts = GST_BUFFER_PTS(buffer);
            const auto* f = reinterpret_cast<const float*>(map.data);
            chunk.samples.assign(f, f + map.size / sizeof(float));
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
        std::lock_guard lock(self->mutex_);
        self->chunks_.push_back(std::move(chunk));
        return GST_FLOW_OK;
    }

    std::mutex mutex_;
    std::vector<Chunk> chunks_;
    std::vector<GstElement*> sinks_;
};

// The frequency of a steady tone, from its upward zero crossings.
inline double ToneFrequency(const std::vector<float>& s, int rate) {
    int crossings = 0;
    std::size_t first = 0, last = 0;
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (crossings == 0) first = i;
            last = i;
            ++crossings;
        }
    }
    if (crossings < 2 || rate <= 0) return 0;
    return (crossings - 1) * static_cast<double>(rate) / static_cast<double>(last - first);
}

inline double Rms(const std::vector<float>& s) {
    double sum = 0;
    for (float v : s) sum += static_cast<double>(v) * v;
    return s.empty() ? 0 : std::sqrt(sum / static_cast<double>(s.size()));
}

}  // namespace tolvanix::test
