// Two players started at the same moment, again and again, each with its
// own file and a fresh home in which the recent list is kept at exit. Both
// are forked first and held at one pipe; closing it lets both exec the
// player binary at once. Exactly one must keep running and the other must
// hand its file over and end with 0; the one left running is then ended
// as the session ends it, and its recent list must hold both files (it
// opened the one handed to it). Prints
//   races=N one_survivor=N handed_over=N both_files=N
// and ends 0 when every race came out so.
//
// Usage: tolvanix_bench_race --app TOLVANIX --media FIXTURES [--races N]
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <array>
#include <cstdio>

#include "platform/registry/registry_store.h"

namespace {

using tolvanix::platform::RegHive;
using tolvanix::platform::RegistryStore;
using tolvanix::platform::RegValue;

struct Player {
    pid_t pid = -1;
    bool ended = false;
    int status = 0;
};

// Polls without blocking; true once the player has ended.
bool Ended(Player& p) {
    if (!p.ended && ::waitpid(p.pid, &p.status, WNOHANG) == p.pid) p.ended = true;
    return p.ended;
}

bool WaitEnd(Player& p, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!Ended(p)) {
        if (clock.elapsed() > ms) return false;
        QThread::msleep(10);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString binary, media;
    int races = 100;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--app")
            binary = args[i + 1];
        else if (args[i] == "--media")
            media = args[i + 1];
        else if (args[i] == "--races")
            races = args[i + 1].toInt();
    }
    if (binary.isEmpty() || media.isEmpty()) {
        std::fprintf(stderr, "usage: tolvanix_bench_race --app TOLVANIX --media FIXTURES [--races N]\n");
        return 2;
    }
    const std::array<QString, 2> files = {QDir(media).absoluteFilePath("clip.mp4"),
                                          QDir(media).absoluteFilePath("clip.mp3")};
    int oneSurvivor = 0, handedOver = 0, bothFiles = 0;
    for (int r = 0; r < races; ++r) {
        QTemporaryDir home;
        for (const char* sub : {"config", "data", "runtime"}) QDir(home.path()).mkpath(sub);
        ::chmod(QFile::encodeName(home.path() + "/runtime").constData(), 0700);
        RegistryStore store(home.path() + "/config/tolvanix");
        store.SetValue(RegHive::CurrentUser, "Software\\Tolvanix\\MySet", "SaveRecentFlag",
                       RegValue::FromString("Y"));

        int gate[2];
        if (::pipe(gate) != 0) return 1;
        std::array<Player, 2> players;
        for (int i = 0; i < 2; ++i) {
            const QByteArray bin = QFile::encodeName(binary), file = QFile::encodeName(files[i]);
            const QByteArray config = "XDG_CONFIG_HOME=" + QFile::encodeName(home.path() + "/config");
            const QByteArray data = "XDG_DATA_HOME=" + QFile::encodeName(home.path() + "/data");
            const QByteArray runtime = "XDG_RUNTIME_DIR=" + QFile::encodeName(home.path() + "/runtime");
            players[i].pid = ::fork();
            if (players[i].pid == 0) {
                ::close(gate[1]);
                char c;
                while (::read(gate[0], &c, 1) > 0) {
                }
                ::putenv(const_cast<char*>(config.constData()));
                ::putenv(const_cast<char*>(data.constData()));
                ::putenv(const_cast<char*>(runtime.constData()));
                ::putenv(const_cast<char*>("QT_QPA_PLATFORM=offscreen"));
                ::unsetenv("DISPLAY");
                if (qEnvironmentVariableIsEmpty("TOLVANIX_AUDIO_SINK"))
                    ::putenv(const_cast<char*>("TOLVANIX_AUDIO_SINK=fakesink"));
                ::execl(bin.constData(), bin.constData(), file.constData(), nullptr);
                ::_exit(127);
            }
        }
        ::close(gate[0]);
        ::close(gate[1]);  // both go

        // The one that hands over ends by itself; give it a generous while.
        QElapsedTimer clock;
        clock.start();
        while (!Ended(players[0]) && !Ended(players[1]) && clock.elapsed() < 30000) QThread::msleep(10);
        // A moment more: the other must still be running after it.
        QThread::msleep(500);
        const bool e0 = Ended(players[0]), e1 = Ended(players[1]);
        const bool one = e0 != e1;
        int survivor = -1;
        if (one) {
            ++oneSurvivor;
            survivor = e0 ? 1 : 0;
            const Player& gone = players[1 - survivor];
            if (WIFEXITED(gone.status) && WEXITSTATUS(gone.status) == 0) {
                ++handedOver;
            } else {
                std::fprintf(stderr, "race %d: the second player ended with status %d\n", r + 1, gone.status);
            }
        } else {
            std::fprintf(stderr, "race %d: %s\n", r + 1, e0 ? "both ended" : "both kept running");
        }
        // The survivor has the handed file once it has opened it; the
        // session's end makes it write its recent list.
        if (survivor >= 0) {
            bool found = false;
            for (int tries = 0; tries < 2; ++tries) {
                ::kill(players[survivor].pid, SIGTERM);
                if (WaitEnd(players[survivor], 30000)) break;
            }
            QStringList recent;
            for (const char* name : {"A", "B"}) {
                const auto v = store.GetValue(RegHive::CurrentUser, "Software\\Tolvanix\\MyFile", name);
                if (v) recent << QString::fromUtf8(v->data);
            }
            found = recent.contains(files[0]) && recent.contains(files[1]);
            if (found) {
                ++bothFiles;
            } else {
                std::fprintf(stderr, "race %d: the survivor's recent list is [%s]\n", r + 1,
                             qPrintable(recent.join(", ")));
            }
        }
        for (Player& p : players) {
            if (!Ended(p)) {
                ::kill(p.pid, SIGKILL);
                WaitEnd(p, 10000);
            }
        }
    }
    std::printf("races=%d one_survivor=%d handed_over=%d both_files=%d\n", races, oneSurvivor, handedOver,
                bothFiles);
    return oneSurvivor == races && handedOver == races && bothFiles == races ? 0 : 1;
}
