// Buttons under the pointer and the keys: which button the pointer is on,
// how each button's phase changes with the pointer and the left button,
// and what the changes play and run. The clip events of the pointer and
// the keys are broadcast from here too.
//
// The button the pointer is on is the topmost one, in drawing order,
// whose hit-state shapes hold the point; shapes that are not buttons do not
// hide a button under them, and a mask hides what it does not cover. The
// work of one look is bounded by SwfLimits::maxPointerWork.
//
// UI thread only, with the stage it belongs to.
#pragma once

#include <QPointF>
#include <QTransform>

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/flash/swf_stage.h"

namespace tolvanix::platform::swf {

struct SpriteCharacter;

class ButtonInput {
  public:
    explicit ButtonInput(Stage& stage) : stage_(stage) {}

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

    // Where scripts see the pointer, in stage twips: where it was last.
    QPointF ScriptPointer() const { return lastPointer_; }
    // After a frame: buttons that came or went under a pointer standing
    // still roll over and out, their actions queued on the stage; false
    // when the pointer is not on the window.
    bool Retrack();

  private:
    // A button and the timeline its actions act on.
    struct ButtonRef {
        std::weak_ptr<Clip> button;
        std::weak_ptr<Clip> owner;
        bool operator==(const ButtonRef& other) const { return Same(button, other.button); }
        static bool Same(const std::weak_ptr<Clip>& a, const std::weak_ptr<Clip>& b) {
            return !a.owner_before(b) && !b.owner_before(a);
        }
    };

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
    // The clip events of an input; the pointer in stage twips.
    void ClipInput(std::uint32_t event, std::optional<QPointF> at);
    bool FinishInput();

    Stage& stage_;
    // The pointer: the button under it, the one pressed, and a button
    // tracked as a menu item that the pointer is on while the left button
    // is held down.
    ButtonRef over_, pressed_, menu_;
    bool leftDown_ = false;
    std::optional<QPointF> pointer_;  // where it was last, while it is on the window
    QPointF lastPointer_;
    bool onButton_ = false;
    bool changed_ = false;
};

}  // namespace tolvanix::platform::swf
