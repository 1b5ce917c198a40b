/*
 * Builds the default sound player as one object owning two parts. The stream-sound part is made at
 * construction when the movie's stream sound is playable. The event mixer is made lazily at the
 * first event or sprite sound. Transport calls go to whichever parts exist, and playing_ remembers
 * the last Play or Pause so a mixer made later starts in step. Only the stream part supplies the
 * clock.
 */
#include "platform/flash/swf_sound_gst.h"

#include "platform/flash/swf_movie.h"
#include "platform/flash/swf_read.h"
#include "platform/flash/swf_sound_data.h"
#include "platform/flash/swf_sound_gst_event.h"
#include "platform/flash/swf_sound_gst_stream.h"
#include "platform/media/gst_ref.h"
#include "platform/media/gst_renderers.h"

namespace tolvanix::platform::swf {

namespace {

// Loads the decoders of the movie's Nellymoser and Speex sounds before its
// timeline runs: loading a decoder's plugin (a large one for Nellymoser)
// holds GStreamer up for a moment, which would otherwise cut into the first
// such sound.
void LoadDecoders(const SwfMovie& movie) {
    bool nellymoser = false, speex = false;
    for (const std::uint8_t format : SpriteAndEventSoundFormats(movie)) {
        nellymoser = nellymoser || IsNellymoser(format);
        speex = speex || format == static_cast<std::uint8_t>(SoundFormat::Speex);
    }
    // A null entry stands for a decoder the movie does not need and is skipped.
    for (const char* name : {nellymoser ? "avdec_nellymoser" : nullptr, speex ? "speexdec" : nullptr}) {
        if (!name) continue;
        gst::FactoryRef factory = gst::FactoryRef::Adopt(gst_element_factory_find(name));
        // A decoder missing from the registry is skipped.
        if (!factory) continue;
        // Loading returns a new reference to the loaded feature, released at once; only the
        // loading itself matters here.
        if (GstPluginFeature* loaded = gst_plugin_feature_load(GST_PLUGIN_FEATURE(factory.get())))
            gst_object_unref(loaded);
    }
}

class GstSoundPlayer final : public ISwfSoundPlayer {
  public:
    explicit GstSoundPlayer(std::shared_ptr<const SwfMovie> movie) : movie_(std::move(movie)) {
        // GStreamer is initialized before any factory lookup or pipeline is made.
        gst::EnsureInitialized();
        LoadDecoders(*movie_);
        // Without a playable stream sound there is no stream part, and ClockFrame returns none.
        if (movie_->StreamSound() && IsPlayable(movie_->StreamSound()->head.stream.format))
            stream_ = std::make_unique<gst_sound::GstStreamSound>(movie_);
    }

    std::optional<int> ClockFrame() override { return stream_ ? stream_->HeardFrame() : std::nullopt; }

    void Play(int frame) override {
        playing_ = true;
        if (stream_) stream_->Play(frame);
        if (events_) events_->Follow(true);
    }
    void Pause() override {
        playing_ = false;
        if (stream_) stream_->Pause();
        if (events_) events_->Follow(false);
    }
    void Seek(int frame) override {
        // Only the stream part hears of a jump; the mixer is not told.
        if (stream_) stream_->Seek(frame);
    }
    void StartSound(const EventSound& sound, const SoundInfo& info) override {
        // Unplayable formats are dropped before they could cause the mixer to be made.
        if (!IsPlayable(sound.shape.format)) return;
        Events().Start(sound, info);
    }
    void StopSound(std::uint16_t id) override {
        if (events_) events_->Stop(id);
    }
    void StopAllSounds() override {
        if (events_) events_->StopAll();
    }
    void ClipSoundAt(std::uint64_t key, const Timeline& sprite, int frame) override {
        Events().PlayClip(key, sprite, frame);
    }
    void StopClipSound(std::uint64_t key) override {
        if (events_) events_->StopClip(key);
    }

  private:
    gst_sound::GstEventSounds& Events() {
        if (!events_) {
            events_ = std::make_unique<gst_sound::GstEventSounds>(movie_);
            events_->Follow(playing_);
        }
        return *events_;
    }

    std::shared_ptr<const SwfMovie> movie_;
    std::unique_ptr<gst_sound::GstStreamSound> stream_;
    std::unique_ptr<gst_sound::GstEventSounds> events_;
    bool playing_ = false;
};

}  // namespace

std::unique_ptr<ISwfSoundPlayer> MakeGstSoundPlayer(std::shared_ptr<const SwfMovie> movie) {
    return std::make_unique<GstSoundPlayer>(std::move(movie));
}

}  // namespace tolvanix::platform::swf
