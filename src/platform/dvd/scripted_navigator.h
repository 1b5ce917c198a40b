// The scripted twin of the DVD engine, for the player's tests: the DVD
// control's interfaces over scripted discs and a manual clock. Nothing plays
// and nothing waits: every call answers at once. UI thread only.
//
//   auto dvd = platform::ScriptedNavigator::Create();
//   dvd->AddDisc("/m/film/VIDEO_TS/", {.titles = {{.seconds = 14}, {.seconds = 16}}});
//   platform::ScopedVidControlFactory twin(dvd->Factory());
//   ... the player opens /m/film/VIDEO_TS/VIDEO_TS.IFO ...
//   dvd->AdvanceMs(200);  // every running control plays on by 200 ms
//
// A disc is known by its folder (the one the player gives SetDvdDirectory,
// with its trailing "/"). While one of its menus shows, CurrentTitle reads
// the disc's titleInMenu (0 unless a test sets another value outside the
// titles); a title plays from its start at the normal rate and, at its end,
// does what atTitleEnd says.
#pragma once

#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/dvd/vid_control.h"

namespace tolvanix::platform {

// One knob per way a title can behave.
struct ScriptedTitle {
    std::int32_t seconds = 14;          // its length, as TotalTitleTime gives it
    QColor colour = QColor(0, 0, 255);  // every frame of it, on the window and in Capture
    bool refusePlay = false;            // PlayTitle of it fails
    bool unreachable = false;           // PlayTitle of it answers Ok, but the disc stays where it was
};

enum class TitleEnd {
    Menu,       // the disc's title menu comes back (as a disc's own post command does)
    NextTitle,  // the next title starts; after the last one the menu comes back
    Hold,       // it stays at its end, running
};

// One knob per way a disc can behave or misbehave.
struct ScriptedDisc {
    std::vector<ScriptedTitle> titles;  // title n at [n - 1]
    bool startsInMenu = false;          // Run after the folder is set shows the title menu, not title 1
    // Titles the title menu's buttons start, top to bottom: the window shows
    // them as equal bands, and a left click in band k plays menuButtons[k - 1].
    std::vector<std::int32_t> menuButtons;
    std::vector<std::int32_t> missingMenus;  // ShowMenu of these ids fails (the disc has no such menu)
    bool menuKeepsTitle = false;             // ShowMenu of the title or root menu answers Ok, the title stays
    std::int32_t titleInMenu = 0;            // CurrentTitle while a menu shows
    TitleEnd atTitleEnd = TitleEnd::Menu;
    double baseRate = 1.0;  // what Rate reads at the normal speed
    QColor menuColour = QColor(0, 128, 0);
    QSize pictureSize = QSize(720, 576);  // AvailableSourceRect
    // Any other value than 0..2 says the DVD graph was not built.
    std::int32_t stateAfterBuild = kVidStateStopped;
    bool titleCountFails = false;    // TitlesAvailable fails
    bool currentTitleFails = false;  // CurrentTitle fails
    bool titleTimeFails = false;     // TotalTitleTime fails
    QString titleTimeText;           // when set, what TotalTitleTime reads instead of the length
    bool positionFails = false;      // CurrentPosition fails
    bool rateReadFails = false;      // Rate fails
    bool refuseRate = false;         // SetRate fails
    bool runFails = false;           // Run fails (the disc stays where it was)
    bool pauseFails = false;
    bool playAtTimeFails = false;
};

// Failures of the engine itself, before any disc is known.
struct ScriptedEngineFaults {
    bool cannotMakeControl = false;  // the factory answers nullptr
    bool viewFails = false;          // View, SetColorKey and SetDisplaySize fail
    bool buildFails = false;
    bool noInput = false;     // InputActive fails after Build
    bool noRenderer = false;  // VideoRendererActive fails
};

class ScriptedNavigator;

// A control made by the navigator, as a test reads it back and drives it.
class ScriptedVidControl : public IMSVidCtl {
  public:
    // What the control was asked, one line per call that changes something
    // ("Build", "Run", "PlayTitle 2", "PlayAtTime 00:00:05:00", "ShowMenu 2",
    // "SetRate 2", "Pause", "Stop", "Decompose", ...), failed calls too.
    virtual const QStringList& Calls() const = 0;
    virtual void ClearCalls() = 0;
    virtual QString ViewName() const = 0;       // what View was given
    virtual QString Folder() const = 0;         // what SetDvdDirectory was given
    virtual std::int32_t RunState() const = 0;  // kVidState*
    // The title that plays; 0 while a menu shows or nothing plays.
    virtual std::int32_t TitleNow() const = 0;
    // The menu that shows (DvdMenuId), 0 for none.
    virtual std::int32_t MenuNow() const = 0;
    virtual double SecondsNow() const = 0;  // into the current title
    virtual double RateNow() const = 0;
    // A click on button k (1-based) of the menu that shows: what a click on
    // its band of the window does. False when no menu shows or it has no
    // such button.
    virtual bool PressMenuButton(int k) = 0;
    // The events as the window reports them (x and y in twips).
    virtual const VidControlEvents& Events() const = 0;
};

class ScriptedNavigator : public std::enable_shared_from_this<ScriptedNavigator> {
  public:
    static std::shared_ptr<ScriptedNavigator> Create();

    // The disc in folder (with its trailing "/").
    void AddDisc(const QString& folder, ScriptedDisc disc);
    ScriptedDisc* FindDisc(const QString& folder);

    ScriptedEngineFaults faults;

    // The manual clock: every running control plays on by ms times its rate.
    void AdvanceMs(int ms);

    // For SetVidControlFactory / ScopedVidControlFactory.
    VidControlFactory Factory();

    // Controls made so far that are still alive, oldest first; the newest.
    std::vector<ScriptedVidControl*> LiveControls() const;
    ScriptedVidControl* Newest() const;
    int ControlsMade() const { return made_; }

  private:
    friend class ScriptedControlImpl;
    ScriptedNavigator() = default;
    VidControlPtr MakeControl(QWidget* host);
    void Forget(ScriptedVidControl* control);

    std::map<QString, ScriptedDisc> discs_;
    std::vector<ScriptedVidControl*> live_;
    int made_ = 0;
};

}  // namespace tolvanix::platform
