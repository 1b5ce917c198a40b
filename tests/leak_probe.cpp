// A program for the suite's leak check. Given "leak", it loses a QString it
// made in a slot that the event loop ran, as a leak of the player's own code
// would be made; given anything else, it frees all it made. Under the
// suite's LeakSanitizer options only the first may end in a report: what Qt
// keeps until the end by design is suppressed there, a leak through Qt is
// not.
#include <QCoreApplication>
#include <QString>
#include <QTimer>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool leak = argc > 1 && std::strcmp(argv[1], "leak") == 0;
    QTimer::singleShot(0, &app, [&] {
        auto* text = new QString(QStringLiteral("lost on the way %1 ").arg(argc).repeated(64));
        // Written out now: a leak report ends the program without flushing.
        std::printf("%lld characters\n", static_cast<long long>(text->size()));
        std::fflush(stdout);
        if (!leak) delete text;
        app.quit();
    });
    return app.exec();
}
