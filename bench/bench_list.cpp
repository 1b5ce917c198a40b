// A long play list in the whole player: a list file of N rows (10,000
// unless --rows says), each naming a file with Chinese characters in its
// name that is there (empty files in a temporary folder: the import takes
// only files that exist), imported with the list panel shown through its
// 导入 button, then exported through its 保存 button, each dialog answered
// at once. It prints
//   import_ms=N   from the import dialog's OK to the button's handler done
//   shown_ms=N    from the same OK to the list painted with its new rows
//   export_ms=N   from the export dialog's OK to the file written
//   rows=N
// and ends 0 when the list took every row and the file written holds them
// all, in order.
//
// Usage: tolvanix_bench_list [--rows N]   (under Xvfb: bench/run.sh)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QListWidget>
#include <QTimer>

#include <cstdio>

#include "bench_support.h"
#include "core/startup.h"
#include "mainwindow/main_form.h"
#include "mainwindow/play_list.h"
#include "platform/forms/forms.h"
#include "platform/text/ansi.h"

namespace {

using namespace tolvanix;

// Notes when the list has been painted holding `rows` rows: the moment the
// event loop goes on after that paint.
class PaintWatch : public QObject {
  public:
    PaintWatch(int rows, const QElapsedTimer& clock) : rows_(rows), clock_(clock) {}
    qint64 paintedMs = -1;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && paintedMs < 0 && !pending_ &&
            kForm->ListJustFile.ListCount() == rows_) {
            pending_ = true;
            QTimer::singleShot(0, this, [this] { paintedMs = clock_.elapsed(); });
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    const int rows_;
    const QElapsedTimer& clock_;
    bool pending_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    const bench::BenchHome home;
    QApplication app(argc, argv);
    bench::SetUpApplication();
    int rows = 10000;
    const QStringList args = QApplication::arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--rows") rows = args[i + 1].toInt();
    }

    const QString folder = home.path() + QStringLiteral("/歌曲 收藏");
    QDir().mkpath(folder);
    QStringList paths;
    for (int i = 1; i <= rows; ++i) {
        const QString path =
            folder + QStringLiteral("/第%1首 青柚山水之间.mp3").arg(i, 5, 10, QLatin1Char('0'));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return 1;
        paths.push_back(path);
    }
    const QString listFile = home.path() + QStringLiteral("/长列表.LST");
    const QString savedFile = home.path() + QStringLiteral("/导出.LST");
    {
        QFile f(listFile);
        if (!f.open(QIODevice::WriteOnly) || f.write(platform::ToAnsi(PlayListFileText(paths))) < 0) return 1;
    }

    if (!StartUp(QString()) || !kForm.IsLoaded()) {
        std::fprintf(stderr, "the player did not start\n");
        return 1;
    }
    kForm->TogglePlayListPanel();
    bench::RunEventsFor(500);
    QElapsedTimer clock;
    PaintWatch watch(rows, clock);
    kForm->ListJustFile.list()->viewport()->installEventFilter(&watch);

    bench::AnswerDialog(listFile, [&] { clock.start(); });
    kForm->CommListLoad.PerformClick();
    const qint64 importMs = clock.elapsed();
    const bool shown = bench::WaitFor([&] { return watch.paintedMs >= 0; }, 60000);
    const qint64 shownMs = watch.paintedMs;

    bench::AnswerDialog(savedFile, [&] { clock.start(); });
    kForm->CommListSave.PerformClick();
    const qint64 exportMs = clock.elapsed();
    platform::forms::SetFileDialogScript({});

    std::printf("import_ms=%lld shown_ms=%lld export_ms=%lld rows=%d\n", static_cast<long long>(importMs),
                static_cast<long long>(shownMs), static_cast<long long>(exportMs),
                kForm->ListFullFile.ListCount());
    std::fflush(stdout);
    QFile saved(savedFile);
    const bool written =
        saved.open(QIODevice::ReadOnly) && saved.readAll() == platform::ToAnsi(PlayListFileText(paths));
    if (!shown) std::fprintf(stderr, "the list was not painted with its rows\n");
    if (!written) std::fprintf(stderr, "the exported list does not hold the rows\n");
    const bool ok = shown && written && kForm->ListFullFile.items() == paths;
    ExitPlayer();
    QCoreApplication::sendPostedEvents();
    return ok ? 0 : 1;
}
