// Tests that need the xcb platform run in a child: the test executable
// starts itself again on a private X server with only its child cases, which
// ask RunsAsX11Child first. The X server is a dependency of the tests: one
// that does not start fails the parent case.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QString>

#include "support/x_server.h"

namespace tolvanix::test {

// True in the child that `variable` marks, on the xcb platform.
inline bool RunsAsX11Child(const char* variable) {
    return qEnvironmentVariableIsSet(variable) && QGuiApplication::platformName() == QLatin1String("xcb");
}

// The parent case: runs the cases of gtest `filter` in a child on its own
// X server and expects `passes` of them to pass.
inline void RunX11Child(const char* variable, const QString& filter, int passes,
                        const QString& screen = QStringLiteral("1024x768x24")) {
    XServer x(screen);
    ASSERT_FALSE(x.Display().isEmpty()) << "Xvfb did not start";
    QProcess child;
    QProcessEnvironment env = x.Environment();
    env.insert(QString::fromLatin1(variable), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    ASSERT_TRUE(child.waitForStarted(10000));
    ASSERT_TRUE(child.waitForFinished(240000));
    const QString out = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    const QString passed = passes == 1 ? QStringLiteral("[  PASSED  ] 1 test.")
                                       : QStringLiteral("[  PASSED  ] %1 tests.").arg(passes);
    EXPECT_TRUE(out.contains(passed)) << out.toStdString();
}

}  // namespace tolvanix::test
