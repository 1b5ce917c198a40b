// The four-screen preview in the whole player: starts the player on FILE as
// a first start with default settings (a private home), lets the file play
// a second, presses Ctrl+W in the video window and measures
//   ctrlw_ms      from the key to a painted picture in each of the four
//                 screens (the preview is built while the key is handled)
//   per screen    frames painted while its quarter played, and how far its
//                 position strayed from the wall clock (worst, from the first
//                 half second to the quarter's length)
//   cpu           the process's CPU seconds from the key to the end of the
//                 quarters, and the wall seconds they took; and the same
//                 from the moment the four pictures are up (the four graphs
//                 playing, without building them)
// It prints
//   ctrlw_ms=N
//   screen=I frames=PAINTED expected=FRAMES maxlag_ms=WORST
//   preview_cpu_s=X played_s=Y
//   playing_cpu_s=X playing_s=Y
// and ends 0 when the preview ran its quarters to their ends.
//
// With --shot PNG it also saves what the X screen shows of the video window
// half a second after the four pictures are up, to be looked at.
//
// Usage: tolvanix_bench_preview [--shot PNG] FILE   (under Xvfb; bench/run.sh)
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "bench_support.h"
#include "core/playback_state.h"
#include "core/startup.h"
#include "mainwindow/main_form.h"
#include "platform/forms/forms.h"
#include "platform/win/win.h"
#include "videowindow/segment_preview.h"
#include "videowindow/video_form.h"

namespace {

using namespace tolvanix;

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

class PaintCounter : public QObject {
  public:
    int paints = 0;
    qint64 firstPaintMs = -1;
    const QElapsedTimer* clock = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            if (paints++ == 0 && clock) firstPaintMs = clock->elapsed();
        }
        return QObject::eventFilter(watched, event);
    }
};

struct Screen {
    PaintCounter counter;
    double start = 0;  // seconds, where its graph started
    double maxLag = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const bench::BenchHome home;
    QApplication app(argc, argv);
    bench::SetUpApplication();
    QString file, shot;
    const QStringList args = QApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--shot" && i + 1 < args.size())
            shot = args[++i];
        else
            file = QFileInfo(args[i]).absoluteFilePath();
    }
    if (file.isEmpty()) {
        std::fprintf(stderr, "usage: tolvanix_bench_preview [--shot PNG] FILE\n");
        return 2;
    }
    if (!StartUp(QLatin1Char('"') + file + QLatin1Char('"')) || gPlayState != PlayPlaying) {
        std::fprintf(stderr, "the player did not open %s\n", qPrintable(file));
        return 1;
    }

    std::array<Screen, 5> screens;
    QElapsedTimer clock;    // from the key
    QElapsedTimer running;  // from the moment the key's handling returned
    double cpuAtKey = 0;
    double cpuAtPictures = 0;
    QElapsedTimer playing;  // from the moment the four pictures are up
    bool ok = false;
    int phase = 0;  // 0 playing the file, 1 waiting for four pictures, 2 playing the quarters

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (phase == 0) {
            if (clock.isValid() && clock.elapsed() < 1000) return;
            if (!clock.isValid()) {
                clock.start();
                return;
            }
            // From the first quarter's start, so each screen plays a whole one.
            kForm->LabPlayPos.SetLeft(0);
            cpuAtKey = CpuSeconds();
            clock.restart();
            QKeyEvent down(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier);
            QApplication::sendEvent(vForm->widget(), &down);
            QKeyEvent up(QEvent::KeyRelease, Qt::Key_W, Qt::ControlModifier);
            QApplication::sendEvent(vForm->widget(), &up);
            running.start();
            if (gViewMode != ViewSegments) {
                std::fprintf(stderr, "the preview did not start\n");
                QApplication::exit(1);
                return;
            }
            for (int i = 1; i <= 4; ++i) {
                QWidget* picture = platform::WidgetOf(gPreviewVideoWnds[i]);
                if (picture == nullptr) {
                    std::fprintf(stderr, "screen %d has no picture window\n", i);
                    QApplication::exit(1);
                    return;
                }
                screens[i].counter.clock = &clock;
                picture->installEventFilter(&screens[i].counter);
                screens[i].start = BarToPosition(gSegStart[i]) / 1000.0;
            }
            phase = 1;
            return;
        }
        const double wall = clock.elapsed() / 1000.0;
        const double played = running.elapsed() / 1000.0;
        if (phase == 1) {
            bool all = true;
            for (int i = 1; i <= 4; ++i) all = all && screens[i].counter.paints > 0;
            if (all) {
                qint64 last = 0;
                for (int i = 1; i <= 4; ++i) last = std::max(last, screens[i].counter.firstPaintMs);
                std::printf("ctrlw_ms=%lld\n", static_cast<long long>(last));
                std::fflush(stdout);
                phase = 2;
                cpuAtPictures = CpuSeconds();
                playing.start();
                if (!shot.isEmpty()) {
                    QTimer::singleShot(500, [&shot] {
                        QWidget* window = vForm->widget();
                        const QRect area = window->frameGeometry();
                        QScreen* screen = window->screen();
                        if (screen == nullptr ||
                            !screen->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                                 .save(shot))
                            std::fprintf(stderr, "no screenshot saved\n");
                    });
                }
            }
        }
        // Only while the quarters play: the last one ends with the file and
        // stands at its end until the next play tick parks all four, which
        // is no stray from the clock.
        const double quarter = (BarToPosition(gSegEnd[1]) - BarToPosition(gSegStart[1])) / 1000.0;
        if (played > 0.5 && played < quarter && gPlayState == PlayPlaying) {
            for (int i = 1; i <= 4; ++i) {
                if (!gPreviewPositions[i]) continue;
                const auto position = gPreviewPositions[i]->CurrentPosition();
                if (position)
                    screens[i].maxLag =
                        std::max(screens[i].maxLag, std::abs(played - (*position - screens[i].start)));
            }
        }
        if (gPlayState == PlayEnded || wall > 60) {
            ok = gPlayState == PlayEnded && phase == 2;
            const double cpu = CpuSeconds() - cpuAtKey;
            for (int i = 1; i <= 4; ++i) {
                std::printf("screen=%d frames=%d expected=%.0f maxlag_ms=%.0f\n", i,
                            screens[i].counter.paints, quarter * 25, screens[i].maxLag * 1000);
            }
            std::printf("preview_cpu_s=%.3f played_s=%.3f\n", cpu, wall);
            if (playing.isValid())
                std::printf("playing_cpu_s=%.3f playing_s=%.3f\n", CpuSeconds() - cpuAtPictures,
                            playing.elapsed() / 1000.0);
            std::fflush(stdout);
            QApplication::exit(ok ? 0 : 1);
        }
    });
    poll.start(20);
    const int code = RunEventLoop();
    poll.stop();
    ExitPlayer();
    return code;
}
