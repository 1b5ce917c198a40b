// The running movie: the main timeline and every sprite placed on it, each
// with its display list, the dictionary of characters defined so far, and
// the frame actions.
//
// A frame is reached by running its control tags in order (definitions,
// placements, removals) and then the actions it carries. Going back, or
// looping a sprite, builds the display list again from frame 0 (an object
// standing since a placement that runs again stays as it was, a sprite with
// its own frame and variables, and sprites that scripts duplicated stay);
// going forward runs the frames in between without their actions. The main
// timeline does not loop: it stops at its last frame. Sprites loop.
//
// Scripts (swf_actions.h) run after each step in the order they were
// reached: init actions first, then frame actions, button actions and clip
// events (load when a sprite is placed, unload when it leaves, enterFrame
// each frame, and the pointer's and keys' events as they come). Text fields
// bound to a variable then show its value.
//
// UI thread only; nothing blocks. Work is bounded by the movie's SwfLimits.
#pragma once

#include <QImage>
#include <QPointF>

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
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
#include "platform/flash/swf_tags.h"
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
    bool scripted = false;       // a script set its place or colour: the timeline no longer moves it
    bool duplicate = false;      // made by a script: kept when its timeline goes back
    std::uint32_t placedBy = 0;  // 1 + the index of the tag that placed it on its timeline
};

// Where a button stands with the pointer and the left button (see
// ButtonCondition): it shows its up state while idle, its over state over
// up and out down, its down state over down.
enum class ButtonPhase : std::uint8_t { Idle, OverUp, OverDown, OutDown };

// A timeline instance (the movie, a placed sprite) or a button's objects.
struct Clip {
    std::shared_ptr<const Timeline> timeline;       // null for a button
    std::shared_ptr<const ButtonCharacter> button;  // a button's
    ButtonPhase phase = ButtonPhase::Idle;
    int frame = -1;
    bool playing = true;
    int nesting = 0;
    int buttonNesting = 0;   // buttons it is (in), itself counted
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
    // actions reached run. Buttons that came or went under a pointer that
    // stands still roll over and out.
    void Advance();

    // The pointer as the player window passes it on, in stage twips: a
    // move (leftDown: whether the left button is held now), the left button
    // going down (a double click counts as a press too) and up, and a key
    // going down (a button key code: 1 left, 2 right, 3 home, 4 end, 5
    // insert, 6 delete, 8 backspace, 13 enter, 14 up, 15 down, 16 page up,
    // 17 page down, 18 tab, 19 escape, 32 to 126 the character). Buttons
    // change state, play their sounds and run their actions; the answer
    // tells whether anything may look different. A press whose release
    // never came ends at the next move that finds the button up: the
    // pressed button goes back up without running its release actions.
    bool PointerMove(QPointF at, bool leftDown);
    bool PointerDown(QPointF at);
    bool PointerUp(QPointF at);
    bool KeyDown(int key);
    // A key going up: only clip events (keyUp) see it.
    bool KeyUp();
    // The pointer left the window: the button it was on is rolled out.
    bool PointerLeft();
    // Whether the pointer was on a button at the last pointer event.
    bool PointerOnButton() const { return onButton_; }

    const Clip& Root() const { return *root_; }
    // The character defined under id by the frames reached, or null.
    std::shared_ptr<const Character> Find(std::uint16_t id) const;
    BitmapCache& Bitmaps() { return bitmaps_; }
    MorphCache& Morphs() { return morphs_; }
    // The picture of a video character, from the decoder when one is installed.
    QImage VideoPicture(const VideoCharacter& video, int ratio);
    int LiveClips() const { return liveClips_; }
    // What the movie's scripts see of it.
    ScriptHost& Scripts() { return *host_; }

  private:
    class Host;
    friend class Host;
    struct PendingActions {
        PendingActions() = default;
        PendingActions(std::weak_ptr<Clip> c, QByteArrayView actions, std::shared_ptr<Clip> kept = nullptr,
                       bool event = false)
            : clip(std::move(c)), code(actions), keep(std::move(kept)), clipEvent(event) {}
        std::weak_ptr<Clip> clip;
        QByteArrayView code;
        std::shared_ptr<Clip> keep;  // an unload event's clip, already off its list
        bool clipEvent = false;
    };

    // A button and the timeline its actions act on.
    struct ButtonRef {
        std::weak_ptr<Clip> button;
        std::weak_ptr<Clip> owner;
        bool operator==(const ButtonRef& other) const { return Same(button, other.button); }
        static bool Same(const std::weak_ptr<Clip>& a, const std::weak_ptr<Clip>& b) {
            return !a.owner_before(b) && !b.owner_before(a);
        }
    };

    void Enter(Clip& clip, const std::shared_ptr<Clip>& self, int frame, bool actions);
    void GotoClip(const std::shared_ptr<Clip>& clip, int frame);
    void RunTag(Clip& clip, const std::shared_ptr<Clip>& self, const TagRef& tag, std::uint32_t index,
                bool actions);
    void Place(Clip& clip, const std::shared_ptr<Clip>& self, const TagRef& tag, std::uint32_t index);
    // The object leaves its display list: its clip events' unload runs.
    void Dropped(const PlacedObject& obj);
    void QueueEvents(const std::shared_ptr<Clip>& clip, std::uint32_t event);
    // Queues the event's handlers of every clip; false when none has one.
    bool Broadcast(std::uint32_t event);
    // The clip events of an input; the pointer in stage twips.
    void ClipInput(std::uint32_t event, std::optional<QPointF> at);
    std::unique_ptr<ScriptHost> MakeHost();
    void BroadcastIn(const std::shared_ptr<Clip>& clip, std::uint32_t event, int nesting);
    // Text fields bound to variables show their values.
    void SyncFields(const std::shared_ptr<Clip>& clip, int nesting);
    void Define(std::uint32_t index);
    void DescribeFont(const TagRef& tag);
    void DescribeButton(const TagRef& tag);
    std::shared_ptr<Clip> MakeClip(const std::shared_ptr<const Character>& character, const Clip& parent);
    void AdvanceChildren(Clip& clip);
    void RunPendingActions();
    void ResetDictionary();
    void SetPlaying(bool playing);
    void NewStep();
    // Tells the sound player where each sprite with a stream sound is.
    void SyncClipSounds();
    // Buttons (swf_button.cpp).
    void ShowButtonState(Clip& clip);
    ButtonRef HitButton(QPointF at);
    bool HitList(const std::shared_ptr<Clip>& clip, const std::shared_ptr<Clip>& owner, const QTransform& t,
                 QPointF at, std::int64_t& work, ButtonRef* hit);
    bool HitArea(const Clip& button, const QTransform& t, QPointF at, std::int64_t& work);
    bool Covers(const PlacedObject& o, const QTransform& t, QPointF at, std::int64_t& work, int nesting);
    bool CoversCharacter(const std::shared_ptr<const Character>& character, const Clip* clip, int ratio,
                         const QTransform& t, QPointF at, std::int64_t& work, int nesting);
    // A sprite that is not shown, by the objects its first frame places.
    bool CoversFirstFrame(const SpriteCharacter& sprite, const QTransform& t, QPointF at, std::int64_t& work,
                          int nesting);
    void Track(QPointF at);
    void EndLostPress();
    void ChangeButton(const ButtonRef& ref, std::uint16_t condition, ButtonPhase phase, int sound);
    void KeyButtons(const std::shared_ptr<Clip>& clip, const std::shared_ptr<Clip>& owner, int key,
                    std::int64_t& work);
    bool FinishInput();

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
    std::vector<PendingActions> pendingInit_;                 // DoInitAction, ahead of the frame's actions
    std::vector<std::uint16_t> initDone_;                     // sprites whose init actions ran
    std::map<std::uint16_t, PlacedObject>* stash_ = nullptr;  // the old list of one being built again
    Clip* stashOwner_ = nullptr;
    std::shared_ptr<ScriptBudget> scriptBytes_;
    int clipEvents_ = 0;              // clip events queued in this step
    std::int64_t scriptActions_ = 0;  // actions this step may still run
    std::uint64_t instances_ = 0;     // names given to unnamed instances
    std::unique_ptr<ScriptHost> host_;
    QPointF lastPointer_;  // where scripts see the pointer, in stage twips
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
    // The pointer: the button under it, the one pressed, and a button
    // tracked as a menu item that the pointer is on while the left button
    // is held down.
    ButtonRef over_, pressed_, menu_;
    bool leftDown_ = false;
    std::optional<QPointF> pointer_;  // where it was last, while it is on the window
    bool onButton_ = false;
    bool inputChanged_ = false;
    std::shared_ptr<Clip> root_;
};

}  // namespace tolvanix::platform::swf
