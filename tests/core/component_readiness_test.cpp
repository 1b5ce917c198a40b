// Readiness of the engines and the registration of component files.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/component_readiness.h"
#include "core/graph_build.h"
#include "core/startup.h"
#include "core/utilities.h"
#include "mainwindow/main_form.h"
#include "platform/dvd/scripted_navigator.h"
#include "platform/flash/scripted_flash.h"
#include "platform/registry/registry_store.h"
#include "platform/shell/component_registration.h"

namespace tolvanix {
namespace {

using platform::RegHive;
using platform::RegistryStore;

TEST(ComponentReadiness, EnginesOfThisBuild) {
    // GStreamer with its core elements is installed here; our own still
    // capture and filter removal are part of the build.
    EXPECT_TRUE(CheckDirectShow());
    EXPECT_TRUE(CheckCapStill());
    EXPECT_TRUE(CheckFSFWrap());
    // The Flash check asks the engine of this build.
    EXPECT_EQ(CheckFlashControl(), platform::FlashEngineReady());
    EXPECT_EQ(GetListRowsByLangDll(), 6);
}

TEST(ComponentReadiness, TheFlashCheckNeedsAControlThatCanBeMade) {
    struct Case {
        const char* row;
        bool engineMissing;
        bool ready;
    };
    for (const Case& c : {Case{"an engine that makes controls", false, true},
                          Case{"an engine that makes none", true, false}}) {
        SCOPED_TRACE(c.row);
        auto movies = platform::ScriptedMovies::Create();
        movies->SetEngineMissing(c.engineMissing);
        platform::ScopedFlashControlFactory twin(movies->Factory());
        ASSERT_TRUE(platform::FlashEngineReady()) << "the engine says it is there";
        EXPECT_EQ(CheckFlashControl(), c.ready);
        // The test control is dropped at once.
        EXPECT_EQ(movies->ControlsMade(), c.ready ? 1 : 0);
        EXPECT_TRUE(movies->LiveControls().empty());
    }
    kForm.Unload();
}

TEST(ComponentReadiness, TheFlashCheckLoadsNoForm) {
    // Start-up checks the engine before the main window loads; loading it
    // there would run its hand-over before the command line is known.
    kForm.Unload();
    ASSERT_FALSE(kForm.IsLoaded());
    EXPECT_EQ(CheckFlashControl(), platform::FlashEngineReady());
    EXPECT_FALSE(kForm.IsLoaded());
}

TEST(ComponentReadiness, TheDvdCheckFindsTheDvdEngine) {
    // The engine as this machine has it, a machine without it, and the
    // scripted navigator standing in for it.
    EXPECT_EQ(CheckMSVidControl(), platform::DvdEngineReady());
    {
        platform::ScopedDvdEngineMissing missing;
        EXPECT_FALSE(CheckMSVidControl());
    }
    const auto navigator = platform::ScriptedNavigator::Create();
    platform::ScopedVidControlFactory scripted(navigator->Factory());
    EXPECT_TRUE(CheckMSVidControl());
    platform::ScopedDvdEngineMissing missing;
    EXPECT_FALSE(CheckMSVidControl());
}

TEST(ComponentReadiness, RegistersPresentFilesOfComponentsThatAreNotReady) {
    RegistryStore::Default().DeleteKey(RegHive::LocalMachine, platform::kComponentsKey);
    QTemporaryDir dir;
    for (const char* name : {kDataFormatFile, kMediaFrameworkFile}) {
        QFile f(dir.path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString saved = gAppDir;
    gAppDir = dir.path() + "/";
    RegistCoreComponents();
    gAppDir = saved;
    // The data-formatting file is always registered when present, by its
    // absolute path.
    EXPECT_EQ(platform::RegisteredComponentPath(kDataFormatFile), dir.path() + "/" + kDataFormatFile);
    // The media framework is ready, so its file is left alone.
    EXPECT_TRUE(platform::RegisteredComponentPath(kMediaFrameworkFile).isEmpty());
    // Nothing of the component folder exists here: nothing else registered.
    for (const char* name : {kCapStillFile, kFSFWrapFile, kFlashFile, kMSVidFile}) {
        EXPECT_TRUE(platform::RegisteredComponentPath(name).isEmpty()) << name;
    }
    if (ExistingFile(GetSystemDir() + kComponentFolder + kFlashFile).isEmpty()) {
        EXPECT_FALSE(RegistFlashOcx());
    }
    if (ExistingFile(GetSystemDir() + kComponentFolder + kMSVidFile).isEmpty()) {
        EXPECT_FALSE(RegistMSVidCtl());
    }
}

}  // namespace
}  // namespace tolvanix
