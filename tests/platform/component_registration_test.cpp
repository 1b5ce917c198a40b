// Registration of component files: a record, for absolute paths of files only.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/shell/component_registration.h"

namespace tolvanix::platform {
namespace {

TEST(ComponentRegistration, RecordsOnlyAbsolutePathsOfFiles) {
    QTemporaryDir dir;
    const QString file = dir.path() + "/CapStill.dll";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    EXPECT_TRUE(RegisteredComponentPath("CapStill.dll").isEmpty());
    for (const QString& refused : {QString("CapStill.dll"), QString("Tolvanix/CapStill.dll"), dir.path(),
                                   dir.path() + "/missing.dll", QString()}) {
        EXPECT_FALSE(RegisterComponentFile(refused)) << refused.toStdString();
    }
    EXPECT_TRUE(RegisteredComponentPath("CapStill.dll").isEmpty());

    ASSERT_TRUE(RegisterComponentFile(file));
    EXPECT_EQ(RegisteredComponentPath("CapStill.dll"), file);
    EXPECT_TRUE(RegisteredComponentPath("FSFWrap.dll").isEmpty());
}

// Unregistering matches on the file name only. An absolute path of the same name removes the
// record even if that path does not exist, a relative one is refused, and a repeat with nothing
// recorded still returns true.
TEST(ComponentRegistration, UnregisteringRemovesTheRecordOfTheName) {
    QTemporaryDir dir;
    const QString file = dir.path() + "/splitter.ax";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_TRUE(RegisterComponentFile(file));

    EXPECT_FALSE(UnregisterComponentFile("splitter.ax"));  // relative
    EXPECT_EQ(RegisteredComponentPath("splitter.ax"), file);
    // Another copy of the component, even one that is gone, unregisters it.
    EXPECT_TRUE(UnregisterComponentFile(dir.path() + "/gone/splitter.ax"));
    EXPECT_TRUE(RegisteredComponentPath("splitter.ax").isEmpty());
    EXPECT_TRUE(UnregisterComponentFile(file));  // nothing left to remove
}

// While the recorder lives, calls go to it and not to the store. It does not check files,
// FailCall(2) makes the second call return false, and every call reaches both Calls() and onCall
// in order. Once it goes out of scope, nothing has been recorded and a missing file is refused
// again.
TEST(ComponentRegistration, TheRecorderTakesTheCallsInsteadOfTheStore) {
    QTemporaryDir dir;
    const QString file = dir.path() + "/avi.dll";
    {
        ScopedComponentRecorder recorder;
        recorder.FailCall(2);
        std::vector<ComponentCall> seen;
        recorder.onCall = [&](const ComponentCall& c) { seen.push_back(c); };
        EXPECT_TRUE(RegisterComponentFile(file));  // no such file: the double does not care
        EXPECT_FALSE(UnregisterComponentFile(file));
        EXPECT_TRUE(RegisterComponentFile("relative.dll"));
        const std::vector<ComponentCall> expected{{true, file}, {false, file}, {true, "relative.dll"}};
        EXPECT_EQ(recorder.Calls(), expected);
        EXPECT_EQ(seen, expected);
    }
    EXPECT_TRUE(RegisteredComponentPath("avi.dll").isEmpty());
    EXPECT_FALSE(RegisterComponentFile(file));  // the store again
}

}  // namespace
}  // namespace tolvanix::platform
