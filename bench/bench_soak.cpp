// The whole player under long use, in one process with default settings
// (a private home) and no display:
//   opens      files opened in a row through the player's open (the one the
//              open dialog, drops and hand-overs use), in turn: every clip
//              the fixtures make, the bad fixtures (empty, text), a cut clip
//              (it may play what it holds), a file that vanishes while it
//              plays, one gone before its open, a FIFO and a folder
//   handovers  second starts of the real player binary with a file, each
//              handing it over to this one
//   imports    rounds of the play-list panel: import of a list file of the
//              fixtures through its button, then the list menu's append,
//              insert, remove and empty
// It reads its resident memory (all of it, and the part not mapped from
// files), the allocator's bytes handed out and held free, open descriptors
// and threads after a warm-up (the first tenth of each) and at the end,
// both times with nothing open and the events settled, and prints
//   warm rss_kb=N anon_kb=N heap_kb=N heap_free_kb=N fds=N threads=N
//   end  (the same)
//   growth (the same, end less warm)
//   opens=N played=N handovers=N taken=N imports=N listed=N seconds=S
// It ends 0 when every step did what it should (good files play, bad ones
// fail to open, every hand-over is taken, every import lists the files).
//
// Usage: tolvanix_bench_soak --app TOLVANIX --media FIXTURES
//                            [--opens N] [--handovers N] [--imports N]
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <cstdio>

#include "bench_support.h"
#include "core/open_road.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/startup.h"
#include "dialogs/about_box.h"
#include "mainwindow/main_form.h"
#include "mainwindow/play_list.h"
#include "mainwindow/play_list_menu.h"
#include "platform/forms/common_dialog.h"
#include "platform/forms/forms.h"
#include "platform/text/ansi.h"

namespace {

using namespace tolvanix;
using namespace tolvanix::bench;

struct Usage {
    long rssKb = 0;
    long anonKb = 0;      // of it, memory of the process's own (not mapped from files)
    long heapKb = 0;      // what the allocator has handed out and not had back
    long heapFreeKb = 0;  // what it holds free in its arenas
    int fds = 0;
    int threads = 0;
};

Usage ReadUsage() {
    Usage u;
    QFile status("/proc/self/status");
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:")) u.rssKb = line.mid(6).trimmed().split(' ').first().toLong();
            if (line.startsWith("RssAnon:")) u.anonKb = line.mid(8).trimmed().split(' ').first().toLong();
            if (line.startsWith("Threads:")) u.threads = line.mid(8).trimmed().toInt();
        }
    }
    const struct mallinfo2 heap = mallinfo2();
    u.heapKb = static_cast<long>((heap.uordblks + heap.hblkhd) / 1024);
    u.heapFreeKb = static_cast<long>(heap.fordblks / 1024);
    u.fds = static_cast<int>(
        QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
    return u;
}

void Print(const char* what, const Usage& u) {
    std::printf("%s rss_kb=%ld anon_kb=%ld heap_kb=%ld heap_free_kb=%ld fds=%d threads=%d\n", what, u.rssKb,
                u.anonKb, u.heapKb, u.heapFreeKb, u.fds, u.threads);
    std::fflush(stdout);
}

// Nothing open, and whatever the close left queued has run.
Usage Quiet() {
    if (gOpenMode > OpenNone) CloseMediaCommand();
    RunEventsFor(1000);
    return ReadUsage();
}

struct OpenCase {
    QString path;
    // Cut: the first half of a clip whose index comes first; it may play
    // what it holds, and only must not hang.
    enum Kind { Good, Bad, Cut, Vanishing, GoneBefore } kind;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const bench::BenchHome home;
    const QString work = home.path() + "/work";
    QDir(home.path()).mkpath("work");

    QApplication app(argc, argv);
    SetUpApplication();
    QString binary, media;
    int opens = 1000, handovers = 200, imports = 100;
    const QStringList args = QApplication::arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--app")
            binary = args[i + 1];
        else if (args[i] == "--media")
            media = args[i + 1];
        else if (args[i] == "--opens")
            opens = args[i + 1].toInt();
        else if (args[i] == "--handovers")
            handovers = args[i + 1].toInt();
        else if (args[i] == "--imports")
            imports = args[i + 1].toInt();
    }
    if (binary.isEmpty() || media.isEmpty()) {
        std::fprintf(stderr,
                     "usage: tolvanix_bench_soak --app TOLVANIX --media FIXTURES [--opens N] "
                     "[--handovers N] [--imports N]\n");
        return 2;
    }
    const QDir fixtures(media);
    const auto fixture = [&](const char* name) { return fixtures.absoluteFilePath(QString::fromUtf8(name)); };

    std::vector<OpenCase> cases;
    for (const char* name : {"clip.mp3", "clip.wav", "clip.wma", "clip.asf", "clip.wmv", "clip.avi",
                             "clip.dat", "clip.flv", "clip.mkv", "clip.mp4", "clip.mpg", "clip.rm",
                             "clip.rmvb", "clip.mid", "silent_video.mp4", "colors.mp4"})
        cases.push_back({fixture(name), OpenCase::Good});
    for (const char* name : {"empty.mp4", "text.mp4", "fifo.mp3", "dir.mp4"})
        cases.push_back({fixture(name), OpenCase::Bad});
    cases.push_back({fixture("truncated.mp4"), OpenCase::Cut});
    cases.push_back({work + "/vanishing.mp4", OpenCase::Vanishing});
    cases.push_back({work + "/gone.mp4", OpenCase::GoneBefore});
    const QStringList listed = {fixture("clip.mp3"), fixture("clip.mkv"), fixture("clip.avi"),
                                fixture("colors.mp4")};
    const QString listFile = work + "/fixtures.LST";
    {
        QFile f(listFile);
        if (!f.open(QIODevice::WriteOnly) || f.write(platform::ToAnsi(PlayListFileText(listed))) < 0)
            return 1;
    }

    if (!StartUp(QString()) || !kForm.IsLoaded()) {
        std::fprintf(stderr, "the player did not start\n");
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    int played = 0, failures = 0, taken = 0, listedOk = 0;
    int openCount = 0, handoverCount = 0, importCount = 0;

    const auto openOne = [&] {
        const OpenCase& c = cases[static_cast<size_t>(openCount++) % cases.size()];
        if (c.kind == OpenCase::Vanishing || c.kind == OpenCase::GoneBefore) {
            QFile::remove(c.path);
            QFile::copy(fixture("clip.mp4"), c.path);
            if (c.kind == OpenCase::GoneBefore) QFile::remove(c.path);
        }
        OpenMediaFile(c.path);
        const bool playing = WaitFor([] { return gPlayState == PlayPlaying && gPosition > 0; }, 3000);
        if (c.kind == OpenCase::Vanishing) QFile::remove(c.path);
        RunEventsFor(100);
        const bool expected = c.kind == OpenCase::Good || c.kind == OpenCase::Vanishing;
        if (playing) ++played;
        if (playing != expected && c.kind != OpenCase::Cut) {
            ++failures;
            std::fprintf(stderr, "open %d of %s: %s\n", openCount, qPrintable(c.path),
                         playing ? "played" : "did not play");
        }
    };
    const auto handOver = [&] {
        const QString file = cases[static_cast<size_t>(handoverCount++) % 16].path;
        QProcess second;
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        QEventLoop wait;
        QObject::connect(&second, &QProcess::finished, &wait, &QEventLoop::quit);
        QObject::connect(&second, &QProcess::errorOccurred, &wait, &QEventLoop::quit);
        QTimer::singleShot(30000, &wait, &QEventLoop::quit);
        second.start(binary, {file});
        wait.exec();
        const bool ok = second.state() == QProcess::NotRunning &&
                        second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0;
        if (second.state() != QProcess::NotRunning) {
            second.kill();
            second.waitForFinished();
        }
        // The file handed over opens here once the hand-over's event has run.
        const bool opened = WaitFor([&] { return gMediaPath == file && gPlayState == PlayPlaying; }, 5000);
        if (ok && opened) {
            ++taken;
        } else {
            ++failures;
            std::fprintf(stderr, "hand-over %d of %s: %s\n", handoverCount, qPrintable(file),
                         ok ? "not opened" : "not taken");
        }
    };
    const auto importOne = [&] {
        ++importCount;
        AnswerDialog(listFile);
        kForm->CommListLoad.PerformClick();
        const bool ok = kForm->ListFullFile.items() == listed;
        AnswerDialog(QStringLiteral("\"clip.wav\" \"clip.flv\""));
        kForm->ListJustFile.SetListIndex(0);
        bForm->ListAppend.PerformClick();
        AnswerDialog(QStringLiteral("\"clip.mpg\""));
        bForm->ListInsert.PerformClick();
        const bool grown = kForm->ListFullFile.ListCount() == listed.size() + 3;
        bForm->ListRemove.PerformClick();
        bForm->ListEmpty.PerformClick();
        platform::forms::SetFileDialogScript({});
        if (ok && grown && kForm->ListFullFile.ListCount() == 0) {
            ++listedOk;
        } else {
            ++failures;
            std::fprintf(stderr, "import %d: the list did not come out as it should\n", importCount);
        }
    };
    // The list menu's dialogs start in the folder last opened from.
    gLastOpenDir = fixtures.absolutePath() + "/";

    const auto round = [&](int fraction10) {
        const int o = opens * fraction10 / 10, h = handovers * fraction10 / 10, i = imports * fraction10 / 10;
        // Interleaved: a hand-over or an import between runs of opens.
        while (openCount < o || handoverCount < h || importCount < i) {
            for (int k = 0; k < 5 && openCount < o; ++k) openOne();
            if (handoverCount < h) handOver();
            if (importCount < i) importOne();
        }
    };
    round(1);
    const Usage warm = Quiet();
    Print("warm", warm);
    round(10);
    const Usage end = Quiet();
    Print("end", end);
    std::printf("growth rss_kb=%ld anon_kb=%ld heap_kb=%ld heap_free_kb=%ld fds=%d threads=%d\n",
                end.rssKb - warm.rssKb, end.anonKb - warm.anonKb, end.heapKb - warm.heapKb,
                end.heapFreeKb - warm.heapFreeKb, end.fds - warm.fds, end.threads - warm.threads);
    std::printf("opens=%d played=%d handovers=%d taken=%d imports=%d listed=%d seconds=%.0f\n", openCount,
                played, handoverCount, taken, importCount, listedOk, clock.elapsed() / 1000.0);
    std::fflush(stdout);
    ExitPlayer();
    QCoreApplication::sendPostedEvents();
    return failures == 0 ? 0 : 1;
}
