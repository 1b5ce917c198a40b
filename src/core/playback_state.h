// The program-wide playback state: what is open, how it plays, the user's
// play modes and the window state both windows share. Plain variables on the
// one UI thread; no locks. Names and widths are the ones every subsystem
// speaks: 16-bit flags 0/1, Booleans with True = -1.
#pragma once

#include <QString>

#include <cstdint>

#include "platform/win/window_handle.h"

namespace tolvanix {

using platform::Hwnd;

inline constexpr std::int16_t kTrue = -1;
inline constexpr std::int16_t kFalse = 0;

enum MediaKind : std::int16_t { MediaNone = 0, MediaFile = 1, MediaFlash = 2, MediaDisc = 3, MediaDvd = 4 };
enum OpenMode : std::int16_t { OpenNone = 0, OpenSeekable = 1, OpenStandalone = 2 };
enum PlayState : std::int16_t { PlayStopped = 0, PlayPlaying = 1, PlayPaused = 2, PlayEnded = 3 };
enum ViewMode : std::int16_t { ViewNormal = 1, ViewSegments = 4 };
enum ListMode : std::int16_t { ListModeSingle = 0, ListModeList = 1 };
enum CloseReason : std::int16_t {
    CloseIdle = 0,
    CloseNoDirectShow = 1,
    CloseNoFlash = 2,
    CloseNoDvd = 3,
    CloseDiscEjected = 4,
    CloseDeviceRemoved = 5,
};
enum OpenDialogKind : std::int16_t { DialogOpen = 0, DialogImport = 1, DialogInsert = 2, DialogAppend = 3 };

// --- PlaybackState: the open media ----------------------------------------
// At rest (after ResetPlayState(CloseIdle)): kind 0, texts empty, numbers 0,
// view 1, speed 1.0. Written by the open road and the engines, the transport,
// the ticks, the position bars and ResetPlayState.
extern std::int16_t gMediaKind;     // MediaKind
extern QString gMediaPath;          // full path; for a DVD its VIDEO_TS.IFO; kept after a failed open
extern QString gMediaName;          // what the status texts show after their words
extern std::int16_t gOpenMode;      // OpenMode
extern std::int16_t gPlayState;     // PlayState
extern std::int32_t gDuration;      // media units: ms (file, disc), frames (Flash), s (DVD)
extern std::int32_t gPosition;      // media units, last known position
extern std::int16_t gViewMode;      // ViewMode
extern std::int16_t gGrabberReady;  // 1: the graph holds a fully connected frame grabber
extern std::int32_t gBaseRate;      // the engine's own rate, rounded; 0 = speed cannot change
extern float gSpeed;                // factor; the engine's rate is EngineRate()
// Frames per second of the open Flash movie, as it declares them; 12 at
// rest. Written by OpenFlashFile and ResetPlayState; read through
// FlashFramesPerSecond().
extern double gFlashFrameRate;

// --- VideoAttachState: how the picture is hosted; cleared together --------
extern std::int16_t gVideoShown;  // 1 while the video window is up for our pictures
extern std::int16_t gFullScreen;
extern Hwnd gVideoWnd;  // the graph's "ActiveMovie Window"; 0 when none
extern Hwnd gFlashWnd;
extern Hwnd gDvdWnd;

// --- PlayModes: survive opens and stops; cleared only by ResetPlayState(CloseIdle)
extern std::int16_t gLoopPlay;
extern std::int16_t gPartPlay;
extern std::int16_t gPartEditable;
extern std::int32_t gPartStart;  // bar units, 0 <= gPartStart <= gPartEnd <= gBarWidth
extern std::int32_t gPartEnd;    // bar units, gBarWidth at rest
extern std::int16_t gListPlay;   // ListMode

// --- SuspendedModes: parked while a modal dialog is up --------------------
extern std::int16_t gSavedLoopPlay;
extern std::int16_t gSavedListPlay;
extern std::int16_t gSavedCdPlayAll;

// Disc play-all flag; belongs to the disc state but is parked with the above.
extern std::int16_t gCdPlayAll;

// Play state saved while a position thumb is dragged.
extern std::int16_t gDragSavedState;

// --- ShellUiState: window state of the shell --------------------------------
// Start values come from the main window's InitPlayerDefaults.
extern std::int32_t gBarWidth;         // 3000: the scale of bar units
extern std::int32_t gVideoBarWidth;    // 3000; the video window's layout and the idle look change it
extern std::int16_t gVideoCloseStops;  // 1: the user closing the video window closes the media
extern std::int16_t gListPanelShown;
extern std::int16_t gListRows;        // 6 or 5 visible play-list rows
extern Hwnd gDialogWnd;               // the modal dialog now up; keys stand still while set
extern Hwnd gCommonDialogWnd;         // the open or save dialog now up
extern std::int16_t gBarDragging;     // Boolean
extern std::int16_t gListTracking;    // Boolean
extern std::int16_t gInfoScrollStep;  // twips per marquee step, 15
extern std::int16_t gOpenDialogKind;  // OpenDialogKind
extern std::int16_t gStartupDone;     // 1 once start-up has finished
extern std::int16_t gSettingsPage;    // 1
extern QString gLastOpenDir;          // folder with trailing "/" where the open dialogs start

// --- conversions and state routines -----------------------------------------

// Flash positions are frames. A movie counts its own rate wherever one is
// shown or stepped as time; this is the rate of a movie that gives none.
inline constexpr int kFlashFramesPerSecond = 12;
// The open movie's frames per second: gFlashFrameRate, or
// kFlashFramesPerSecond when that is no usable rate.
double FlashFramesPerSecond();

// The rate set on the engine: gSpeed x gBaseRate.
double EngineRate();

// "m:ss" of a position in media units of gMediaKind; "0:00" for p <= 0 or
// nothing open. Minutes are unbounded (an hour is 60:00).
QString FormatPlayTime(std::int32_t position);
// The time left, "m:ss", in the whole seconds the two times show: the
// duration's seconds less the position's; "0:00" when none are left.
QString FormatRemainingTime(std::int32_t position, std::int32_t duration);
// Refusal: a text whose value does not fit 32 bits gives kParseTimeRefused.
inline constexpr std::int32_t kParseTimeRefused = INT32_MIN;
// "m:ss" or whole minutes back to media units; 0 when nothing is open.
std::int32_t ParsePlayTime(const QString& text);
// "hh:mm:ss:00" of whole seconds; "00:00:00:00" for s <= 0.
QString FormatTimeCode(std::int32_t seconds);
// Decimal text of the whole seconds of "hh:mm:ss:ff".
QString ParseTimeCode(const QString& text);
// Media units <-> bar units by proportion, truncating, clamped to 0 and the
// full length; 0 while gDuration is 0.
std::int32_t PositionToBar(std::int32_t position);
std::int32_t BarToPosition(std::int32_t x);
// Returns the state to rest. CloseIdle also forgets the media and the play
// modes; every other CloseReason keeps them.
void ResetPlayState(std::int16_t code);
// Park and restore the loop, list and disc play-all flags around a modal
// dialog. Not nestable.
void SuspendPlayModes();
void ResumePlayModes();
// Bodies live with the main window's face: they set both windows' button 1.
void ShowPauseButton();
void ShowPlayButton();

}  // namespace tolvanix
