// A player on the simulated filter-graph engine: the main window loaded
// from an empty registry, files that exist on disk (the open road tests
// them) and behave as their SimulatedFile says.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>
#include <optional>

#include "core/graph_build.h"
#include "core/graph_playback.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "mainwindow/main_form.h"
#include "platform/media/filgraph_factory.h"
#include "platform/media/simulated_graph.h"
#include "platform/registry/registry_store.h"
#include "support/forms.h"
#include "support/test_files.h"
#include "videowindow/video_form.h"

namespace tolvanix::test {

class SimulatedPlayer : public ::testing::Test {
  protected:
    void SetUp() override {
        test::UnloadForms();
        platform::RegistryStore::Default().DeleteKey(platform::RegHive::CurrentUser, "Software\\Tolvanix");
        media_ = platform::SimulatedMedia::Create();
        twin_.emplace(media_->Factory());
        (void)*kForm;  // the load: defaults, settings, the idle state
    }
    void TearDown() override {
        ReleaseGraph();
        gStillCapture.reset();
        test::UnloadForms();
        twin_.reset();
    }

    // A file of one byte named name, playing as file says.
    QString AddFile(const QString& name, platform::SimulatedFile file = {}) {
        const QString path = MakeFile(dir_.path(), name);
        media_->AddFile(path, std::move(file));
        return path;
    }

    // The graphs of the open road still alive, newest last.
    std::shared_ptr<platform::SimulatedGraph> MainGraph() const {
        return std::dynamic_pointer_cast<platform::SimulatedGraph>(gMediaControl);
    }

    QString Status() const { return kForm->LabPlayInfo.Caption(); }
    bool Ticking() const { return kForm->TimerUpdatePlayInfo.Enabled(); }

    QTemporaryDir dir_;
    std::shared_ptr<platform::SimulatedMedia> media_;
    std::optional<platform::ScopedFilgraphFactory> twin_;
};

}  // namespace tolvanix::test
