// The main window loaded afresh for each test of the menus and keys, with
// a clean settings store and the shared state at rest.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/disc_recognition.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/settings_store.h"
#include "core/startup.h"
#include "core/utilities.h"
#include "dialogs/regist_form.h"
#include "mainwindow/main_form.h"
#include "platform/registry/registry_store.h"
#include "support/forms.h"

namespace tolvanix::test {

class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::UnloadForms();
        platform::RegistryStore::Default().DeleteKey(platform::RegHive::CurrentUser, "Software\\Tolvanix");
        gAppDir = AddBackslash(QCoreApplication::applicationDirPath());
        kForm->Show();
        gStartupDone = 1;
    }
    void TearDown() override {
        test::UnloadForms();
        gStartupDone = 0;
        gDialogWnd = 0;
        gCommonDialogWnd = 0;
        gDiscRoot.clear();
        gDiscFilePattern.clear();
        gDiscFileEntries.clear();
        gDiscMenuEntries.clear();
    }

    // Something open: kind, mode and play state.
    static void Opened(std::int16_t kind, std::int16_t mode, std::int16_t state = PlayPlaying,
                       const QString& path = QStringLiteral("/media/x/clip.avi")) {
        gMediaKind = kind;
        gOpenMode = mode;
        gPlayState = state;
        gMediaPath = path;
    }
};

}  // namespace tolvanix::test
