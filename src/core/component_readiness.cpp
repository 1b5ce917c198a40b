#include "core/component_readiness.h"

#include <exception>

#include "core/graph_build.h"
#include "core/startup.h"
#include "core/step_guard.h"
#include "core/utilities.h"
#include "mainwindow/main_form.h"
#include "platform/dvd/vid_control.h"
#include "platform/flash/shockwave_flash.h"
#include "platform/shell/component_registration.h"

namespace tolvanix {

namespace {

// The player's texts, captions and menus are built in and always Simplified
// Chinese; there are no other user-interface resources to choose from.
constexpr bool kUiResourcesSimplifiedChinese = true;

// The component folder's file, or "" when there is no system folder or no
// such file.
QString ComponentFile(const char* name) {
    const QString system = GetSystemDir();
    if (system.isEmpty()) return {};
    return ExistingFile(system + kComponentFolder + name);
}

bool RegisterFromComponentFolder(const char* name) {
    const QString file = ComponentFile(name);
    return !file.isEmpty() && platform::RegisterComponentFile(file);
}

}  // namespace

void RegistCoreComponents() {
    Guarded([] {
        const QString file = ExistingFile(gAppDir + kDataFormatFile);
        if (!file.isEmpty()) platform::RegisterComponentFile(file);
    });
    Guarded([] {
        if (CheckDirectShow()) return;
        const QString file = ExistingFile(gAppDir + kMediaFrameworkFile);
        if (!file.isEmpty()) platform::RegisterComponentFile(file);
    });
    // Always by the absolute path in the component folder: a bare relative
    // name would depend on the current folder.
    Guarded([] {
        if (!CheckCapStill()) RegisterFromComponentFolder(kCapStillFile);
    });
    Guarded([] {
        if (!CheckFSFWrap()) RegisterFromComponentFolder(kFSFWrapFile);
    });
    Guarded([] {
        if (!CheckFlashControl() && !ComponentFile(kFlashFile).isEmpty()) RegistFlashOcx();
    });
    Guarded([] {
        if (!CheckMSVidControl() && !ComponentFile(kMSVidFile).isEmpty()) RegistMSVidCtl();
    });
}

// The engine is there and a control of it can be made: a test control is
// made and dropped at once, so an engine that reports itself ready but
// makes no control (a broken installation) fails too. It is made without a
// host: the check runs in the start-up's registrations, before the main
// window's load, which must not run before it has seen the command line
// (it hands the file over to a running player).
bool CheckFlashControl() {
    return GuardedOr<bool>(false, [&]() -> bool {
        if (!platform::FlashEngineReady()) return false;
        return platform::CreateShockwaveFlash(nullptr) != nullptr;
    });
}

// The DVD engine is there and works (GStreamer's DVD elements and the
// disc libraries); without it every DVD ends with CloseNoDvd.
bool CheckMSVidControl() {
    return platform::DvdEngineReady();
}

bool RegistFlashOcx() {
    return RegisterFromComponentFolder(kFlashFile);
}

// The file is looked for under one name: Linux file names are case-sensitive.
bool RegistMSVidCtl() {
    return RegisterFromComponentFolder(kMSVidFile);
}

std::int16_t GetListRowsByLangDll() {
    return kUiResourcesSimplifiedChinese ? 6 : 5;
}

}  // namespace tolvanix
