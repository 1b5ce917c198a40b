// A program for the suite's leak check. Given "leak", it loses a QString it
// made in a slot that the event loop ran, as a leak of the player's own code
// would be made; given "gstreamer", it starts GStreamer (whose type and name
// tables outgrow what GLib made as it loaded), makes an element and frees
// all it made; given anything else, it frees all it made. Under the suite's
// LeakSanitizer options only the first may end in a report: what Qt, GLib
// and GStreamer keep until the end by design is left out, a leak through Qt
// is not.
#include <gst/gst.h>

#include <QCoreApplication>
#include <QString>
#include <QTimer>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool leak = argc > 1 && std::strcmp(argv[1], "leak") == 0;
    if (argc > 1 && std::strcmp(argv[1], "gstreamer") == 0) {
        gst_init(nullptr, nullptr);
        GstElement* made = gst_element_factory_make("identity", nullptr);
        if (made == nullptr) return 3;
        std::printf("made %s\n", GST_ELEMENT_NAME(made));
        std::fflush(stdout);
        gst_object_unref(made);
        return 0;
    }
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
