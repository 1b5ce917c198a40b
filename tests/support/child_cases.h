// Cases that need a process of their own (an X server of their own, an
// environment a library reads once): the test executable starts itself
// again with only those cases, in suites named "...Child" so that ctest
// lists none of them, and with a variable set that marks the child.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace tolvanix::test {

// True in the child that `variable` marks.
inline bool RunsAsChild(const char* variable) {
    return qEnvironmentVariableIsSet(variable);
}

// The parent case: runs the cases of gtest `filter` in a child with `env`
// and `variable` set, and expects `passes` of them to pass.
inline void RunChildCases(QProcessEnvironment env, const char* variable, const QString& filter, int passes) {
    QProcess child;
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
