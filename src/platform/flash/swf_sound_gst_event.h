// A movie's event sounds and its sprites' stream sounds through GStreamer:
// appsrc -> the player's sound output, fed by a mixer of the voices that
// StartSound begins and of the sprites that play a stream sound
// (swf_sound_mix.h). Sounds GStreamer decodes are decoded by a pipeline on
// a worker thread, once per sound; a sprite's stream sound is laid out on
// its timeline once and each instance plays it from its frame. Event sounds
// are held while the main timeline halts; sprites, which move on meanwhile,
// keep their sound.
//
// Threads: told on the UI thread, which never waits for the pipeline or the
// worker; mixed on GStreamer's streaming thread, decoded on the worker.
#pragma once

#include <gst/app/gstappsrc.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/flash/swf_movie.h"
#include "platform/flash/swf_sound.h"
#include "platform/flash/swf_sound_mix.h"
#include "platform/media/gst_bus_watch.h"

namespace tolvanix::platform::swf::gst_sound {

struct DecodeJob;

class GstEventSounds {
  public:
    explicit GstEventSounds(std::shared_ptr<const SwfMovie> movie) : movie_(std::move(movie)) {
        ok_ = Build();
    }

    ~GstEventSounds();

    // An event sound starts (unless the info says it plays once and it
    // plays), stops, or all of them stop.
    void Start(const EventSound& sound, const SoundInfo& info);
    void Stop(std::uint16_t id);
    void StopAll();
    // The sprite instance (its key) with a stream sound of its own is at
    // the frame; it stops, or goes.
    void PlayClip(std::uint64_t key, const Timeline& sprite, int frame);
    void StopClip(std::uint64_t key);

    // The main timeline runs or halts: event sounds play or are held.
    void Follow(bool playing);

  private:
    struct Playing {
        std::uint16_t id = 0;
        std::shared_ptr<DecodeJob> job;
        SoundInfo info;
        std::shared_ptr<Voice> voice;  // made once the job is done
        std::uint64_t clip = 0;        // a sprite's stream sound: its key
        int frame = 0;                 // and the sprite's frame told last
    };

    bool Build();

    // Where a sprite's frame lies in its sound, in the 44.1 kHz samples of a
    // sound info.
    static std::uint32_t InPoint(const DecodeJob& job, int frame);

    // Voices locked.
    bool Full() const { return voices_.size() >= static_cast<std::size_t>(movie_->Limits().maxSoundVoices); }

    // UI thread: the output runs while the main timeline does, or while a
    // sprite's sound plays (sprites move on when the main timeline halts).
    void UpdateState();

    // UI thread, voices locked: the decoding of the sound, shared by every
    // voice of it.
    std::shared_ptr<DecodeJob> JobFor(const EventSound& sound);
    std::shared_ptr<DecodeJob> JobFor(const Timeline& sprite);

    using JobKey = std::pair<const void*, bool>;  // the sound's bytes, or a sprite's timeline

    template <typename Fill>
    std::shared_ptr<DecodeJob> FindOrQueue(JobKey key, Fill fill);
    void DropUnusedJobs();

    // Worker thread.
    void Work();

    // Streaming thread: one chunk of every voice that plays.
    void Mix(GstAppSrc* src);

    std::shared_ptr<const SwfMovie> movie_;
    std::unique_ptr<gst::WatchedPipeline> pipeline_;
    bool ok_ = false;
    std::atomic<bool> playing_{false};
    std::optional<bool> running_;  // UI thread
    std::uint64_t mixed_ = 0;      // streaming thread

    std::mutex voicesMutex_;
    std::vector<Playing> voices_;

    std::mutex jobsMutex_;
    std::condition_variable jobsReady_;
    std::map<JobKey, std::shared_ptr<DecodeJob>> jobs_;
    std::deque<std::shared_ptr<DecodeJob>> queue_;
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

}  // namespace tolvanix::platform::swf::gst_sound
