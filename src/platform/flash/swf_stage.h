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
// The script host (swf_script_host.h) is what scripts see of the stage, and
// the button input (swf_button.h) what the pointer and the keys do to its
// buttons; both act on the display list through the methods below.
//
// UI thread only; nothing blocks. Work is bounded by the movie's SwfLimits.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QTransform>

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/flash/swf_movie.h"
#include "platform/flash/swf_tags.h"
#include "platform/flash/swf_types.h"

namespace tolvanix::platform::swf {

class BitmapCache;
struct ButtonCharacter;
class ButtonInput;
class Character;
class ISwfSoundPlayer;
class ISwfVideoDecoder;
class MorphCache;
class ScriptHost;
class ScriptVariables;
class StageScripts;
class TextField;
struct Clip;
struct DisplayEffects;
struct VideoCharacter;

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
    Clip();
    ~Clip();
    Clip(const Clip&) = delete;
    Clip& operator=(const Clip&) = delete;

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
};

// The state (ButtonCharacter::kUpState, ...) a button's phase shows.
std::uint8_t ButtonStateOf(const Clip& button);

// The object on its parent's list that shows the clip; null for the main
// timeline and for a clip no longer on its parent's list.
PlacedObject* PlacedOf(const Clip& clip);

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

    // What the pointer and the keys do (swf_button.h).
    ButtonInput& Input() { return *input_; }
    // What the movie's scripts see of it (swf_script_host.h).
    ScriptHost& Scripts();

    const Clip& Root() const { return *root_; }
    const std::shared_ptr<Clip>& RootClip() { return root_; }
    // The character defined under id by the frames reached, or null.
    std::shared_ptr<const Character> Find(std::uint16_t id) const;
    BitmapCache& Bitmaps() { return *bitmaps_; }
    MorphCache& Morphs() { return *morphs_; }
    // The picture of a video character, from the decoder when one is installed.
    QImage VideoPicture(const VideoCharacter& video, int ratio);
    int LiveClips() const { return liveClips_; }
    ISwfSoundPlayer* Sound() const { return sound_; }

    // What scripts and input do to the timelines and display lists; each
    // within the work the present step has left.
    //
    // A sprite's timeline runs or stops (the main timeline's sound with it).
    void SetClipPlaying(const std::shared_ptr<Clip>& clip, bool playing);
    // Goes to the frame of a sprite's timeline (or the main one), running
    // the frames on the way (or building the list again from frame 0).
    void GotoClip(const std::shared_ptr<Clip>& clip, int frame);
    // A copy of a sprite instance at the depth of its parent's list, made
    // by a script: the object there before leaves.
    void DuplicateClip(const std::shared_ptr<Clip>& clip, const QByteArray& name, std::uint16_t depth);
    // A copy a script made leaves its parent's list; others stay.
    void RemoveDuplicate(const std::shared_ptr<Clip>& clip);
    // A button's objects for the state its phase shows.
    void ShowButtonState(Clip& button);
    // Actions to run on the owner's timeline once the step's are done.
    void QueueActions(const std::weak_ptr<Clip>& owner, QByteArrayView code);
    // Queues the event's handlers of every clip; false when none has one.
    bool Broadcast(std::uint32_t event);
    // A step of input begins: the work of one step is there again.
    void NewStep();
    // The step ends: the actions queued run, bound text fields show their
    // variables, and the sound player hears where sprites' sounds are.
    void FinishStep();

  private:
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

    void Enter(Clip& clip, const std::shared_ptr<Clip>& self, int frame, bool actions);
    void RunTag(Clip& clip, const std::shared_ptr<Clip>& self, const TagRef& tag, std::uint32_t index,
                bool actions);
    void Place(Clip& clip, const std::shared_ptr<Clip>& self, const TagRef& tag, std::uint32_t index);
    // The object leaves its display list: its clip events' unload runs.
    void Dropped(const PlacedObject& obj);
    void QueueEvents(const std::shared_ptr<Clip>& clip, std::uint32_t event);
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
    std::vector<PendingActions> pendingInit_;                 // DoInitAction, ahead of the frame's actions
    std::vector<std::uint16_t> initDone_;                     // sprites whose init actions ran
    std::map<std::uint16_t, PlacedObject>* stash_ = nullptr;  // the old list of one being built again
    Clip* stashOwner_ = nullptr;
    int clipEvents_ = 0;              // clip events queued in this step
    std::int64_t scriptActions_ = 0;  // actions this step may still run
    std::uint64_t instances_ = 0;     // names given to unnamed instances
    std::unique_ptr<StageScripts> scripts_;
    std::unordered_map<std::uint16_t, int> latestVideoFrame_;
    std::unordered_map<const VideoCharacter*, std::unique_ptr<ISwfVideoDecoder>> decoders_;
    std::unique_ptr<BitmapCache> bitmaps_;
    std::unique_ptr<MorphCache> morphs_;
    // Sprite instances with a stream sound of their own.
    struct ClipSound {
        std::weak_ptr<Clip> clip;
        std::uint64_t key = 0;
        bool told = false;  // the player has been told it plays
    };
    std::vector<ClipSound> clipSounds_;
    std::uint64_t clipSoundKeys_ = 0;
    std::unique_ptr<ButtonInput> input_;
    std::shared_ptr<Clip> root_;
};

}  // namespace tolvanix::platform::swf
