// Our side of the DVD benchmark: opens a DVD folder through the GStreamer
// DVD engine, as the player does (build, folder, run), in a window of the
// disc's picture size, and plays until SIGINT.
//
// Prints "OPEN" right before the build, "PICTURE" once the first frame of
// the disc has reached the window, and at the end
//   frames=PAINTED title=N position_s=S
// where PAINTED counts the paints of the window's picture.
//
// Usage: tolvanix_bench_dvd FOLDER
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <cstdio>

#include "platform/dvd/gst_dvd.h"

namespace {

using namespace tolvanix::platform;

volatile std::sig_atomic_t gStop = 0;

class PaintCounter : public QObject {
  public:
    int paints = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

int main(int argc, char** argv) {
    // No sound server here: the engine's silent, clock-keeping sink, as the
    // gst-launch pipeline of the comparison has (fakesink sync=true).
    if (qEnvironmentVariableIsEmpty("TOLVANIX_AUDIO_SINK")) qputenv("TOLVANIX_AUDIO_SINK", "fakesink");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tolvanix_bench_dvd FOLDER\n");
        return 2;
    }
    std::signal(SIGINT, [](int) { gStop = 1; });

    QWidget host;
    host.resize(720, 576);
    host.show();
    VidControlPtr control = CreateGstVidControl(&host);
    if (!control) {
        std::fprintf(stderr, "no DVD engine\n");
        return 1;
    }
    control->Window()->setGeometry(host.rect());
    std::printf("OPEN\n");
    std::fflush(stdout);
    std::shared_ptr<IMSVidWebDVD> input;
    if (Failed(control->View("DVD:")) || Failed(control->Build()) ||
        !(input = control->InputActive().value_or(nullptr)) ||
        Failed(input->SetDvdDirectory(QString::fromLocal8Bit(argv[1]))) || Failed(control->Run())) {
        std::fprintf(stderr, "the disc does not open\n");
        return 1;
    }
    auto renderer = control->VideoRendererActive().value_or(nullptr);
    PaintCounter counter;
    bool pictured = false;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (!pictured && renderer && renderer->AvailableSourceRect()) {
            pictured = true;
            // The picture inside the window is its only child.
            for (QObject* child : control->Window()->children()) child->installEventFilter(&counter);
            std::printf("PICTURE\n");
            std::fflush(stdout);
            tick.setInterval(100);
        }
        if (gStop) app.quit();
    });
    tick.start(5);
    app.exec();
    std::printf("frames=%d title=%d position_s=%.2f\n", counter.paints, input->CurrentTitle().value_or(-1),
                input->CurrentPosition().value_or(0) / 100.0);
    control->Decompose();
    return 0;
}
