/*
 * Shows Qt's non-native file dialog for open and save requests. Run builds the dialog from the
 * request and installs a StartWatcher; on the first Show, the watcher posts Start to the event
 * loop, which centres the dialog, calls onInit with its handle and then runs the test script.
 * While exec blocks, g_activeDialog holds the dialog's handle and is restored afterwards, so a
 * nested dialog hands back the outer one. After it closes, the chosen paths are made absolute and
 * cleaned, and the filter in force becomes a 1-based index again.
 */
#include "platform/forms/common_dialog.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include "platform/forms/control.h"
#include "platform/win/guard.h"
#include "platform/win/handle_table.h"

namespace tolvanix::platform::forms {
namespace {

// The handle ActiveFileDialog answers; 0 while no Run is inside exec.
Hwnd g_activeDialog = 0;

std::function<void(QFileDialog*)>& Script() {
    static std::function<void(QFileDialog*)> script;
    return script;
}

// Example: {"Audio", "*.mp3;*.wav"} gives "Audio (*.mp3 *.wav)"; simplified trims and collapses
// the spaces the semicolons became.
QString FilterText(const FileFilter& f) {
    QString patterns = f.patterns;
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    return f.description + QStringLiteral(" (") + patterns.simplified() + QLatin1Char(')');
}

// Centres the dialog and runs the init hook and the test script once the
// dialog is on the screen.
class StartWatcher : public QObject {
  public:
    StartWatcher(QFileDialog* dialog, const FileDialogRequest& request)
        : dialog_(dialog), request_(request) {}

    bool eventFilter(QObject* obj, QEvent* e) override {
        if (obj != dialog_ || e->type() != QEvent::Show || started_) return false;
        started_ = true;
        // The zero timer runs Start after the Show event has been handled, so the frame size used
        // for centring is the shown one; started_ keeps a later hide and show from running it
        // again.
        QTimer::singleShot(0, dialog_, [this] { Start(); });
        return false;
    }

  private:
    void Start() {
        if (dialog_.isNull()) return;
        if (request_.centre) {
            if (QScreen* s = QGuiApplication::primaryScreen()) {
                const QRect screen = s->geometry();
                const QSize size = dialog_->frameGeometry().size();
                dialog_->move((screen.width() - size.width()) / 2, (screen.height() - size.height()) / 2);
            }
        }
        const Hwnd h = HandleOf(dialog_);
        if (request_.onInit) RunGuarded(QStringLiteral("file dialog hook"), [&] { request_.onInit(h); });
        // The hook may close or delete the dialog, so the pointer is checked again. The script
        // runs from a copy, so a script that calls SetFileDialogScript does not destroy the
        // function it is running.
        if (!dialog_.isNull() && Script()) {
            const auto script = Script();
            script(dialog_);
        }
    }

    QPointer<QFileDialog> dialog_;
    // A reference into Run's argument; the watcher lives only in Run's frame.
    const FileDialogRequest& request_;
    bool started_ = false;
};

FileDialogAnswer Run(const FileDialogRequest& request, bool save) {
    // Its labels and buttons in the program's language, not the system's.
    InstallToolkitTranslations();
    FileDialogAnswer answer;
    QFileDialog dialog(WidgetOf(request.owner));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // Closing the dialog must never count as closing the program's last window.
    dialog.setAttribute(Qt::WA_QuitOnClose, false);
    dialog.setWindowTitle(request.title);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile
                            : (request.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile));
    // Type patterns compare without regard to case.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    QStringList filters;
    for (const FileFilter& f : request.filters) filters << FilterText(f);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // An index outside 1..count falls back to the first filter: with three filters, 0 or 5
        // selects filters[0].
        const int index =
            request.filterIndex >= 1 && request.filterIndex <= filters.size() ? request.filterIndex : 1;
        dialog.selectNameFilter(filters[index - 1]);
    }
    if (!request.initialFolder.isEmpty() && QDir(request.initialFolder).exists())
        dialog.setDirectory(request.initialFolder);
    if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
    if (!request.okCaption.isEmpty()) dialog.setLabelText(QFileDialog::Accept, request.okCaption);
    if (save && !request.defaultExt.isEmpty()) dialog.setDefaultSuffix(request.defaultExt);
    if (save && !request.confirmOverwrite) dialog.setOption(QFileDialog::DontConfirmOverwrite, true);

    StartWatcher watcher(&dialog, request);
    dialog.installEventFilter(&watcher);
    // Kept so that a dialog opened from inside this one's loop restores this one's handle when it
    // closes.
    const Hwnd outer = g_activeDialog;
    g_activeDialog = HandleOf(&dialog);
    const int result = dialog.exec();
    g_activeDialog = outer;

    answer.ok = result == QDialog::Accepted;
    if (answer.ok) {
        for (const QString& f : dialog.selectedFiles())
            answer.files << QDir::cleanPath(QDir(f).absolutePath());
        // An accept that selected nothing counts as a cancel.
        if (answer.files.isEmpty()) answer.ok = false;
    }
    // Set on cancel too; a selected filter not in the list (as with no filters) answers 0.
    const qsizetype idx = filters.indexOf(dialog.selectedNameFilter());
    answer.filterIndex = idx < 0 ? 0 : static_cast<int>(idx) + 1;
    return answer;
}

}  // namespace

FileDialogAnswer ShowOpenFileDialog(const FileDialogRequest& request) {
    return Run(request, false);
}
FileDialogAnswer ShowSaveFileDialog(const FileDialogRequest& request) {
    return Run(request, true);
}

Hwnd ActiveFileDialog() {
    // A handle whose window is gone is not answered.
    return IsWindow(g_activeDialog) ? g_activeDialog : 0;
}

bool SetFileDialogOkCaption(Hwnd h, const QString& caption) {
    auto* dialog = qobject_cast<QFileDialog*>(WidgetOf(h));
    if (dialog == nullptr) return false;
    dialog->setLabelText(QFileDialog::Accept, caption);
    return true;
}

void SetFileDialogScript(std::function<void(QFileDialog*)> script) {
    Script() = std::move(script);
}

}  // namespace tolvanix::platform::forms
