#include "core/playback_state.h"

namespace tolvanix {

std::int16_t gMediaKind = 0;
QString gMediaPath;
QString gMediaName;
std::int16_t gOpenMode = 0;
std::int16_t gPlayState = 0;
std::int32_t gDuration = 0;
std::int32_t gPosition = 0;
std::int16_t gViewMode = 0;
std::int16_t gGrabberReady = 0;
std::int32_t gBaseRate = 0;
float gSpeed = 0.0f;

std::int16_t gVideoShown = 0;
std::int16_t gFullScreen = 0;
Hwnd gVideoWnd = 0;
Hwnd gFlashWnd = 0;
Hwnd gDvdWnd = 0;

std::int16_t gLoopPlay = 0;
std::int16_t gPartPlay = 0;
std::int16_t gPartEditable = 0;
std::int32_t gPartStart = 0;
std::int32_t gPartEnd = 0;
std::int16_t gListPlay = 0;

std::int16_t gSavedLoopPlay = 0;
std::int16_t gSavedListPlay = 0;
std::int16_t gSavedCdPlayAll = 0;
std::int16_t gCdPlayAll = 0;
std::int16_t gDragSavedState = 0;

std::int32_t gBarWidth = 0;
std::int32_t gVideoBarWidth = 0;
std::int16_t gVideoCloseStops = 0;
std::int16_t gListPanelShown = 0;
std::int16_t gListRows = 0;
Hwnd gDialogWnd = 0;
Hwnd gCommonDialogWnd = 0;
std::int16_t gBarDragging = 0;
std::int16_t gListTracking = 0;
std::int16_t gInfoScrollStep = 0;
std::int16_t gOpenDialogKind = 0;
std::int16_t gStartupDone = 0;
std::int16_t gSettingsPage = 0;
QString gLastOpenDir;

}  // namespace tolvanix
