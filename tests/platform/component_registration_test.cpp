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

}  // namespace
}  // namespace tolvanix::platform
