// Readiness of the engines and the registration of component files.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/component_readiness.h"
#include "core/graph_build.h"
#include "core/startup.h"
#include "core/utilities.h"
#include "platform/dvd/scripted_navigator.h"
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
    // No Flash engine in this build yet: those opens fail with their close
    // reason.
    EXPECT_FALSE(CheckFlashControl());
    EXPECT_EQ(GetListRowsByLangDll(), 6);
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
