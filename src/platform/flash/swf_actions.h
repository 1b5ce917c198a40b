// Frame actions (DoAction, the older action bytecode). Only what moves a
// timeline is run: Play, Stop, GotoFrame, GotoFrame2, GotoLabel, NextFrame
// and PreviousFrame, with the pushes, jumps and branches that lead to them.
// Everything else is skipped without effect; in particular nothing loads a
// movie, opens an address or runs a command.
//
// Where a skipped action leaves the value stack unknown (a variable read, a
// sum), a GotoFrame2 that would need it is skipped, and a branch that would
// need it ends the block: the engine never guesses which way a script goes.
// Actions aimed at another timeline (SetTarget, With) are skipped too.
#pragma once

#include <QByteArrayView>

namespace tolvanix::platform::swf {

// What actions may do to the timeline that runs them. Frames count from 0.
class TimelineControl {
  public:
    virtual ~TimelineControl() = default;
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual int CurrentFrame() const = 0;
    virtual int FrameCount() const = 0;
    // Goes to the frame (ignored when out of range); play is left alone.
    virtual void GotoFrame(int frame) = 0;
    // The frame of the label (ASCII case ignored), -1 when there is none.
    virtual int LabelFrame(QByteArrayView label) const = 0;
};

// Runs one action block. At most maxActions actions are run, so a block that
// jumps back on itself ends.
void RunActions(QByteArrayView code, TimelineControl& timeline, int maxActions);

}  // namespace tolvanix::platform::swf
