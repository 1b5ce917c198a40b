/*
 * Runs a movie's display: it walks timelines' tags into display lists of placed objects, makes
 * sprite and button clips, queues and runs action blocks, and tells the sound player where the
 * main timeline and each sprite's stream sound stand. The constructor, Advance and GotoFrame begin
 * with NewStep, which refills the per-step budgets, then run pending actions and sync clip sounds.
 * Going back rebuilds a clip's list from frame 0, with the old list stashed so that objects placed
 * again by the same tag keep their state. Characters are read on demand into a cache keyed by tag
 * index and published into a dictionary keyed by id.
 */
#include "platform/flash/swf_stage.h"

#include <algorithm>

#include "platform/flash/swf_actions.h"
#include "platform/flash/swf_button.h"
#include "platform/flash/swf_character.h"
#include "platform/flash/swf_edit_text.h"
#include "platform/flash/swf_filters.h"
#include "platform/flash/swf_morph.h"
#include "platform/flash/swf_read.h"
#include "platform/flash/swf_script_host.h"
#include "platform/flash/swf_sound.h"
#include "platform/flash/swf_sound_data.h"
#include "platform/flash/swf_video.h"
#include "platform/text/ansi.h"

namespace tolvanix::platform::swf {

namespace {

// Characters read but no longer in use are dropped once this many are kept.
constexpr std::size_t kParsedKept = 4096;

// The effects of an object after a placement that may change them.
std::shared_ptr<const DisplayEffects> Effects(const std::shared_ptr<const DisplayEffects>& old,
                                              const Placement& p) {
    // Returns the old pointer unchanged when the placement gives neither filters nor a blend mode,
    // so the object keeps sharing its effects.
    if (!p.filters && !p.blend) return old;
    DisplayEffects effects = old ? *old : DisplayEffects{};
    if (p.filters) effects.filters = *p.filters;
    if (p.blend) effects.blend = *p.blend;
    // Null stands for no effects at all, not for an empty set.
    if (!effects.Any()) return nullptr;
    return std::make_shared<const DisplayEffects>(std::move(effects));
}

}  // namespace

Clip::Clip() = default;

Clip::~Clip() {
    // liveCount points at the stage's liveClips_ and is set in MakeClip; the root clip has none,
    // so it is never counted.
    if (liveCount != nullptr) --*liveCount;
}

std::uint8_t ButtonStateOf(const Clip& clip) {
    switch (clip.phase) {
        case ButtonPhase::Idle:
            return ButtonCharacter::kUpState;
        case ButtonPhase::OverDown:
            return ButtonCharacter::kDownState;
        case ButtonPhase::OutDown:
            // A menu item pressed elsewhere does not stay lit.
            return clip.button->trackAsMenu ? ButtonCharacter::kUpState : ButtonCharacter::kOverState;
        case ButtonPhase::OverUp:
        default:
            return ButtonCharacter::kOverState;
    }
}

// Resolves the clip's own entry in its parent's list; it yields nullptr when the parent is gone.
PlacedObject* PlacedOf(const Clip& clip) {
    const auto parent = clip.parent.lock();
    if (!parent) return nullptr;
    const auto it = parent->displayList.find(clip.depth);
    // A clip that was removed while another object now stands at its depth gets nullptr, not the
    // other object's entry.
    if (it == parent->displayList.end() || it->second.clip.get() != &clip) return nullptr;
    return &it->second;
}

Stage::Stage(std::shared_ptr<const SwfMovie> movie, ISwfSoundPlayer* sound)
    : movie_(std::move(movie)),
      sound_(sound),
      scripts_(std::make_unique<StageScripts>(*this)),
      bitmaps_(std::make_unique<BitmapCache>(movie_->Limits())),
      morphs_(std::make_unique<MorphCache>()),
      input_(std::make_unique<ButtonInput>(*this)) {
    root_ = std::make_shared<Clip>();
    // The main timeline lives as long as the movie it belongs to.
    root_->timeline = std::shared_ptr<const Timeline>(movie_, &movie_->Main());
    NewStep();
    // Frame 0 is entered with actions on, so its DoAction and init action blocks are queued and
    // then run before the sound starts at the root's frame.
    Enter(*root_, root_, 0, true);
    RunPendingActions();
    if (sound_ && root_->playing) sound_->Play(root_->frame);
    SyncClipSounds();
}

Stage::~Stage() {
    // Only sounds the player was told about are stopped; told is set only in SyncClipSounds, which
    // runs only when a player exists.
    for (const ClipSound& c : clipSounds_) {
        if (c.told) sound_->StopClipSound(c.key);
    }
    // Clips count themselves out of liveClips_ as they go.
    root_.reset();
}

void Stage::NewStep() {
    // Each step gets fresh tag, clip, clip event and action budgets from the movie's limits, so
    // runaway work in one step cannot use up the next step's.
    tagBudget_ = movie_->Limits().maxTagsPerStep;
    clipBudget_ = movie_->Limits().maxClipsPerStep;
    clipEvents_ = 0;
    scriptActions_ = movie_->Limits().maxActionsPerFrame;
}

void Stage::SetPlaying(bool playing) {
    // Nothing happens when the state does not change, so the player is not told to play or pause
    // twice.
    if (root_->playing == playing) return;
    root_->playing = playing;
    if (!sound_) return;
    if (playing)
        sound_->Play(root_->frame);
    else
        sound_->Pause();
}

void Stage::Play() {
    SetPlaying(true);
}

void Stage::Stop() {
    SetPlaying(false);
}

void Stage::GotoFrame(int frame) {
    // A frame past either end goes to the first or last frame.
    frame = std::clamp(frame, 0, FrameCount() - 1);
    NewStep();
    GotoClip(root_, frame);
    RunPendingActions();
    if (sound_) sound_->Seek(root_->frame);
    SyncClipSounds();
}

void Stage::Advance() {
    ++tick_;
    NewStep();
    if (root_->playing) {
        // At its last frame the main timeline stops instead of wrapping; sprites wrap in
        // AdvanceChildren.
        if (root_->frame + 1 < FrameCount())
            GotoClip(root_, root_->frame + 1);
        else
            SetPlaying(false);  // the movie does not loop
    }
    // Children advance after the root has entered its frame; clips made during this tick are
    // skipped there, so they do not lose their first frame.
    AdvanceChildren(*root_);
    Broadcast(kEventEnterFrame);
    RunPendingActions();
    // Retrack can queue button actions, which then run within the same step.
    if (input_->Retrack()) RunPendingActions();
    SyncClipSounds();
}

void Stage::SyncClipSounds() {
    // A live, playing clip is told its frame on every sync. A stopped clip is told to stop once. A
    // clip that is gone is stopped if it was told, and its entry is removed.
    const auto gone = std::remove_if(clipSounds_.begin(), clipSounds_.end(), [this](ClipSound& c) {
        const std::shared_ptr<Clip> clip = c.clip.lock();
        if (clip && clip->playing) {
            sound_->ClipSoundAt(c.key, *clip->timeline, clip->frame);
            c.told = true;
        } else if (c.told) {
            sound_->StopClipSound(c.key);
            c.told = false;
        }
        return !clip;
    });
    clipSounds_.erase(gone, clipSounds_.end());
}

std::shared_ptr<const Character> Stage::Find(std::uint16_t id) const {
    const auto it = dictionary_.find(id);
    return it == dictionary_.end() ? nullptr : it->second;
}

QImage Stage::VideoPicture(const VideoCharacter& video, int ratio) {
    int frame = ratio;
    // A negative ratio means the latest VideoFrame tag seen for this stream; if none has been seen
    // the picture is empty.
    if (frame < 0) {
        const auto it = latestVideoFrame_.find(video.Id());
        if (it == latestVideoFrame_.end()) return {};
        frame = it->second;
    }
    auto it = decoders_.find(&video);
    // One decoder is made per video character and kept even when it is null, so a failed decoder
    // is not made again.
    if (it == decoders_.end()) it = decoders_.emplace(&video, MakeVideoDecoder(movie_, *video.stream)).first;
    return it->second ? it->second->Picture(frame) : QImage();
}

void Stage::ResetDictionary() {
    dictionary_.clear();
    // Video frames are forgotten along with the definitions because going back replays the tags
    // that set them.
    latestVideoFrame_.clear();
}

void Stage::GotoClip(const std::shared_ptr<Clip>& clip, int frame) {
    // A button clip has no timeline, and going to the current frame does nothing.
    if (!clip->timeline || frame == clip->frame) return;
    int from = clip->frame + 1;
    if (frame >= clip->frame) {
        // Frames on the way are entered without actions: going from 2 to 5 enters 3 and 4
        // silently, then 5 with its actions.
        for (int f = from; f <= frame; ++f) Enter(*clip, clip, f, f == frame);
        return;
    }
    // The list is built again from frame 0; what stood there since a
    // placement that is run again stays as it was (a sprite keeps its own
    // frame and its variables), and what scripts duplicated stays.
    std::map<std::uint16_t, PlacedObject> old = std::move(clip->displayList);
    clip->displayList.clear();
    // The main timeline's definitions are replayed from frame 0, so its dictionary starts empty.
    if (clip == root_) ResetDictionary();
    clip->frame = -1;
    // The outer stash is saved and restored, so a rebuild started during another clip's rebuild
    // hands it back intact.
    auto* const outerStash = stash_;
    Clip* const outerOwner = stashOwner_;
    stash_ = &old;
    stashOwner_ = clip.get();
    for (int f = 0; f <= frame; ++f) Enter(*clip, clip, f, f == frame);
    stash_ = outerStash;
    stashOwner_ = outerOwner;
    // Whatever the replay did not reclaim is settled here: duplicates whose depth is still free
    // return, and everything else is dropped with its unload events.
    for (auto& [depth, obj] : old) {
        if (obj.duplicate && clip->displayList.find(depth) == clip->displayList.end())
            clip->displayList.emplace(depth, std::move(obj));
        else
            Dropped(obj);
    }
}

void Stage::Enter(Clip& clip, const std::shared_ptr<Clip>& self, int frame, bool actions) {
    const Timeline& t = *clip.timeline;
    // A frame outside the timeline leaves the clip's frame as it was.
    if (frame < 0 || frame >= t.FrameCount()) return;
    clip.frame = frame;
    for (std::uint32_t i = t.FrameBegin(frame); i < t.FrameEnd(frame); ++i) {
        if (tagBudget_ <= 0) return;  // what is left of the frame is not reached
        --tagBudget_;
        RunTag(clip, self, t.tags[i], i, actions);
    }
}

void Stage::RunTag(Clip& clip, const std::shared_ptr<Clip>& self, const TagRef& tag, std::uint32_t index,
                   bool actions) {
    const QByteArrayView payload = movie_->Payload(tag);
    switch (tag.code) {
        case kTagPlaceObject:
        case kTagPlaceObject2:
        case kTagPlaceObject3:
            Place(clip, self, tag, index);
            return;
        case kTagRemoveObject:
        case kTagRemoveObject2: {
            const std::optional<std::uint16_t> depth = ReadRemoveObject(tag.code, payload);
            if (!depth) return;
            const auto it = clip.displayList.find(*depth);
            if (it == clip.displayList.end()) return;
            Dropped(it->second);
            clip.displayList.erase(it);
            return;
        }
        case kTagDoInitAction: {
            const std::optional<InitAction> init = ReadInitAction(payload);
            // Init actions count only on the main timeline, run once per sprite id, and run on the
            // root clip.
            if (!actions || !init || clip.timeline != root_->timeline) return;
            if (std::find(initDone_.begin(), initDone_.end(), init->sprite) != initDone_.end()) return;
            initDone_.push_back(init->sprite);
            pendingInit_.push_back(PendingActions{root_, init->code, nullptr, false});
            return;
        }
        case kTagDoAction:
            // The block holds self as a weak pointer, so a clip removed before the blocks run is
            // skipped.
            if (actions) pending_.push_back(PendingActions{self, payload, nullptr, false});
            return;
        case kTagStartSound:
            if (actions && sound_) {
                if (const auto start = ReadStartSound(payload)) {
                    const auto sound = Find(start->first);
                    if (sound && sound->Kind() == CharacterKind::Sound) {
                        // A start record with syncStop stops that sound rather than starting it.
                        if (start->second.syncStop)
                            sound_->StopSound(start->first);
                        else
                            sound_->StartSound(static_cast<const SoundCharacter&>(*sound).sound,
                                               start->second);
                    }
                }
            }
            return;
        case kTagVideoFrame:
            if (const std::optional<VideoFrameTag> frame = ReadVideoFrame(payload))
                latestVideoFrame_[frame->streamId] = frame->frameNum;
            return;
        case kTagDefineFontInfo:
        case kTagDefineFontInfo2:
            // Font info and button colour or sound tags replace a root dictionary entry with an
            // amended copy.
            if (&clip == root_.get()) DescribeFont(tag);
            return;
        case kTagDefineButtonCxform:
        case kTagDefineButtonSound:
            if (&clip == root_.get()) DescribeButton(tag);
            return;
        default:
            // Definitions belong to the main timeline only.
            if (&clip == root_.get() && IsDefinition(tag.code)) Define(index);
            return;
    }
}

void Stage::Define(std::uint32_t index) {
    std::shared_ptr<const Character> character;
    // Keying by tag index means a replayed frame gets the same character object, which lets Place
    // recognise an unchanged object by pointer.
    const auto it = parsed_.find(index);
    if (it != parsed_.end()) {
        character = it->second;
    } else {
        const SwfLimits& limits = movie_->Limits();
        // The cache is trimmed only when it holds kParsedKept entries or its edge count has
        // reached the movie's limit.
        if (parsed_.size() >= kParsedKept || parsedEdges_ >= limits.maxLiveEdges) {
            // Drop what only this cache still holds.
            for (auto p = parsed_.begin(); p != parsed_.end();) {
                // A use count of one means neither the dictionary nor any placed object holds the
                // character. Failed reads, stored as null, are dropped as well.
                if (p->second == nullptr || p->second.use_count() == 1) {
                    if (p->second) parsedEdges_ -= EdgesOf(*p->second);
                    p = parsed_.erase(p);
                } else {
                    ++p;
                }
            }
        }
        character =
            ReadCharacter(*movie_, index, std::max<std::int64_t>(0, limits.maxLiveEdges - parsedEdges_));
        if (character) parsedEdges_ += EdgesOf(*character);
        // A failed read is cached as null, so the tag is not read again until the cache is
        // trimmed.
        parsed_.emplace(index, character);
    }
    if (character) dictionary_[character->Id()] = std::move(character);
}

void Stage::DescribeFont(const TagRef& tag) {
    const QByteArrayView payload = movie_->Payload(tag);
    const auto font = Find(FontInfoFontId(payload));
    if (!font || font->Kind() != CharacterKind::Font) return;
    const auto& f = static_cast<const FontCharacter&>(*font);
    // One code a glyph; a device font has no glyphs, and its codes are all
    // the tag holds.
    const std::size_t most = f.glyphs.empty() ? SIZE_MAX : f.glyphs.size();
    if (const std::optional<FontInfo> info = ReadFontInfo(tag.code, payload, movie_->Version(), most))
        dictionary_[font->Id()] = WithFontInfo(f, *info);
}

void Stage::DescribeButton(const TagRef& tag) {
    const QByteArrayView payload = movie_->Payload(tag);
    if (tag.code == kTagDefineButtonCxform) {
        const std::optional<ButtonCxform> cx = ReadButtonCxform(payload);
        if (!cx) return;
        if (const auto button = Find(cx->buttonId); button && button->Kind() == CharacterKind::Button)
            dictionary_[cx->buttonId] =
                WithButtonCxform(static_cast<const ButtonCharacter&>(*button), cx->transform);
        return;
    }
    const std::optional<ButtonSounds> sounds = ReadButtonSounds(payload);
    if (!sounds) return;
    if (const auto button = Find(sounds->buttonId); button && button->Kind() == CharacterKind::Button)
        dictionary_[sounds->buttonId] =
            WithButtonSounds(static_cast<const ButtonCharacter&>(*button), sounds->sounds);
}

std::shared_ptr<Clip> Stage::MakeClip(const std::shared_ptr<const Character>& character, const Clip& parent) {
    if (character == nullptr) return nullptr;
    const bool sprite = character->Kind() == CharacterKind::Sprite;
    if (!sprite && character->Kind() != CharacterKind::Button) return nullptr;
    const SwfLimits& limits = movie_->Limits();
    const int nesting = parent.nesting + 1;
    // Only buttons add to buttonNesting; sprites add to nesting alone.
    const int buttons = parent.buttonNesting + (sprite ? 0 : 1);
    // A sprite that places itself, or nests too deep, ends here; so does a
    // button that holds itself many times over, which would make and drop
    // instances without end.
    if (nesting > limits.maxNesting || buttons > limits.maxButtonNesting ||
        liveClips_ >= limits.maxInstances || clipBudget_ <= 0)
        return nullptr;
    --clipBudget_;
    auto clip = std::make_shared<Clip>();
    clip->nesting = nesting;
    clip->buttonNesting = buttons;
    clip->born = tick_;
    // The stage's counter is linked so that the clip's destructor gives its slot back.
    clip->liveCount = &liveClips_;
    ++liveClips_;
    if (sprite) {
        clip->timeline = static_cast<const SpriteCharacter&>(*character).timeline;
        const auto& stream = clip->timeline->streamSound;
        // Only a sprite whose stream sound can be played gets a key; SyncClipSounds tells the
        // player about it from then on.
        if (sound_ && stream && IsPlayable(stream->head.stream.format))
            clipSounds_.push_back(ClipSound{clip, ++clipSoundKeys_});
        // The sprite's frame 0 is entered now, with actions, so its contents exist before the
        // parent stores it.
        Enter(*clip, clip, 0, true);
        return clip;
    }
    clip->button = std::static_pointer_cast<const ButtonCharacter>(character);
    // A button gets the children of its current state, which for a new clip is up, straight away.
    ShowButtonState(*clip);
    return clip;
}

void Stage::Place(Clip& clip, const std::shared_ptr<Clip>& self, const TagRef& tag, std::uint32_t index) {
    const std::optional<Placement> p = ReadPlacement(tag.code, movie_->Payload(tag), movie_->Version());
    if (!p) return;
    auto it = clip.displayList.find(p->depth);
    bool exists = it != clip.displayList.end();
    // Objects a script has moved or tinted keep that matrix and colour; ratio, clip depth and
    // effects still follow the tags.
    const auto change = [&p](PlacedObject& obj) {
        if (!obj.scripted) {
            if (p->hasMatrix) obj.matrix = p->matrix;
            if (p->hasColor) obj.colorTransform = p->color;
        }
        if (p->hasRatio) obj.ratio = p->ratio;
        if (p->hasClipDepth) obj.clipDepth = p->clipDepth;
        obj.effects = Effects(obj.effects, *p);
    };
    // A move without a character only changes what stands at the depth; with nothing there the tag
    // is ignored.
    if (p->move && !p->hasCharacter) {
        if (exists) change(it->second);
        return;
    }
    if (!p->hasCharacter) return;
    PlacedObject obj;
    // Reclaiming is tried only while this very clip is being rebuilt and its depth is still empty.
    if (!exists && stash_ != nullptr && stashOwner_ == &clip) {
        // Built again: the object this tag placed before is the same one.
        const auto old = stash_->find(p->depth);
        // placedBy holds the tag index plus one, so zero marks an object no tag placed. A match
        // needs the same tag, id and character object.
        if (old != stash_->end() && old->second.placedBy == index + 1 &&
            old->second.characterId == p->characterId && old->second.character == Find(p->characterId)) {
            obj = std::move(old->second);
            stash_->erase(old);
            change(obj);
            clip.displayList[p->depth] = std::move(obj);
            return;
        }
    }
    // A move with a character keeps position and the rest; the old clip or field goes only when
    // the character really differs.
    if (p->move && exists) {
        // The character changes; what the tag does not give is kept.
        obj = std::move(it->second);
        const bool same = obj.characterId == p->characterId && obj.character == Find(p->characterId);
        if (!same) {
            Dropped(obj);
            obj.clip.reset();
            obj.field.reset();
            obj.characterId = p->characterId;
            obj.character = Find(p->characterId);
        }
    } else {
        // A plain placement over an occupied depth replaces it, and the old object gets its unload
        // events.
        if (exists) Dropped(it->second);
        obj.characterId = p->characterId;
        obj.character = Find(p->characterId);
        obj.placedBy = index + 1;
    }
    obj.depth = p->depth;
    change(obj);
    if (exists) clip.displayList.erase(p->depth);
    // A clip is made only when none was carried over, so a kept sprite gets no second load event.
    const bool made = !obj.clip;
    if (made) obj.clip = MakeClip(obj.character, clip);
    if (!obj.field) obj.field = MakeTextField(obj.character, movie_->Limits().maxFieldChars);
    const std::shared_ptr<Clip> child = obj.clip;
    clip.displayList[p->depth] = std::move(obj);
    if (!child) return;
    child->parent = self;
    child->depth = p->depth;
    if (p->name) child->name = *p->name;
    // Unnamed clips are named "instance" with a number that counts up across the whole stage.
    if (child->name.isEmpty()) child->name = "instance" + QByteArray::number(++instances_);
    if (p->events) child->events = p->events;
    if (made) QueueEvents(child, kEventLoad);
}

void Stage::Dropped(const PlacedObject& obj) {
    if (!obj.clip) return;
    QueueEvents(obj.clip, kEventUnload);
    // The objects it holds leave with it.
    if (obj.clip->nesting > movie_->Limits().maxNesting) return;
    for (const auto& [depth, child] : obj.clip->displayList) Dropped(child);
}

void Stage::QueueEvents(const std::shared_ptr<Clip>& clip, std::uint32_t event) {
    if (!clip || !clip->events) return;
    for (const ClipEventHandler& handler : *clip->events) {
        if (!(handler.events & event)) continue;
        // Once the step's clip event budget is spent, further handlers are not queued.
        if (clipEvents_ >= movie_->Limits().maxClipEventsPerFrame) return;  // a storm ends here
        ++clipEvents_;
        // An unload block keeps a strong pointer, since the clip is leaving its list and would
        // otherwise be gone before the block runs.
        pending_.push_back(PendingActions{clip, handler.code, event == kEventUnload ? clip : nullptr, true});
    }
}

bool Stage::Broadcast(std::uint32_t event) {
    const int before = clipEvents_;
    BroadcastIn(root_, event, 0);
    // Reports whether any handler was queued.
    return clipEvents_ != before;
}

void Stage::BroadcastIn(const std::shared_ptr<Clip>& clip, std::uint32_t event, int nesting) {
    if (nesting > movie_->Limits().maxNesting) return;
    for (const auto& [depth, obj] : clip->displayList) {
        if (!obj.clip) continue;
        QueueEvents(obj.clip, event);
        BroadcastIn(obj.clip, event, nesting + 1);
    }
}

void Stage::AdvanceChildren(Clip& clip) {
    for (auto& [depth, obj] : clip.displayList) {
        if (!obj.clip) continue;
        const std::shared_ptr<Clip> child = obj.clip;  // stays alive while it moves on
        // Clips made in this tick stay put. A sprite at its last frame wraps to 0, and a one-frame
        // sprite never moves.
        if (child->timeline && child->born < tick_ && child->playing) {
            const int frames = child->timeline->FrameCount();
            if (frames > 1) GotoClip(child, child->frame + 1 < frames ? child->frame + 1 : 0);
        }
        // Children of stopped clips still advance.
        AdvanceChildren(*child);
    }
}

void Stage::ShowButtonState(Clip& clip) {
    const std::uint8_t state = ButtonStateOf(clip);
    std::map<std::uint16_t, PlacedObject> old;
    // The list is rebuilt from the records for the new state; children in both states are taken
    // over, not made again.
    old.swap(clip.displayList);
    for (const ButtonRecord& record : clip.button->records) {
        // Records draw on the same per-step tag budget as tags.
        if (--tagBudget_ < 0) break;
        if (!(record.states & state)) continue;
        PlacedObject child;
        const auto kept = old.find(record.depth);
        const auto character = Find(record.characterId);
        if (kept != old.end() && kept->second.characterId == record.characterId &&
            kept->second.character == character) {
            // In both states: it stays as it is (a sprite plays on).
            child = std::move(kept->second);
            old.erase(kept);
        } else {
            child.characterId = record.characterId;
            child.character = character;
            child.clip = MakeClip(child.character, clip);
            child.field = MakeTextField(child.character, movie_->Limits().maxFieldChars);
        }
        child.depth = record.depth;
        child.matrix = record.matrix;
        child.colorTransform = record.colorTransform;
        child.effects = record.effects;
        clip.displayList[record.depth] = std::move(child);
    }
}

ScriptHost& Stage::Scripts() {
    return *scripts_;
}

void Stage::SetClipPlaying(const std::shared_ptr<Clip>& clip, bool playing) {
    // The main timeline goes through SetPlaying so the stream sound follows it.
    if (clip == root_)
        SetPlaying(playing);
    else
        clip->playing = playing;
}

void Stage::DuplicateClip(const std::shared_ptr<Clip>& clip, const QByteArray& name, std::uint16_t depth) {
    const auto parent = clip->parent.lock();
    const PlacedObject* source = PlacedOf(*clip);
    // The clip must still stand in its parent's list with a character.
    if (!parent || source == nullptr || !source->character) return;
    PlacedObject copy;
    copy.depth = depth;
    copy.characterId = source->characterId;
    copy.character = source->character;
    copy.matrix = source->matrix;
    copy.colorTransform = source->colorTransform;
    copy.ratio = source->ratio;
    copy.effects = source->effects;
    copy.visible = source->visible;
    copy.duplicate = true;
    // MakeClip refuses beyond the limits, and then nothing changes.
    copy.clip = MakeClip(copy.character, *parent);
    if (!copy.clip) return;
    copy.clip->parent = parent;
    copy.clip->depth = depth;
    copy.clip->name = name;
    copy.clip->events = clip->events;
    const std::shared_ptr<Clip> made = copy.clip;
    // Whatever stood at the target depth is dropped before the copy takes its place.
    if (const auto old = parent->displayList.find(depth); old != parent->displayList.end()) {
        Dropped(old->second);
        parent->displayList.erase(old);
    }
    parent->displayList[depth] = std::move(copy);
    QueueEvents(made, kEventLoad);
}

void Stage::RemoveDuplicate(const std::shared_ptr<Clip>& clip) {
    const auto parent = clip->parent.lock();
    const PlacedObject* obj = PlacedOf(*clip);
    // Only clips made by duplication can be removed this way.
    if (!parent || obj == nullptr || !obj->duplicate) return;
    Dropped(*obj);
    parent->displayList.erase(clip->depth);
}

void Stage::QueueActions(const std::weak_ptr<Clip>& owner, QByteArrayView code) {
    pending_.push_back(PendingActions{owner, code});
}

void Stage::FinishStep() {
    RunPendingActions();
    SyncClipSounds();
}

void Stage::SyncFields(const std::shared_ptr<Clip>& clip, int nesting) {
    if (nesting > movie_->Limits().maxNesting) return;
    for (auto& [depth, obj] : clip->displayList) {
        if (obj.clip) {
            if (obj.clip->timeline) SyncFields(obj.clip, nesting + 1);
            continue;
        }
        if (!obj.field || obj.field->Definition().variableName.isEmpty()) continue;
        TextField& field = *obj.field;
        const int version = movie_->Version();
        const QString& name = field.Definition().variableName;
        // Version 6 and later treat names and text as UTF-8, older movies as ANSI or Latin-1.
        const QByteArray path = version >= 6 ? name.toUtf8() : name.toLatin1();
        const ScriptValue value = ReadVariable(*scripts_, clip, path);
        if (value.kind == ScriptValue::Kind::Undefined) {
            // The variable starts as the field's text.
            const QByteArray text = version >= 6 ? field.Text().toUtf8() : ToAnsi(field.Text());
            WriteVariable(*scripts_, clip, path, ScriptValue::String(text, scripts_->Budget()));
            continue;
        }
        const QByteArray bytes = ScriptString(*scripts_, value);
        const QString shown = version >= 6 ? QString::fromUtf8(bytes) : FromAnsi(bytes);
        // The text is set only when it differs from what is shown.
        if (shown != field.Text()) field.SetText(shown);
    }
}

void Stage::RunPendingActions() {
    const SwfLimits& limits = movie_->Limits();
    // Init actions first, then blocks in the order they were reached (a
    // jump adds its frame's, a clip event its handler's).
    int blocks = 0;
    // pending_ is read by index rather than iterated, since running a block can append to it. Each
    // round checks pendingInit_ first.
    std::size_t next = 0;
    for (;;) {
        PendingActions block;
        if (!pendingInit_.empty()) {
            block = std::move(pendingInit_.front());
            pendingInit_.erase(pendingInit_.begin());
        } else if (next < pending_.size()) {
            block = pending_[next++];
        } else {
            break;
        }
        // Clip event blocks do not count toward maxBlocksPerFrame. Past that limit frame blocks
        // are skipped, but the loop goes on so clip events still run.
        if (!block.clipEvent && ++blocks > limits.maxBlocksPerFrame) continue;
        std::shared_ptr<Clip> clip = block.keep ? block.keep : block.clip.lock();
        if (!clip) continue;  // its sprite was removed meanwhile
        // Once the step's action budget is spent, the remaining blocks are cleared without
        // running.
        if (scriptActions_ <= 0) break;
        // A block gets at most maxActionsPerBlock and no more than is left: with 1000 left and 200
        // a block it gets 200, and if it uses 150, 850 remain.
        ScriptWork work{static_cast<int>(std::min<std::int64_t>(limits.maxActionsPerBlock, scriptActions_))};
        const int given = work.actions;
        RunActions(block.code, *scripts_, clip, work);
        scriptActions_ -= given - work.actions;
    }
    pending_.clear();
    pendingInit_.clear();
    // After all blocks have run, text fields bound to variables are brought in line with them.
    SyncFields(root_, 0);
}

}  // namespace tolvanix::platform::swf
