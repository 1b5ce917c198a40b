// Hand-overs to the whole player in one process (a first start with default
// settings, a private home): what second starts meet while others hold the
// socket, and how long a burst of them holds the interface. Prints
//   one_open hold_ms=H
//       the longest the interface thread did not answer (a 5 ms timer's
//       longest gap) while one file handed over opened: its usual time
//   half_sent=K result=accepted|refused|... ms=T
//       a hand-over made while K other clients sit part-way through their
//       messages, and how long its start waited
//   burst=N accepted=A hold_ms=H settle_ms=S last_open=0|1
//       N hand-overs as fast as one client can make them (copies of FILE in
//       turn, the last a copy of its own): the longest the interface was
//       held from the first to the moment the last file plays, that moment,
//       and whether it came
// The hold is read by a timer that the waits here serve every 10 ms or so:
// below that it tells nothing.
//
// Usage: tolvanix_bench_hand_over [--burst N] FILE   (bench/run.sh)
#include <sys/socket.h>
#include <sys/un.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "core/playback_state.h"
#include "core/startup.h"
#include "mainwindow/main_form.h"
#include "platform/ipc/ipc.h"

namespace {

using namespace tolvanix;

// The longest gap between the ticks of a timer on the interface thread.
class HoldWatch {
  public:
    HoldWatch() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (last_.isValid()) longest_ = std::max(longest_, last_.elapsed());
            last_.restart();
        });
    }
    // Returns once the timer runs.
    void Start() {
        longest_ = 0;
        last_.invalidate();
        timer_.start(5);
        bench::WaitFor([this] { return last_.isValid(); });
    }
    // What follows the open (the first ticks of the play) counts as well.
    qint64 Stop() {
        bench::RunEventsFor(500);
        timer_.stop();
        return longest_;
    }

  private:
    QTimer timer_;
    QElapsedTimer last_;
    qint64 longest_ = 0;
};

QString Socket() {
    return platform::DdeSocketPath(platform::kDdeApplication, platform::kDdeTopic);
}

QByteArray Service() {
    return platform::DdeService(platform::kDdeApplication, platform::kDdeTopic);
}

platform::UniqueFd HalfSent() {
    platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, QFile::encodeName(Socket()).constData(), sizeof(address.sun_path) - 1);
    if (::connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::send(fd.Get(), Service().constData(), 4, MSG_NOSIGNAL) != 4)
        return {};
    return fd;
}

const char* ResultText(platform::DdeResult result) {
    switch (result) {
        case platform::DdeResult::Accepted:
            return "accepted";
        case platform::DdeResult::Refused:
            return "refused";
        case platform::DdeResult::NoServer:
            return "no_server";
        case platform::DdeResult::TimedOut:
            return "timed_out";
        case platform::DdeResult::Failed:
            break;
    }
    return "failed";
}

// Runs fn on a thread of its own while the interface thread serves its
// events, until fn returns.
template <typename Fn>
void OffTheInterface(Fn fn) {
    std::atomic<bool> done{false};
    std::thread thread([&] {
        fn();
        done = true;
    });
    bench::WaitFor([&] { return done.load(); }, 600000);
    thread.join();
}

bool Plays(const QString& path) {
    return gMediaPath == path && gPlayState == PlayPlaying;
}

}  // namespace

int main(int argc, char** argv) {
    const bench::BenchHome home;
    QApplication app(argc, argv);
    bench::SetUpApplication();
    int burst = 1000;
    QString file;
    const QStringList args = QApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--burst" && i + 1 < args.size())
            burst = args[++i].toInt();
        else
            file = QFileInfo(args[i]).absoluteFilePath();
    }
    if (file.isEmpty() || burst < 1) {
        std::fprintf(stderr, "usage: tolvanix_bench_hand_over [--burst N] FILE\n");
        return 2;
    }
    // Twenty-five files, so that the recent list changes with each.
    QStringList files;
    for (int i = 0; i < 25; ++i) {
        const QString copy = home.path() + QStringLiteral("/hand over %1.").arg(i) + QFileInfo(file).suffix();
        if (!QFile::copy(file, copy)) return 2;
        files << copy;
    }
    // The burst's last file is one of its own, so that it plays only once
    // the whole burst has come through.
    const QString last = home.path() + "/hand over last." + QFileInfo(file).suffix();
    if (!QFile::copy(file, last)) return 2;
    if (!StartUp(QString())) return 1;
    HoldWatch hold;

    hold.Start();
    platform::DdeResult first = platform::DdeResult::Failed;
    OffTheInterface([&] { first = platform::SendDdeExecute(Socket(), Service(), files[0]); });
    bench::WaitFor([&] { return Plays(files[0]); });
    std::printf("one_open hold_ms=%lld result=%s\n", static_cast<long long>(hold.Stop()), ResultText(first));

    for (const int clients : {4, 64, 256}) {
        std::vector<platform::UniqueFd> stalled;
        for (int i = 0; i < clients; ++i) stalled.push_back(HalfSent());
        platform::DdeResult result = platform::DdeResult::Failed;
        QElapsedTimer clock;
        clock.start();
        OffTheInterface([&] { result = platform::SendDdeExecute(Socket(), Service(), files[1], 2000); });
        std::printf("half_sent=%d result=%s ms=%lld\n", clients, ResultText(result),
                    static_cast<long long>(clock.elapsed()));
        bench::WaitFor([&] { return gMediaPath == files[1] || result != platform::DdeResult::Accepted; });
    }

    int accepted = 0;
    QElapsedTimer clock;
    clock.start();
    hold.Start();
    OffTheInterface([&] {
        for (int i = 0; i < burst; ++i) {
            const QString& handed = i + 1 == burst ? last : files[i % files.size()];
            accepted +=
                platform::SendDdeExecute(Socket(), Service(), handed) == platform::DdeResult::Accepted;
        }
    });
    const bool settled = bench::WaitFor([&] { return Plays(last); }, 600000);
    const qint64 settle = clock.elapsed();
    std::printf("burst=%d accepted=%d hold_ms=%lld settle_ms=%lld last_open=%d\n", burst, accepted,
                static_cast<long long>(hold.Stop()), static_cast<long long>(settle), settled ? 1 : 0);
    EndPlayer();
    return settled && accepted == burst ? 0 : 1;
}
