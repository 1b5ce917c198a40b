// Whether the engines the player relies on are there, and the registration
// of the component files after the installed copy changed its version.
//
// A component is ready when its engine exists in this build and works at
// run time: the filter graph on GStreamer (CheckDirectShow), our own still
// capture and filter removal (CheckCapStill, CheckFSFWrap), the Flash engine
// and the DVD engine. Registering a component file only records it in the
// registry store (platform/shell); nothing is run to do it.
#pragma once

#include <QString>

#include <cstdint>

namespace tolvanix {

// Component files and where they are looked for: the first two in gAppDir,
// the others in the "Tolvanix" folder below GetSystemDir().
inline constexpr char kDataFormatFile[] = "MSSTDFMT.DLL";
inline constexpr char kMediaFrameworkFile[] = "QUARTZ.DLL";
inline constexpr char kComponentFolder[] = "Tolvanix/";
inline constexpr char kCapStillFile[] = "CapStill.dll";
inline constexpr char kFSFWrapFile[] = "FSFWrap.dll";
inline constexpr char kFlashFile[] = "flash.OCX";
inline constexpr char kMSVidFile[] = "msvidctl.dll";

// Registers every core component that is not ready and whose file is
// present; six independent steps, none reports anything.
void RegistCoreComponents();

// Readiness of the Flash engine and of the DVD engine, asked before every
// Flash movie and every DVD. False makes the open end with CloseNoFlash or
// CloseNoDvd.
bool CheckFlashControl();
bool CheckMSVidControl();

// Records the registration of the Flash and the DVD component file when it
// is present in the component folder; False when it is not.
bool RegistFlashOcx();
bool RegistMSVidCtl();

// Visible rows of the play list: 6 when the user-interface resources are
// Simplified Chinese, else 5.
std::int16_t GetListRowsByLangDll();

}  // namespace tolvanix
