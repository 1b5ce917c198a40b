// The scripted twin of the Flash control, for the player's tests: the same
// interface over movies described by path, whose timelines run on a manual
// clock. Nothing is read from the files and nothing waits. UI thread only.
//
//   auto movies = ScriptedMovies::Create();
//   movies->AddMovie("/m/a.swf", {.totalFrames = 40, .frameRate = 25});
//   platform::ScopedFlashControlFactory twin(movies->Factory());
//   ... the player opens /m/a.swf ...
//   movies->AdvanceMs(200);  // every running timeline plays on by 200 ms
//
// Each control's player window is a real child widget of its host, of the
// class kFlashPlayerWindowClass, painting the movie's colour over the stage
// on black as the real player window does.
#pragma once

#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/flash/shockwave_flash.h"

namespace tolvanix::platform {

// One knob per way a movie can behave or misbehave.
struct ScriptedMovie {
    std::int32_t totalFrames = 100;  // what TotalFrames reads (0 or 720000 test the player's limits)
    double frameRate = 12.0;         // what FrameRate reads
    // What ReadyState reads after the load; anything but kFlashReadyLoaded
    // is a movie still loading.
    std::int32_t readyState = kFlashReadyLoaded;
    // A Stop action in this frame halts the timeline when it gets there
    // (0: the movie loads halted); -1: none.
    std::int32_t stopAtFrame = -1;
    bool loadFails = false;         // SetMovie fails: the file cannot be shown
    bool framesReadFails = false;   // TotalFrames fails
    bool rateReadFails = false;     // FrameRate fails
    bool frameNumFails = false;     // FrameNum fails
    bool playingReadFails = false;  // Playing and IsPlaying fail
    bool commandsFail = false;      // Play, Stop and GotoFrame fail (and do nothing)
    bool playDoesNothing = false;   // Play is taken but the timeline stays halted
    QSize stage{320, 240};
    QColor colour{0, 160, 0};     // the stage's colour in every frame
    bool fileGoesOnLoad = false;  // the movie's file is removed while it loads
};

class ScriptedFlashControl;

class ScriptedMovies : public std::enable_shared_from_this<ScriptedMovies> {
  public:
    static std::shared_ptr<ScriptedMovies> Create();

    void AddMovie(const QString& path, ScriptedMovie movie);
    const ScriptedMovie* FindMovie(const QString& path) const;

    // No control can be made while set: the factory answers nullptr.
    void SetEngineMissing(bool missing) { engineMissing_ = missing; }
    // Controls made while set have a player window of another class, so a
    // search by the control's class finds none.
    void SetPlayerWindowUnnamed(bool unnamed) { playerWindowUnnamed_ = unnamed; }

    // The manual clock: every running timeline plays on by ms.
    void AdvanceMs(int ms);

    // For SetFlashControlFactory / ScopedFlashControlFactory.
    FlashControlFactory Factory();
    FlashControlPtr NewControl(QWidget* host);

    // Controls still alive, oldest first, and how many were ever made.
    std::vector<ScriptedFlashControl*> LiveControls() const;
    int ControlsMade() const { return made_; }
    // Called by a control as it goes.
    void Forget(ScriptedFlashControl* control);

  private:
    ScriptedMovies() = default;

    std::map<QString, ScriptedMovie> movies_;
    std::vector<ScriptedFlashControl*> live_;
    int made_ = 0;
    bool engineMissing_ = false;
    bool playerWindowUnnamed_ = false;
};

// What a test can read back from a control besides its interface.
class ScriptedFlashControl : public IShockwaveFlash {
  public:
    ~ScriptedFlashControl() override = default;
    // The commands the control was given, in order: "SetMovie <path>",
    // "Play", "Stop", "GotoFrame <n>". Reads are not recorded.
    virtual const QStringList& Calls() const = 0;
    // The frame the timeline shows and whether it runs, without the knobs'
    // read failures.
    virtual std::int32_t CurrentFrame() const = 0;
    virtual bool Running() const = 0;
    virtual void Advance(int ms) = 0;
};

}  // namespace tolvanix::platform
