// Buttons: the objects of each state, hit testing, and what the pointer
// and the keys do to them.
//
// The button the pointer is on is the topmost one, in drawing order,
// whose hit-state shapes hold the point; shapes that are not buttons do not
// hide a button under them, and a mask hides what it does not cover. The
// work of one look is bounded by SwfLimits::maxPointerWork.
#include <QPainterPathStroker>

#include <algorithm>

#include "platform/flash/swf_stage.h"

namespace tolvanix::platform::swf {

namespace {

// The state a button in the phase shows.
std::uint8_t StateOf(const Clip& clip) {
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

// Whether the fills or the lines (at their width, a hairline as one pixel)
// of the outline hold the point, in the outline's twips.
bool OutlineHolds(const ShapeOutline& outline, QPointF local) {
    if (!outline.bounds.adjusted(-kTwipsPerPixel, -kTwipsPerPixel, kTwipsPerPixel, kTwipsPerPixel)
             .contains(local))
        return false;
    for (const StyleGroup& g : outline.groups) {
        for (const QPainterPath& path : g.fillPaths) {
            if (path.contains(local)) return true;
        }
    }
    for (const StyleGroup& g : outline.groups) {
        for (std::size_t i = 0; i < g.linePaths.size() && i < g.lines.size(); ++i) {
            if (g.linePaths[i].isEmpty()) continue;
            QPainterPathStroker stroker;
            stroker.setWidth(std::max<double>(g.lines[i].width, kTwipsPerPixel));
            stroker.setCapStyle(g.lines[i].cap);
            stroker.setJoinStyle(g.lines[i].join);
            if (stroker.createStroke(g.linePaths[i]).contains(local)) return true;
        }
    }
    return false;
}

}  // namespace

void Stage::ShowButtonState(Clip& clip) {
    const std::uint8_t state = StateOf(clip);
    std::map<std::uint16_t, PlacedObject> old;
    old.swap(clip.displayList);
    for (const ButtonRecord& record : clip.button->records) {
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

bool Stage::CoversCharacter(const std::shared_ptr<const Character>& character, const Clip* clip, int ratio,
                            const QTransform& t, QPointF at, std::int64_t& work, int nesting) {
    if (character == nullptr || --work < 0) return false;
    switch (character->Kind()) {
        case CharacterKind::Shape:
        case CharacterKind::Morph: {
            bool invertible = false;
            const QPointF local = t.inverted(&invertible).map(at);
            if (!invertible) return false;
            const ShapeOutline& outline =
                character->Kind() == CharacterKind::Shape
                    ? static_cast<const ShapeCharacter&>(*character).outline
                    : morphs_.Get(std::static_pointer_cast<const MorphShapeCharacter>(character),
                                  std::max(ratio, 0));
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
            if (clip == nullptr && character->Kind() == CharacterKind::Sprite)
                return CoversFirstFrame(static_cast<const SpriteCharacter&>(*character), t, at, work,
                                        nesting);
            if (clip == nullptr || nesting > movie_->Limits().maxNesting) return false;
            for (const auto& [depth, o] : clip->displayList) {
                if (o.clipDepth == 0 && Covers(o, t, at, work, nesting + 1)) return true;
            }
            return false;
        default:
            return false;
    }
}

bool Stage::Covers(const PlacedObject& o, const QTransform& t, QPointF at, std::int64_t& work, int nesting) {
    return CoversCharacter(o.character, o.clip.get(), o.ratio, o.matrix * t, at, work, nesting);
}

bool Stage::HitArea(const Clip& button, const QTransform& t, QPointF at, std::int64_t& work) {
    for (const ButtonRecord& record : button.button->records) {
        if (!(record.states & ButtonCharacter::kHitState)) continue;
        if (work <= 0) return false;
        const auto character = Find(record.characterId);
        // A sprite or button of the hit state counts by what it shows now
        // when it is shown in the present state too; a sprite only of the
        // hit state by what its first frame places.
        const Clip* clip = nullptr;
        if (const auto shown = button.displayList.find(record.depth);
            shown != button.displayList.end() && shown->second.character == character)
            clip = shown->second.clip.get();
        if (CoversCharacter(character, clip, -1, record.matrix * t, at, work, button.nesting)) return true;
    }
    return false;
}

bool Stage::HitList(const std::shared_ptr<Clip>& clip, const std::shared_ptr<Clip>& owner,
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
        for (auto m = list.begin(); m != list.end() && m->first < it->first; ++m) {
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

Stage::ButtonRef Stage::HitButton(QPointF at) {
    ButtonRef hit;
    // Beyond the stage nothing shows, and nothing is hit.
    const TwipsRect& area = movie_->Stage();
    if (at.x() < area.xMin || at.x() >= area.xMax || at.y() < area.yMin || at.y() >= area.yMax) return hit;
    std::int64_t work = movie_->Limits().maxPointerWork;
    HitList(root_, root_, QTransform(), at, work, &hit);
    return hit;
}

void Stage::ChangeButton(const ButtonRef& ref, std::uint16_t condition, ButtonPhase phase, int sound) {
    const std::shared_ptr<Clip> clip = ref.button.lock();
    if (!clip) return;
    const std::uint8_t before = StateOf(*clip);
    clip->phase = phase;
    if (StateOf(*clip) != before) {
        ShowButtonState(*clip);
        inputChanged_ = true;
    }
    const ButtonCharacter& button = *clip->button;
    if (sound >= 0 && sound_ && button.sounds[sound].soundId != 0) {
        const ButtonSound& s = button.sounds[sound];
        const auto character = Find(s.soundId);
        if (character && character->Kind() == CharacterKind::Sound) {
            if (s.info.syncStop)
                sound_->StopSound(s.soundId);
            else
                sound_->StartSound(static_cast<const SoundCharacter&>(*character).sound, s.info);
        }
    }
    for (const ButtonAction& action : button.actions) {
        if (action.conditions & condition) {
            pending_.push_back(PendingActions{ref.owner, action.code});
            inputChanged_ = true;
        }
    }
}

void Stage::Track(QPointF at) {
    pointer_ = at;
    const ButtonRef hit = HitButton(at);
    onButton_ = !hit.button.expired();
    if (!leftDown_) {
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
        ChangeButton(menu_, kOverDownToIdle, ButtonPhase::Idle, -1);
        menu_ = {};
        const std::shared_ptr<Clip> target = hit.button.lock();
        if (target && !(hit == pressed_) && target->button->trackAsMenu && !pressed_.button.expired()) {
            menu_ = hit;
            ChangeButton(menu_, kIdleToOverDown, ButtonPhase::OverDown, -1);
        }
    }
}

void Stage::EndLostPress() {
    leftDown_ = false;
    for (ButtonRef* ref : {&pressed_, &menu_}) {
        if (const std::shared_ptr<Clip> clip = ref->button.lock()) {
            clip->phase = ButtonPhase::Idle;
            ShowButtonState(*clip);
            inputChanged_ = true;
        }
        *ref = {};
    }
    // What is under the pointer now is rolled over afresh.
    if (const std::shared_ptr<Clip> over = over_.button.lock(); over && over->phase == ButtonPhase::Idle)
        over_ = {};
}

bool Stage::FinishInput() {
    RunPendingActions();
    SyncClipSounds();
    const bool changed = inputChanged_;
    inputChanged_ = false;
    return changed;
}

bool Stage::PointerMove(QPointF at, bool leftDown) {
    NewStep();
    if (leftDown_ && !leftDown) EndLostPress();
    Track(at);
    ClipInput(kEventMouseMove, at);
    return FinishInput();
}

bool Stage::PointerDown(QPointF at) {
    NewStep();
    if (leftDown_) EndLostPress();
    Track(at);
    leftDown_ = true;
    if (!over_.button.expired()) {
        ChangeButton(over_, kOverUpToOverDown, ButtonPhase::OverDown, 2);
        pressed_ = over_;
    }
    ClipInput(kEventMouseDown, at);
    return FinishInput();
}

bool Stage::PointerUp(QPointF at) {
    NewStep();
    Track(at);
    if (leftDown_) {
        leftDown_ = false;
        if (const std::shared_ptr<Clip> pressed = pressed_.button.lock()) {
            if (pressed->phase == ButtonPhase::OverDown)
                ChangeButton(pressed_, kOverDownToOverUp, ButtonPhase::OverUp, 3);
            else if (pressed->phase == ButtonPhase::OutDown)
                ChangeButton(pressed_, kOutDownToIdle, ButtonPhase::Idle, 0);
        }
        if (const std::shared_ptr<Clip> menu = menu_.button.lock();
            menu && menu->phase == ButtonPhase::OverDown)
            ChangeButton(menu_, kOverDownToOverUp, ButtonPhase::OverUp, 3);
        pressed_ = menu_ = {};
        // The button the pointer is on now, untouched by the press, is rolled over.
        if (const std::shared_ptr<Clip> over = over_.button.lock(); over && over->phase == ButtonPhase::Idle)
            ChangeButton(over_, kIdleToOverUp, ButtonPhase::OverUp, 1);
    }
    ClipInput(kEventMouseUp, at);
    return FinishInput();
}

void Stage::KeyButtons(const std::shared_ptr<Clip>& clip, const std::shared_ptr<Clip>& owner, int key,
                       std::int64_t& work) {
    for (const auto& [depth, o] : clip->displayList) {
        if (--work < 0) return;
        if (!o.clip) continue;
        if (!o.clip->button) {
            KeyButtons(o.clip, o.clip, key, work);
            continue;
        }
        for (const ButtonAction& action : o.clip->button->actions) {
            if (action.key == key) {
                pending_.push_back(PendingActions{owner, action.code});
                inputChanged_ = true;
            }
        }
    }
}

bool Stage::PointerLeft() {
    NewStep();
    pointer_.reset();
    onButton_ = false;
    // Held down, the press goes on outside; else the button rolls out.
    if (!leftDown_) {
        ChangeButton(over_, kOverUpToIdle, ButtonPhase::Idle, 0);
        over_ = {};
    }
    return FinishInput();
}

bool Stage::KeyDown(int key) {
    if (key <= 0 || key > 127) return false;
    NewStep();
    std::int64_t work = movie_->Limits().maxPointerWork;
    KeyButtons(root_, root_, key, work);
    ClipInput(kEventKeyDown, std::nullopt);
    return FinishInput();
}

}  // namespace tolvanix::platform::swf
