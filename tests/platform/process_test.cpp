// Starting other programs: by absolute path, with an argument vector.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "platform/shell/process.h"

namespace tolvanix::platform {
namespace {

TEST(Process, OnlyAbsolutePathsOfExecutableFilesStart) {
    QTemporaryDir dir;
    const QString plain = dir.path() + "/plain";
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
    f.close();
    struct Case {
        QString program;
        bool startable;
    };
    const Case cases[] = {
        {"/bin/true", true},
        {"true", false},      // a bare name is never looked up in PATH
        {"bin/true", false},  // relative
        {"./true", false},
        {"/bin/true --help", false},  // not a command line
        {"/bin/sh -c 'touch x'", false},
        {dir.path(), false},  // a folder
        {plain, false},       // not executable
        {dir.path() + "/missing", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsStartableProgram(c.program), c.startable) << c.program.toStdString();
        if (!c.startable) {
            EXPECT_FALSE(StartDetachedProcess(c.program, {})) << c.program.toStdString();
        }
    }
}

TEST(Process, ArgumentsArriveAsTheyStand) {
    QTemporaryDir dir;
    // A shell would run the substitutions and split at the blanks and ";".
    const QString name = dir.path() + "/a b;c $(id) `id` \"q\" 'r' > s";
    qint64 pid = 0;
    ASSERT_TRUE(StartDetachedProcess("/usr/bin/touch", {name}, &pid));
    EXPECT_GT(pid, 0);
    // Waits for the other process, not a pace of our own logic.
    QDeadlineTimer guard(10000);
    while (!QFile::exists(name) && !guard.hasExpired()) QThread::msleep(5);
    EXPECT_TRUE(QFile::exists(name));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

}  // namespace
}  // namespace tolvanix::platform
