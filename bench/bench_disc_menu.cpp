// A disc whose menu list is full: FOLDER/MPEGAV with many entries (40,000
// files fill the list to its 32767 entries) in a folder drive, opened as the
// disc submenu's drive item does, then the pop-up menu prepared three times
// (the first draws every entry item, the later ones find them drawn). Prints
//   open_ms=N entries=N
//   prepare_ms=N (three lines)
// Usage: tolvanix_bench_disc_menu FOLDER   (QT_QPA_PLATFORM=offscreen will do)
#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

#include "bench_support.h"
#include "core/disc_recognition.h"
#include "core/startup.h"
#include "dialogs/regist_form.h"
#include "mainwindow/main_form.h"
#include "platform/devices/devices.h"
#include "platform/forms/forms.h"

int main(int argc, char** argv) {
    using namespace tolvanix;
    const bench::BenchHome home;
    QApplication app(argc, argv);
    bench::SetUpApplication();
    if (argc < 2) {
        std::fprintf(stderr, "usage: tolvanix_bench_disc_menu FOLDER\n");
        return 2;
    }
    if (!StartUp(QString())) return 1;
    platform::ScopedDriveTable table;
    table.Mount(QString::fromLocal8Bit(argv[1]), platform::DRIVE_CDROM);
    QElapsedTimer clock;
    clock.start();
    OpenCompactDisc(QStringLiteral("D:"));
    std::printf("open_ms=%lld entries=%lld\n", static_cast<long long>(clock.elapsed()),
                static_cast<long long>(gDiscFileEntries.size()));
    for (int i = 0; i < 3; ++i) {
        clock.restart();
        rForm->zqMenu_Click();
        std::printf("prepare_ms=%lld\n", static_cast<long long>(clock.elapsed()));
    }
    ExitPlayer();
    return gDiscFileEntries.isEmpty() ? 1 : 0;
}
