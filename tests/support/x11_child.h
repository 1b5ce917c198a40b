// Tests that need the xcb platform run in a child: the test executable
// starts itself again on a private X server with only its child cases, which
// ask RunsAsX11Child first. The X server is a dependency of the tests: one
// that does not start fails the parent case.
#pragma once

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QString>

#include "support/child_cases.h"
#include "support/x_server.h"

namespace tolvanix::test {

// True in the child that `variable` marks, on the xcb platform.
inline bool RunsAsX11Child(const char* variable) {
    return RunsAsChild(variable) && QGuiApplication::platformName() == QLatin1String("xcb");
}

// The parent case: runs the cases of gtest `filter` in a child on its own
// X server and expects `passes` of them to pass.
inline void RunX11Child(const char* variable, const QString& filter, int passes,
                        const QString& screen = QStringLiteral("1024x768x24")) {
    XServer x(screen);
    ASSERT_FALSE(x.Display().isEmpty()) << "Xvfb did not start";
    RunChildCases(x.Environment(), variable, filter, passes);
}

}  // namespace tolvanix::test
