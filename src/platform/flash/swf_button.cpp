/*
 * Gives buttons their pointer and key behaviour. Hit testing walks display lists from the highest
 * depth down through sprites to a button's hit-state records. It tests shapes, morphs and texts at
 * the point mapped back through their transforms, and one work counter from the movie's limits
 * bounds each walk. The pointer calls move the hovered, pressed and menu buttons between phases
 * through ChangeButton, which redraws the state, plays the transition's sound and queues matching
 * actions on the owner. Each public input call opens a step with NewStep and ends with
 * FinishInput, which tells the caller whether anything must be drawn.
 */
#include "platform/flash/swf_button.h"

#include <QPainterPathStroker>

#include <algorithm>

#include "platform/flash/swf_character.h"
#include "platform/flash/swf_edit_text.h"
#include "platform/flash/swf_morph.h"
#include "platform/flash/swf_read.h"
#include "platform/flash/swf_sound.h"

namespace tolvanix::platform::swf {

namespace {

// Whether the fills or the lines (at their width, a hairline as one pixel)
// of the outline hold the point, in the outline's twips.
bool OutlineHolds(const ShapeOutline& outline, QPointF local) {
    // The bounds, widened by a pixel so thin edge lines still count, reject most points before any
    // path test.
    if (!outline.bounds.adjusted(-kTwipsPerPixel, -kTwipsPerPixel, kTwipsPerPixel, kTwipsPerPixel)
             .contains(local))
        return false;
    for (const StyleGroup& g : outline.groups) {
        for (const QPainterPath& path : g.fillPaths) {
            if (path.contains(local)) return true;
        }
    }
    for (const StyleGroup& g : outline.groups) {
        // Lines and their styles pair by index; the shorter list sets how many are tested.
        for (std::size_t i = 0; i < g.linePaths.size() && i < g.lines.size(); ++i) {
            if (g.linePaths[i].isEmpty()) continue;
            QPainterPathStroker stroker;
            // A hairline or any line thinner than a pixel is tested as one pixel wide.
            stroker.setWidth(std::max<double>(g.lines[i].width, kTwipsPerPixel));
            stroker.setCapStyle(g.lines[i].cap);
            stroker.setJoinStyle(g.lines[i].join);
            if (stroker.createStroke(g.linePaths[i]).contains(local)) return true;
        }
    }
    return false;
}

}  // namespace

bool ButtonInput::CoversCharacter(const std::shared_ptr<const Character>& character, const Clip* clip,
                                  int ratio, const QTransform& t, QPointF at, std::int64_t& work,
                                  int nesting) {
    // Each call costs one unit of the shared work. An exhausted count reports a miss rather than a
    // hit.
    if (character == nullptr || --work < 0) return false;
    switch (character->Kind()) {
        case CharacterKind::Shape:
        case CharacterKind::Morph: {
            bool invertible = false;
            // The point, given in the parent's space, is mapped into the character's own. A
            // transform that cannot be inverted, such as a zero scale, hits nothing.
            const QPointF local = t.inverted(&invertible).map(at);
            if (!invertible) return false;
            const ShapeOutline& outline =
                character->Kind() == CharacterKind::Shape
                    ? static_cast<const ShapeCharacter&>(*character).outline
                    : stage_.Morphs().Get(std::static_pointer_cast<const MorphShapeCharacter>(character),
                                          std::max(ratio, 0));
            // A shape costs its edge count as well, so large outlines use up the work faster.
            work -= outline.edges;
            return OutlineHolds(outline, local);
        }
        case CharacterKind::Text:
        case CharacterKind::EditText: {
            // A text is hit within its bounds.
            bool invertible = false;
            const QPointF local = t.inverted(&invertible).map(at);
            const TwipsRect& b = character->Kind() == CharacterKind::Text
                                     ? static_cast<const TextCharacter&>(*character).bounds
                                     : static_cast<const EditTextCharacter&>(*character).bounds;
            return invertible && local.x() >= b.xMin && local.x() <= b.xMax && local.y() >= b.yMin &&
                   local.y() <= b.yMax;
        }
        case CharacterKind::Sprite:
        case CharacterKind::Button:
            // A sprite without a live instance counts by its first frame. A button without one is
            // never hit.
            if (clip == nullptr && character->Kind() == CharacterKind::Sprite)
                return CoversFirstFrame(static_cast<const SpriteCharacter&>(*character), t, at, work,
                                        nesting);
            if (clip == nullptr || nesting > stage_.Movie().Limits().maxNesting) return false;
            for (const auto& [depth, o] : clip->displayList) {
                // Mask objects (clipDepth not 0) are skipped; only what they reveal can be hit.
                if (o.clipDepth == 0 && Covers(o, t, at, work, nesting + 1)) return true;
            }
            return false;
        default:
            return false;
    }
}

bool ButtonInput::CoversFirstFrame(const SpriteCharacter& sprite, const QTransform& t, QPointF at,
                                   std::int64_t& work, int nesting) {
    if (nesting > stage_.Movie().Limits().maxNesting) return false;
    const Timeline& timeline = *sprite.timeline;
    if (timeline.FrameCount() == 0) return false;
    // The loop also stops once the shared work runs out.
    for (std::uint32_t i = timeline.FrameBegin(0); i < timeline.FrameEnd(0) && work > 0; ++i) {
        const TagRef& tag = timeline.tags[i];
        if (tag.code != kTagPlaceObject && tag.code != kTagPlaceObject2 && tag.code != kTagPlaceObject3)
            continue;
        --work;
        // A placement that fails to parse, places no character or is a mask is passed over.
        const std::optional<Placement> p =
            ReadPlacement(tag.code, stage_.Movie().Payload(tag), stage_.Movie().Version());
        if (!p || !p->hasCharacter || p->clipDepth != 0) continue;
        if (CoversCharacter(stage_.Find(p->characterId), nullptr, p->ratio, p->matrix * t, at, work,
                            nesting + 1))
            return true;
    }
    return false;
}

bool ButtonInput::Covers(const PlacedObject& o, const QTransform& t, QPointF at, std::int64_t& work,
                         int nesting) {
    return CoversCharacter(o.character, o.clip.get(), o.ratio, o.matrix * t, at, work, nesting);
}

bool ButtonInput::HitArea(const Clip& button, const QTransform& t, QPointF at, std::int64_t& work) {
    // Only records marked for the hit state take part, tried in record order until one holds the
    // point.
    for (const ButtonRecord& record : button.button->records) {
        if (!(record.states & ButtonCharacter::kHitState)) continue;
        if (work <= 0) return false;
        const auto character = stage_.Find(record.characterId);
        // A sprite or button of the hit state counts by what it shows now
        // when it is shown in the present state too; a sprite only of the
        // hit state by what its first frame places.
        const Clip* clip = nullptr;
        // The live instance is used only when the same character is shown at that depth now;
        // otherwise a sprite falls back to its first frame.
        if (const auto shown = button.displayList.find(record.depth);
            shown != button.displayList.end() && shown->second.character == character)
            clip = shown->second.clip.get();
        if (CoversCharacter(character, clip, -1, record.matrix * t, at, work, button.nesting)) return true;
    }
    return false;
}

bool ButtonInput::HitList(const std::shared_ptr<Clip>& clip, const std::shared_ptr<Clip>& owner,
                          const QTransform& t, QPointF at, std::int64_t& work, ButtonRef* hit) {
    const auto& list = clip->displayList;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (--work < 0) return false;
        const PlacedObject& o = it->second;
        if (o.clipDepth != 0 || !o.clip) continue;
        const QTransform ot = o.matrix * t;
        ButtonRef inner;
        if (o.clip->button) {
            if (!HitArea(*o.clip, ot, at, work)) continue;
            inner = ButtonRef{o.clip, owner};
        } else if (!HitList(o.clip, o.clip, ot, at, work, &inner)) {
            continue;
        }
        // Under a mask, only where the mask covers.
        bool hidden = false;
        // A mask at a lower depth masks this object when its clipDepth reaches this depth.
        // Example: a mask at depth 2 with clipDepth 5 covers depths 3 to 5, so a hit at depth 4
        // counts only where that mask covers the point.
        for (auto m = list.begin(); m != list.end() && m->first < it->first; ++m) {
            // The parent's transform t is passed because Covers applies the mask's own matrix
            // itself.
            if (m->second.clipDepth >= it->first && !Covers(m->second, t, at, work, clip->nesting + 1)) {
                hidden = true;
                break;
            }
        }
        if (hidden) continue;
        *hit = inner;
        return true;
    }
    return false;
}

ButtonInput::ButtonRef ButtonInput::HitButton(QPointF at) {
    ButtonRef hit;
    // Beyond the stage nothing shows, and nothing is hit.
    const TwipsRect& area = stage_.Movie().Stage();
    // The stage rectangle is half-open, so a point on its right or bottom edge is outside.
    if (at.x() < area.xMin || at.x() >= area.xMax || at.y() < area.yMin || at.y() >= area.yMax) return hit;
    std::int64_t work = stage_.Movie().Limits().maxPointerWork;
    HitList(stage_.RootClip(), stage_.RootClip(), QTransform(), at, work, &hit);
    return hit;
}

void ButtonInput::ChangeButton(const ButtonRef& ref, std::uint16_t condition, ButtonPhase phase, int sound) {
    // An expired or empty ref does nothing, so callers may pass over_, pressed_ or menu_ without
    // checking them.
    const std::shared_ptr<Clip> clip = ref.button.lock();
    if (!clip) return;
    const std::uint8_t before = ButtonStateOf(*clip);
    clip->phase = phase;
    // The state is redrawn only when the phase change alters what ButtonStateOf reports.
    if (ButtonStateOf(*clip) != before) {
        stage_.ShowButtonState(*clip);
        changed_ = true;
    }
    const ButtonCharacter& button = *clip->button;
    if (ISwfSoundPlayer* const player = stage_.Sound();
        sound >= 0 && player && button.sounds[sound].soundId != 0) {
        const ButtonSound& s = button.sounds[sound];
        const auto character = stage_.Find(s.soundId);
        if (character && character->Kind() == CharacterKind::Sound) {
            if (s.info.syncStop)
                player->StopSound(s.soundId);
            else
                player->StartSound(static_cast<const SoundCharacter&>(*character).sound, s.info);
        }
    }
    for (const ButtonAction& action : button.actions) {
        // Conditions are bit flags, so one action record can answer several transitions.
        if (action.conditions & condition) {
            stage_.QueueActions(ref.owner, action.code);
            changed_ = true;
        }
    }
}

void ButtonInput::Track(QPointF at) {
    // The pointer is kept so Retrack can test it again later.
    pointer_ = at;
    const ButtonRef hit = HitButton(at);
    onButton_ = !hit.button.expired();
    if (!leftDown_) {
        // With no press held, the old button rolls out before the new one rolls over, so their
        // actions queue in that order.
        if (!(hit == over_)) {
            ChangeButton(over_, kOverUpToIdle, ButtonPhase::Idle, 0);
            ChangeButton(hit, kIdleToOverUp, ButtonPhase::OverUp, 1);
        }
        over_ = hit;
        return;
    }
    over_ = hit;
    if (const std::shared_ptr<Clip> pressed = pressed_.button.lock()) {
        const bool on = hit == pressed_;
        // While pressed, a menu-tracking button moves between OverDown and Idle; any other button
        // moves between OverDown and OutDown as the pointer enters and leaves it.
        if (pressed->button->trackAsMenu) {
            if (on && pressed->phase == ButtonPhase::Idle)
                ChangeButton(pressed_, kIdleToOverDown, ButtonPhase::OverDown, -1);
            else if (!on && pressed->phase == ButtonPhase::OverDown)
                ChangeButton(pressed_, kOverDownToIdle, ButtonPhase::Idle, -1);
        } else if (on && pressed->phase == ButtonPhase::OutDown) {
            ChangeButton(pressed_, kOutDownToOverDown, ButtonPhase::OverDown, -1);
        } else if (!on && pressed->phase == ButtonPhase::OverDown) {
            ChangeButton(pressed_, kOverDownToOutDown, ButtonPhase::OutDown, -1);
        }
    }
    // Menu items take the press over as the pointer comes onto them.
    if (!(hit == menu_)) {
        // The earlier menu item is released first. A new one takes over only if it is a
        // menu-tracking button other than the pressed one and a press is still held.
        ChangeButton(menu_, kOverDownToIdle, ButtonPhase::Idle, -1);
        menu_ = {};
        const std::shared_ptr<Clip> target = hit.button.lock();
        if (target && !(hit == pressed_) && target->button->trackAsMenu && !pressed_.button.expired()) {
            menu_ = hit;
            ChangeButton(menu_, kIdleToOverDown, ButtonPhase::OverDown, -1);
        }
    }
}

void ButtonInput::EndLostPress() {
    // The pressed and menu buttons are set to Idle directly, so a press whose release was never
    // seen runs no actions and plays no sound.
    leftDown_ = false;
    for (ButtonRef* ref : {&pressed_, &menu_}) {
        if (const std::shared_ptr<Clip> clip = ref->button.lock()) {
            clip->phase = ButtonPhase::Idle;
            stage_.ShowButtonState(*clip);
            changed_ = true;
        }
        *ref = {};
    }
    // What is under the pointer now is rolled over afresh.
    if (const std::shared_ptr<Clip> over = over_.button.lock(); over && over->phase == ButtonPhase::Idle)
        over_ = {};
}

void ButtonInput::ClipInput(std::uint32_t event, std::optional<QPointF> at) {
    if (at) lastPointer_ = *at;
    // What a handler changes is drawn at once.
    if (stage_.Broadcast(event)) changed_ = true;
}

bool ButtonInput::KeyUp() {
    stage_.NewStep();
    ClipInput(kEventKeyUp, std::nullopt);
    return FinishInput();
}

bool ButtonInput::Retrack() {
    // It returns false when no pointer position is known, for example after PointerLeft.
    if (!pointer_) return false;
    stage_.NewStep();
    Track(*pointer_);
    changed_ = false;  // the frame is drawn anew anyway
    return true;
}

bool ButtonInput::FinishInput() {
    // The step is finished before the flag is read, and the flag is reset so each call reports
    // only its own changes.
    stage_.FinishStep();
    const bool changed = changed_;
    changed_ = false;
    return changed;
}

bool ButtonInput::PointerMove(QPointF at, bool leftDown) {
    stage_.NewStep();
    // A release that happened unseen, such as outside the window, ends the earlier press before
    // tracking.
    if (leftDown_ && !leftDown) EndLostPress();
    Track(at);
    ClipInput(kEventMouseMove, at);
    return FinishInput();
}

bool ButtonInput::PointerDown(QPointF at) {
    stage_.NewStep();
    // A second press without a release ends the first one before tracking.
    if (leftDown_) EndLostPress();
    // Track runs before leftDown_ is set, so hovering follows the unpressed path and over_ is
    // current for the press.
    Track(at);
    leftDown_ = true;
    if (!over_.button.expired()) {
        ChangeButton(over_, kOverUpToOverDown, ButtonPhase::OverDown, 2);
        pressed_ = over_;
    }
    ClipInput(kEventMouseDown, at);
    return FinishInput();
}

bool ButtonInput::PointerUp(QPointF at) {
    stage_.NewStep();
    Track(at);
    if (leftDown_) {
        leftDown_ = false;
        if (const std::shared_ptr<Clip> pressed = pressed_.button.lock()) {
            // Example: press on a button, drag off and release gives OutDown to Idle; the
            // release-inside actions run only from OverDown.
            if (pressed->phase == ButtonPhase::OverDown)
                ChangeButton(pressed_, kOverDownToOverUp, ButtonPhase::OverUp, 3);
            else if (pressed->phase == ButtonPhase::OutDown)
                ChangeButton(pressed_, kOutDownToIdle, ButtonPhase::Idle, 0);
        }
        if (const std::shared_ptr<Clip> menu = menu_.button.lock();
            menu && menu->phase == ButtonPhase::OverDown)
            ChangeButton(menu_, kOverDownToOverUp, ButtonPhase::OverUp, 3);
        // Both refs are cleared before the rollover below, so the pressed button is not rolled
        // over twice.
        pressed_ = menu_ = {};
        // The button the pointer is on now, untouched by the press, is rolled over.
        if (const std::shared_ptr<Clip> over = over_.button.lock(); over && over->phase == ButtonPhase::Idle)
            ChangeButton(over_, kIdleToOverUp, ButtonPhase::OverUp, 1);
    }
    ClipInput(kEventMouseUp, at);
    return FinishInput();
}

void ButtonInput::KeyButtons(const std::shared_ptr<Clip>& clip, const std::shared_ptr<Clip>& owner, int key,
                             std::int64_t& work) {
    // Buttons are searched in ascending depth, and every one whose key matches queues its actions,
    // not just the first. The work counter bounds the walk, recursion into sprites included.
    for (const auto& [depth, o] : clip->displayList) {
        if (--work < 0) return;
        if (!o.clip) continue;
        if (!o.clip->button) {
            KeyButtons(o.clip, o.clip, key, work);
            continue;
        }
        for (const ButtonAction& action : o.clip->button->actions) {
            if (action.key == key) {
                stage_.QueueActions(owner, action.code);
                changed_ = true;
            }
        }
    }
}

bool ButtonInput::PointerLeft() {
    stage_.NewStep();
    pointer_.reset();
    onButton_ = false;
    // Held down, the press goes on outside; else the button rolls out.
    if (!leftDown_) {
        ChangeButton(over_, kOverUpToIdle, ButtonPhase::Idle, 0);
        over_ = {};
    }
    return FinishInput();
}

bool ButtonInput::KeyDown(int key) {
    // Only codes 1 to 127 can match a button key. Other codes return false without opening a step.
    if (key <= 0 || key > 127) return false;
    stage_.NewStep();
    std::int64_t work = stage_.Movie().Limits().maxPointerWork;
    KeyButtons(stage_.RootClip(), stage_.RootClip(), key, work);
    ClipInput(kEventKeyDown, std::nullopt);
    return FinishInput();
}

}  // namespace tolvanix::platform::swf
