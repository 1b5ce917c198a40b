// Shared main of every test executable: a real QApplication on the
// offscreen platform, a private set of XDG folders per process so that no
// test reads or writes the user's own settings, and a failure sink that
// fails a test on any failure it did not expect.
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>

#include "support/failure_reports.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

    QTemporaryDir home(QDir::tempPath() + "/tolvanix-test-XXXXXX");
    if (!home.isValid()) return 2;
    const QString root = home.path();
    for (const char* sub : {"config", "data", "runtime", "pictures"}) QDir(root).mkpath(sub);
    QFile::setPermissions(root + "/runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_CONFIG_HOME", (root + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (root + "/data").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (root + "/runtime").toUtf8());
    qputenv("XDG_PICTURES_DIR", (root + "/pictures").toUtf8());
    // Nor the user's session bus: the private runtime folder has none, as a
    // session without one would (without an address, the D-Bus library tries
    // to start a bus for the display, and loses what it read when it fails).
    qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + root + "/runtime/bus").toUtf8());

    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    tolvanix::test::FailTestsOnFailureReports();
    const int result = RUN_ALL_TESTS();
    // The run ends as the program does: its event loop quits, so what the
    // program frees on the way out (the forms unloaded last) is freed, and
    // the leak check sees only what is really lost.
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    app.exec();
    return result;
}
