// A step that fails ends alone, and the log names the routine it was in.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/step_guard.h"
#include "support/failure_reports.h"

namespace tolvanix {
namespace {

// Counts the steps that ran to their end; the test resets it before calling ThreeSteps.
int gStepsRun = 0;

void BrokenStep() {
    throw std::runtime_error("step broke");
}

// A routine of three steps whose second one fails.
void ThreeSteps() {
    // Guarded catches a step's exception and returns, so the routine goes on to its next step.
    Guarded([] { ++gStepsRun; });
    Guarded(BrokenStep);
    Guarded("the last one", [] { ++gStepsRun; });
}

// Its own place, so that its failure is written whatever ran before.
void UnexpectedStepFails() {
    // No expected-failures capture is active here, so the logged failure fails the test that calls
    // this routine.
    Guarded([] { throw std::runtime_error("nobody expected this"); });
}

void NamedStepFails() {
    Guarded("the picture", [] { throw std::runtime_error("no picture"); });
}

TEST(StepGuard, AFailedStepEndsAloneAndTheLogNamesItsRoutine) {
    test::LogCapture log("tolvanix.failure");
    test::ExpectedFailures failures;
    gStepsRun = 0;
    ThreeSteps();
    EXPECT_EQ(gStepsRun, 2) << "the step after the failed one ran";
    ASSERT_EQ(failures.Count(), 1);
    // The line starts with the enclosing routine's name and the source file name, and it ends with
    // the exception's text.
    EXPECT_TRUE(failures.Lines()[0].startsWith(QStringLiteral("ThreeSteps (step_guard_test.cpp:")))
        << failures.Lines()[0].toStdString();
    EXPECT_TRUE(failures.Lines()[0].endsWith(QStringLiteral(": step broke")));
    ASSERT_EQ(log.Lines().size(), 1);
    EXPECT_TRUE(log.Lines()[0].startsWith(QStringLiteral("ThreeSteps (step_guard_test.cpp:")))
        << log.Lines()[0].toStdString();

    NamedStepFails();
    // A named step puts ", name" after the routine's name.
    EXPECT_TRUE(failures.Any({QStringLiteral("NamedStepFails, the picture (step_guard_test.cpp:"),
                              QStringLiteral(": no picture")}))
        << failures.Lines().join('\n').toStdString();
}

TEST(StepGuard, ARoutineWhoseFailureIsAValueAnswersIt) {
    test::ExpectedFailures failures;
    // GuardedOr answers the lambda's value, or the given fallback when it throws. Only the
    // throwing call logs a failure.
    EXPECT_EQ(GuardedOr(QString(), [] { return QStringLiteral("/media/disc/"); }),
              QStringLiteral("/media/disc/"));
    EXPECT_EQ(GuardedOr(QString(), []() -> QString { throw std::runtime_error("no volume"); }), QString());
    ASSERT_EQ(failures.Count(), 1);
    EXPECT_TRUE(failures.Lines()[0].contains(QStringLiteral("(step_guard_test.cpp:")));
}

TEST(StepGuard, AStepAnswersWhetherItRanThrough) {
    test::ExpectedFailures failures;
    // Guarded returns true only when the step ran through; the two failures give a count of 2.
    EXPECT_TRUE(Guarded([] {}));
    EXPECT_FALSE(Guarded(BrokenStep));
    EXPECT_FALSE(Guarded("named", BrokenStep));
    EXPECT_EQ(failures.Count(), 2);
}

TEST(StepGuard, AnUnexpectedFailedStepFailsTheTest) {
    // The check passes only if exactly one non-fatal failure is reported and its text contains
    // this routine's name and file.
    EXPECT_NONFATAL_FAILURE(UnexpectedStepFails(), "UnexpectedStepFails (step_guard_test.cpp:");
}

}  // namespace
}  // namespace tolvanix
