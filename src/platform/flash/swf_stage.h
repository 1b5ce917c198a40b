// The running movie: the main timeline and every sprite placed on it, each
// with its display list, the dictionary of characters defined so far, and
// the frame actions.
//
// A frame is reached by running its control tags in order (definitions,
// placements, removals) and then the actions it carries. Going back, or
// looping a sprite, builds the display list again from frame 0; going
// forward runs the frames in between without their actions. The main
// timeline does not loop: it stops at its last frame. Sprites loop.
//
// UI thread only; nothing blocks. Work is bounded by the movie's SwfLimits.
#pragma once

#include <QImage>
#include <QPointF>

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/flash/swf_actions.h"
#include "platform/flash/swf_character.h"
#include "platform/flash/swf_edit_text.h"
#include "platform/flash/swf_filters.h"
#include "platform/flash/swf_morph.h"
#include "platform/flash/swf_movie.h"
#include "platform/flash/swf_script.h"
#include "platform/flash/swf_sound.h"
#include "platform/flash/swf_video.h"

namespace tolvanix::platform::swf {

struct Clip;

// One object on a display list.
struct PlacedObject {
    std::uint16_t depth = 0;
    std::uint16_t characterId = 0;
    std::shared_ptr<const Character> character;  // null: nothing to draw
    QTransform matrix;
    ColorTransform colorTransform;
    int ratio = -1;                                 // -1: none given
    std::uint16_t clipDepth = 0;                    // > 0: a mask over the depths up to it
    std::shared_ptr<Clip> clip;                     // the sprite's or button's own objects
    std::shared_ptr<TextField> field;               // a text field's text
    std::shared_ptr<const DisplayEffects> effects;  // filters and blend mode; null: none
    bool visible = true;
    bool scripted = false;  // a script set its place or colour: the timeline no longer moves it
    bool duplicate = false; // made by a script: kept when its timeline goes back
    std::uint32_t placedBy = 0;  // 1 + the index of the tag that placed it on its timeline
};

// The clip events of PlaceObject2 and PlaceObject3 (onClipEvent).
enum ClipEvent : std::uint32_t {
    kEventLoad = 1u << 0,
    kEventEnterFrame = 1u << 1,
    kEventUnload = 1u << 2,
    kEventMouseMove = 1u << 3,
    kEventMouseDown = 1u << 4,
    kEventMouseUp = 1u << 5,
    kEventKeyDown = 1u << 6,
    kEventKeyUp = 1u << 7,
};
struct ClipEventHandler {
    std::uint32_t events = 0;
    QByteArrayView code;  // within the movie's bytes
};
using ClipEventHandlers = std::vector<ClipEventHandler>;

// A timeline instance (the movie, a placed sprite) or a button's objects.
struct Clip {
    std::shared_ptr<const Timeline> timeline;  // null for a button
    int frame = -1;
    bool playing = true;
    int nesting = 0;
    std::uint64_t born = 0;  // the tick that made it
    std::map<std::uint16_t, PlacedObject> displayList;
    int* liveCount = nullptr;
    // What scripts see of a sprite instance.
    std::weak_ptr<Clip> parent;
    QByteArray name;  // its instance name
    std::uint16_t depth = 0;
    std::unique_ptr<ScriptVariables> variables;
    std::shared_ptr<const ClipEventHandlers> events;

    ~Clip() {
        if (liveCount != nullptr) --*liveCount;
    }
};

// Decoded bitmaps, the least recently drawn dropped first when the pixels
// kept would pass the cap.
class BitmapCache {
  public:
    explicit BitmapCache(const SwfLimits& limits) : limits_(limits) {}
    // The pixels of the bitmap; a null image when it cannot be decoded.
    const QImage& Get(const std::shared_ptr<const BitmapCharacter>& bitmap);

  private:
    struct Entry {
        std::shared_ptr<const BitmapCharacter> bitmap;
        QImage image;
    };
    const SwfLimits& limits_;
    std::list<Entry> entries_;  // most recent first
    std::int64_t pixels_ = 0;
    QImage none_;
};

class Stage {
  public:
    // Reaches frame 0 at once (its actions too); the movie plays from there.
    explicit Stage(std::shared_ptr<const SwfMovie> movie, ISwfSoundPlayer* sound = nullptr);
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    const SwfMovie& Movie() const { return *movie_; }
    const std::shared_ptr<const SwfMovie>& MoviePtr() const { return movie_; }
    int FrameCount() const { return movie_->Main().FrameCount(); }
    int CurrentFrame() const { return root_->frame; }
    bool Playing() const { return root_->playing; }
    void Play();
    void Stop();
    // Goes to the frame (clamped); whether the timeline runs is left alone.
    void GotoFrame(int frame);
    // One frame period: the main timeline moves on when it runs (or stops at
    // its last frame), every sprite that was there already moves on, and the
    // actions reached run.
    void Advance();

    const Clip& Root() const { return *root_; }
    // The character defined under id by the frames reached, or null.
    std::shared_ptr<const Character> Find(std::uint16_t id) const;
    BitmapCache& Bitmaps() { return bitmaps_; }
    MorphCache& Morphs() { return morphs_; }
    // The picture of a video character, from the decoder when one is installed.
    QImage VideoPicture(const VideoCharacter& video, int ratio);
    int LiveClips() const { return liveClips_; }

    // Input for clip events, the pointer in stage twips.
    void MouseMove(QPointF at);
    void MouseDown();
    void MouseUp();
    void KeyDown();
    void KeyUp();
    QPointF Pointer() const { return pointer_; }

  private:
    class Host;
    friend class Host;
    struct PendingActions {
        std::weak_ptr<Clip> clip;
        QByteArrayView code;
        std::shared_ptr<Clip> keep;  // an unload event's clip, already off its list
        bool clipEvent = false;
    };

    void Enter(Clip& clip, const std::shared_ptr<Clip>& self, int frame, bool actions);
    void GotoClip(const std::shared_ptr<Clip>& clip, int frame);
    void RunTag(Clip& clip, const std::shared_ptr<Clip>& self, const TagRef& tag, std::uint32_t index,
                bool actions);
    void Place(Clip& clip, const std::shared_ptr<Clip>& self, const TagRef& tag, std::uint32_t index);
    // The object leaves its display list: its clip events' unload runs.
    void Dropped(const PlacedObject& obj);
    void QueueEvents(const std::shared_ptr<Clip>& clip, std::uint32_t event);
    void Broadcast(std::uint32_t event);
    void Input(std::uint32_t event);
    std::unique_ptr<ScriptHost> MakeHost();
    void BroadcastIn(const std::shared_ptr<Clip>& clip, std::uint32_t event, int nesting);
    // Text fields bound to variables show their values.
    void SyncFields(const std::shared_ptr<Clip>& clip, int nesting);
    void Define(std::uint32_t index);
    void DescribeFont(const TagRef& tag);
    std::shared_ptr<Clip> MakeClip(const Character* character, int nesting);
    void AdvanceChildren(Clip& clip);
    void RunPendingActions();
    void ResetDictionary();
    void SetPlaying(bool playing);
    void NewStep();
    // Tells the sound player where each sprite with a stream sound is.
    void SyncClipSounds();

    std::shared_ptr<const SwfMovie> movie_;
    ISwfSoundPlayer* sound_;
    int liveClips_ = 0;  // before root_: clips count themselves out into it
    std::uint64_t tick_ = 0;
    // What one step (the start, an advance, a jump) may still do.
    std::int64_t tagBudget_ = 0;
    std::int64_t clipBudget_ = 0;
    std::unordered_map<std::uint16_t, std::shared_ptr<const Character>> dictionary_;
    std::unordered_map<std::uint32_t, std::shared_ptr<const Character>> parsed_;  // by tag index
    std::int64_t parsedEdges_ = 0;
    std::vector<PendingActions> pending_;
    std::vector<PendingActions> pendingInit_;  // DoInitAction, ahead of the frame's actions
    std::vector<std::uint16_t> initDone_;     // sprites whose init actions ran
    std::map<std::uint16_t, PlacedObject>* stash_ = nullptr;  // the old list of one being built again
    Clip* stashOwner_ = nullptr;
    std::shared_ptr<ScriptBudget> scriptBytes_;
    int clipEvents_ = 0;            // clip events queued in this step
    std::int64_t scriptActions_ = 0;  // actions this step may still run
    std::uint64_t instances_ = 0;   // names given to unnamed instances
    std::unique_ptr<ScriptHost> host_;
    QPointF pointer_;
    std::uint64_t random_ = 0;
    std::unordered_map<std::uint16_t, int> latestVideoFrame_;
    std::unordered_map<const VideoCharacter*, std::unique_ptr<ISwfVideoDecoder>> decoders_;
    BitmapCache bitmaps_;
    MorphCache morphs_;
    // Sprite instances with a stream sound of their own.
    struct ClipSound {
        std::weak_ptr<Clip> clip;
        std::uint64_t key = 0;
        bool told = false;  // the player has been told it plays
    };
    std::vector<ClipSound> clipSounds_;
    std::uint64_t clipSoundKeys_ = 0;
    std::shared_ptr<Clip> root_;
};

}  // namespace tolvanix::platform::swf
