// Scripts: the older action bytecode (ActionScript 1 and 2) that frames,
// buttons, clip events and init actions carry, run on a stack machine.
//
// What animated movies use is run: constants, registers, variables on
// timelines (with paths such as "_root.a", "/clip:var" and "../:b"),
// arithmetic, comparisons, logic and strings, the timeline actions on any
// named sprite instance (tellTarget, paths in GotoFrame2), sprite
// properties, CallFrame, duplicating and removing sprites, functions, and
// sprite instances as objects with their properties and their play, stop,
// gotoAndPlay, gotoAndStop, nextFrame, prevFrame, getBytesLoaded and
// getBytesTotal. There is no other object library: making an object or an
// array gives undefined. Nothing reaches the network or another program:
// GetURL, GetURL2 (and the loading and commands made of it) do nothing.
//
// A movie is fully loaded when it plays: every frame counts as loaded, so
// WaitForFrame never skips and a preloader moves on at once.
//
// Work is bounded by the movie's SwfLimits: actions a block and a frame,
// the stack's depth, nested calls, and the bytes of all strings.
#pragma once

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/flash/swf_limits.h"
#include "platform/flash/swf_script.h"

namespace tolvanix::platform::swf {

struct Clip;

// Sprite properties by the index GetProperty and SetProperty use.
enum ClipProperty : int {
    kPropX = 0,
    kPropY,
    kPropXScale,
    kPropYScale,
    kPropCurrentFrame,
    kPropTotalFrames,
    kPropAlpha,
    kPropVisible,
    kPropWidth,
    kPropHeight,
    kPropRotation,
    kPropTarget,
    kPropFramesLoaded,
    kPropName,
    kPropDropTarget,
    kPropUrl,
    kPropHighQuality,
    kPropFocusRect,
    kPropSoundBufTime,
    kPropQuality,
    kPropXMouse,
    kPropYMouse,
    kPropCount
};

// What scripts may see of the movie that runs them and do to it. A clip is
// a timeline instance (the main timeline, a placed sprite) or a button's
// objects; scripts know one only through the host.
class ScriptHost {
  public:
    virtual ~ScriptHost() = default;
    virtual int Version() const = 0;
    virtual const SwfLimits& Limits() const = 0;
    virtual const std::shared_ptr<ScriptBudget>& Budget() = 0;
    virtual std::shared_ptr<Clip> Root() = 0;
    virtual std::shared_ptr<Clip> Parent(const Clip& clip) = 0;
    // The sprite instance of that name on the clip's display list.
    virtual std::shared_ptr<Clip> Child(const Clip& clip, const QByteArray& name) = 0;
    // The objects on the clip's display list: a look through them costs.
    virtual std::size_t ObjectCount(const Clip& clip) = 0;
    virtual QByteArray Name(const Clip& clip) = 0;
    // Its variables: null while it has none; VariablesOf makes them.
    virtual ScriptVariables* Variables(const Clip& clip) = 0;
    virtual ScriptVariables& VariablesOf(Clip& clip) = 0;
    // Its timeline: the frames (0 for a button's objects), the frame shown
    // (from 0), and the frame a label names (-1: none).
    virtual int FrameCount(const Clip& clip) = 0;
    virtual int CurrentFrame(const Clip& clip) = 0;
    virtual int FindLabel(const Clip& clip, QByteArrayView label) = 0;
    virtual void SetPlaying(const std::shared_ptr<Clip>& clip, bool playing) = 0;
    // Frames count from 0; one out of range is ignored.
    virtual void Goto(const std::shared_ptr<Clip>& clip, int frame) = 0;
    virtual ScriptValue Property(const std::shared_ptr<Clip>& clip, int property) = 0;
    virtual void SetProperty(const std::shared_ptr<Clip>& clip, int property, const ScriptValue& value) = 0;
    // A copy of the sprite instance beside it, under the name at the depth.
    virtual void Duplicate(const std::shared_ptr<Clip>& clip, const QByteArray& name, int depth) = 0;
    // Removes an instance that Duplicate made (others stay).
    virtual void Remove(const std::shared_ptr<Clip>& clip) = 0;
    virtual void StopSounds() = 0;
    // The action blocks of the clip's frame.
    virtual std::vector<QByteArrayView> FrameActions(const Clip& clip, int frame) = 0;
    virtual double BytesTotal() = 0;
    virtual double Milliseconds() = 0;
    // Uniform in [0, 1).
    virtual double Random() = 0;
};

// The actions one block, clip event or frame still may run.
struct ScriptWork {
    int actions = 0;
};

// Runs one block of actions on the clip's timeline ("this" is the clip).
void RunActions(QByteArrayView code, ScriptHost& host, const std::shared_ptr<Clip>& clip, ScriptWork& work);

// The variable the path names from the clip (as a text field bound to it
// names it), undefined when there is none; and its setting.
ScriptValue ReadVariable(ScriptHost& host, const std::shared_ptr<Clip>& clip, const QByteArray& path);
void WriteVariable(ScriptHost& host, const std::shared_ptr<Clip>& clip, const QByteArray& path,
                   const ScriptValue& value);
}  // namespace tolvanix::platform::swf
