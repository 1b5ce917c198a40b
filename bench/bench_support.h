// What the benchmarks of the whole player in one process share: a private
// home, the application's set-up, and scripted answers to the file dialogs.
// They wait for events with the tests' WaitFor.
#pragma once

#include <sys/stat.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>

#include <functional>

#include "platform/forms/common_dialog.h"
#include "platform/forms/forms.h"
#include "support/wait_for.h"

namespace tolvanix::bench {

using test::RunEventsFor;
using test::WaitFor;

// Settings, data and the runtime folder in a temporary folder of their own,
// for as long as it lives: the player starts as a first player with default
// settings, and no player outside the benchmark takes its hand-overs. The
// sound goes to a silent sink unless TOLVANIX_AUDIO_SINK names one. Made
// before the QApplication.
class BenchHome {
  public:
    BenchHome() {
        for (const char* sub : {"config", "data", "runtime"}) QDir(dir_.path()).mkpath(sub);
        ::chmod(QFile::encodeName(dir_.path() + "/runtime").constData(), 0700);
        qputenv("XDG_CONFIG_HOME", (dir_.path() + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (dir_.path() + "/data").toUtf8());
        qputenv("XDG_RUNTIME_DIR", (dir_.path() + "/runtime").toUtf8());
        if (qEnvironmentVariableIsEmpty("TOLVANIX_AUDIO_SINK")) qputenv("TOLVANIX_AUDIO_SINK", "fakesink");
    }
    QString path() const { return dir_.path(); }

  private:
    QTemporaryDir dir_;
};

// What the player's own start sets on its application: it goes on when
// its last window closes, and the fonts for Chinese text stand in for the
// ones its forms name.
inline void SetUpApplication() {
    QApplication::setQuitOnLastWindowClosed(false);
    platform::forms::InstallFontSubstitutions();
}

// The next file dialog takes `typed` in its name box and accepts; the
// moment of the accept is told to `accepting` first.
inline void AnswerDialog(const QString& typed, std::function<void()> accepting = {}) {
    platform::forms::SetFileDialogScript([typed, accepting](QFileDialog* d) {
        if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) edit->setText(typed);
        if (accepting) accepting();
        static_cast<QDialog*>(d)->accept();
    });
}

}  // namespace tolvanix::bench
