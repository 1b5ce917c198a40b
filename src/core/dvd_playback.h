// Playing DVDs through the DVD control of the host form mForm: the open of
// a DVD folder, its titles in the disc submenu, title play and menu play,
// the disc's own menus, seeks, speeds, the play tick's DVD branch and the
// release.
//
// An open DVD plays in one of two modes. Title play: a title is current,
// gOpenMode OpenSeekable, gMediaName "Title-" + its number, gDuration its
// length less 10 s (a title ends 10 s early; one of 10 s or less gets 0 and
// shows the title menu instead). Menu play: a menu shows or no title is
// current, gOpenMode OpenStandalone, gMediaName "DVDFile", no position
// control. Positions and durations are whole seconds.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

#include "platform/dvd/vid_control.h"
#include "platform/media/filgraph.h"

namespace tolvanix {

// --- DvdObjects: empty when no DVD is open ---------------------------------
// Written by the open and emptied by ReleaseDvd; gDvdRenderer is set by the
// picture capture.
// Held on the heap, as the main graph is: no static destructor stops them.
extern std::shared_ptr<platform::IMSVidWebDVD>& gWebDvd;
extern std::shared_ptr<platform::IMSVidVideoRenderer2>& gDvdRenderer;
// A graph of the disc's VIDEO_TS.VOB, made with each open and never run.
extern platform::FilgraphPtr& gDvdVobGraph;

// Name prefix of the title items and of gMediaName in title play, and the
// name in menu play.
inline const QString kDvdTitlePrefix = QStringLiteral("Title-");
inline const QString kDvdMenuName = QStringLiteral("DVDFile");

// The open of an ".IFO" path of a DVD folder; gMediaKind is MediaDvd already.
void OpenDvdFolder(const QString& path);
// The failure ending of the open: "无法播放 " + the file's name.
void DvdOpenFailed(const QString& path);
// gDvdVobGraph for the file; rendered once the open is over, never run.
void RenderDvdVob(const QString& path);
// The title items "Title-1" .. "Title-n" of the disc submenu.
void FillDvdTitleMenu();
void ReadDvdBaseRate();

// Readers: 0 on any failure; GetDvdControlState -1.
std::int16_t GetDvdControlState();
std::int16_t GetDvdTitleCount();
// The current title; 0 while a menu shows or no title is current.
std::int16_t GetDvdCurrentTitle();
// The current title's length less 10 s, at least 0.
std::int32_t GetDvdTitleLength();
std::int32_t GetDvdPosition();

// Plays title n (clamped to the disc's titles) from the start of the play
// range; a title that cannot be reached shows the title menu.
void PlayDvdTitle(std::int32_t title);
// Only in title play; errors ignored.
void RunDvd();
void PauseDvd();
// Moves within the title (whole seconds) and leaves it paused.
void SeekDvd(std::int32_t seconds);
// Sets the rate to factor x gBaseRate, resuming a paused DVD first when
// resume is 1; True when it was set.
bool SetDvdSpeed(float factor, std::int16_t resume);
// Menu ids 2 and 3 (title, root) show the menu and enter menu play; 4 to 7
// (subpicture, audio, angle, chapter) only ask the control; others nothing.
void ShowDvdMenu(std::int16_t menuId);
void ShowDvdTitleMenu(std::int16_t menuId);
void ShowDvdOtherMenu(std::int16_t menuId);
void UpdateDvdTimeLabel();
// The play tick while a DVD is open.
void DvdPlayTick();
// Stops the DVD and releases the control's objects; the host stays loaded.
void ReleaseDvd();
// Unloads the DVD host form; errors ignored. gDvdWnd is the caller's.
void UnloadDvdHost();
// Fits the host to PicVideo.
void ResizeDvdWindow();
void RefreshDvdControl();

}  // namespace tolvanix
