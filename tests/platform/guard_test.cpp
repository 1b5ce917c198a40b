// The barrier: what a caught failure leaves in the log and in the tests.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/win/guard.h"
#include "support/failure_reports.h"

namespace tolvanix::platform {
namespace {

using test::ExpectedFailures;
using test::LogCapture;

// Probe gives the barrier a member function and a member template as calling routines, so the next
// test can check how each is named in a report.
struct Probe {
    void Member() {
        RunGuarded([] { throw std::runtime_error("member broke"); });
    }
    template <class T>
    void Templated(T) {
        RunGuarded([] { throw std::runtime_error("template broke"); });
    }
};

// Throws from a free function through the barrier; the last test calls it both with no
// ExpectedFailures scope alive and inside nested scopes.
void ThrowsUnexpectedly() {
    RunGuarded([] { throw std::runtime_error("nobody expected this"); });
}

// Throws an int, which is not a std::exception, so the report can carry no what() text and must
// end in "unknown exception" instead.
void ThrowsSomethingOdd() {
    RunGuarded([] { throw 42; });
}

TEST(Barrier, ACaughtFailureNamesItsRoutineFileLineAndWhatWasCaught) {
    LogCapture log("tolvanix.failure");
    ExpectedFailures failures;
    // __LINE__ + 1 is the line of the RunGuarded call just below, the line the report names;
    // putting anything between these two lines breaks the expected text.
    const int line = __LINE__ + 1;
    // RunGuarded answers false when the step threw, after the failure has been reported.
    const bool ran = RunGuarded([] { throw std::runtime_error("disk on fire"); });
    EXPECT_FALSE(ran);
    ASSERT_EQ(failures.Count(), 1);
    // A report is the routine, the file's base name and the line in parentheses, then what() was
    // caught; the routine is gtest's TestBody of the test class, because the lambda runs inside
    // it.
    const QString expected =
        QStringLiteral(
            "Barrier_ACaughtFailureNamesItsRoutineFileLineAndWhatWasCaught_Test::TestBody "
            "(guard_test.cpp:%1): disk on fire")
            .arg(line);
    EXPECT_EQ(failures.Lines()[0], expected);
    ASSERT_EQ(log.Lines().size(), 1);
    // The log line uses "failed:" rather than the sink's plain colon, and contains() leaves room
    // for any prefix the logger adds.
    EXPECT_TRUE(log.Lines()[0].contains(QStringLiteral("guard_test.cpp:%1) failed: disk on fire").arg(line)))
        << log.Lines()[0].toStdString();

    // A step that returns normally makes RunGuarded answer true and adds no report, so the count
    // stays at 1.
    EXPECT_TRUE(RunGuarded([] {})) << "a step that does not throw ran to its end";
    EXPECT_EQ(failures.Count(), 1) << "and reports nothing";
}

TEST(Barrier, TheRoutineIsNamedWithoutReturnTypeParametersOrNamespace) {
    ExpectedFailures failures;
    Probe probe;
    probe.Member();
    probe.Templated(1);
    ThrowsSomethingOdd();
    const QStringList lines = failures.Lines();
    ASSERT_EQ(lines.size(), 3);
    // The routine keeps its class but loses the return type, the parameter list and the
    // tolvanix::platform and anonymous namespaces.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Probe::Member (guard_test.cpp:")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Probe::Templated (guard_test.cpp:")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("ThrowsSomethingOdd (guard_test.cpp:")))
        << lines[2].toStdString();
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(": unknown exception"))) << lines[2].toStdString();
}

TEST(Barrier, AFailureValueIsAnsweredWhenTheRoutineThrows) {
    ExpectedFailures failures;
    // RunGuardedOr answers the step's own value when it returns, and the given fallback, here -1,
    // when it throws.
    EXPECT_EQ(RunGuardedOr(-1, [] { return 7; }), 7);
    EXPECT_EQ(failures.Count(), 0);
    EXPECT_EQ(RunGuardedOr(-1, []() -> int { throw std::out_of_range("row 9"); }), -1);
    ASSERT_EQ(failures.Count(), 1);
    // The report must carry both the routine TestBody with its file and the text of the
    // out_of_range.
    EXPECT_TRUE(failures.Any({QStringLiteral("TestBody (guard_test.cpp:"), QStringLiteral("row 9")}))
        << failures.Lines()[0].toStdString();
}

TEST(Barrier, AFailureRepeatingFromOnePlaceIsWrittenOnceThenAsACount) {
    LogCapture log("tolvanix.failure");
    ExpectedFailures failures;
    // One throw site failing 120 times: the sink counts every one, but the log writes the first,
    // then a count line at 10 and at 100; 120 reaches no further step, so it adds no line.
    for (int i = 0; i < 120; ++i) RunGuarded([] { throw std::runtime_error("tick broke"); });
    // A different throw site keeps its own count, so its first failure is written in full as the
    // fourth line.
    RunGuarded([] { throw std::runtime_error("elsewhere"); });
    EXPECT_EQ(failures.Count(), 121) << "every failure reaches the sink";
    const QStringList lines = log.Lines();
    ASSERT_EQ(lines.size(), 4) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(") failed: tick broke"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral(") failed 10 times, last: tick broke")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral(") failed 100 times, last: tick broke")))
        << lines[2].toStdString();
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral(") failed: elsewhere"))) << lines[3].toStdString();
}

TEST(Barrier, AnUnexpectedReportFailsTheTestAndExpectingOneGivesTheSinkBack) {
    // With no ExpectedFailures alive, a report becomes a non-fatal gtest failure whose text holds
    // the routine and file; EXPECT_NONFATAL_FAILURE from gtest-spi captures it.
    EXPECT_NONFATAL_FAILURE(ThrowsUnexpectedly(), "ThrowsUnexpectedly (guard_test.cpp:");
    {
        ExpectedFailures outer;
        {
            // The innermost live scope takes the reports; the outer one receives nothing while
            // inner exists.
            ExpectedFailures inner;
            ThrowsUnexpectedly();
            EXPECT_EQ(inner.Count(), 1);
        }
        ThrowsUnexpectedly();
        // Once inner is gone, the next report goes to outer, which counts exactly this one.
        EXPECT_EQ(outer.Count(), 1) << "the inner scope gave the outer one back";
    }
    // After both scopes end, a report fails the test again, so expecting failures never outlives
    // its scope.
    EXPECT_NONFATAL_FAILURE(ThrowsUnexpectedly(), "nobody expected this");
}

}  // namespace
}  // namespace tolvanix::platform
