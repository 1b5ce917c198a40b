/*
 * Routes the barriers' failure reports and Qt log messages to the tests. The main's sink fails the
 * running test; ExpectedFailures swaps in a collecting sink and restores the old one when
 * destroyed. LogCapture installs a Qt message handler that keeps one category's lines and passes
 * every message on. Nested captures chain through gCapture and outer_, so they must end in reverse
 * order.
 */
#include "support/failure_reports.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace tolvanix::test {
namespace {

// The innermost live LogCapture, since the static handler gets no object of its own.
LogCapture* gCapture = nullptr;

}  // namespace

void FailTestsOnFailureReports() {
    platform::SetHandlerFailureSink([](const QString& line) {
        // With no running test there is nothing to fail, so the report is printed.
        if (testing::UnitTest::GetInstance()->current_test_info() != nullptr)
            ADD_FAILURE() << "unexpected failure report: " << line.toStdString();
        else
            std::fprintf(stderr, "failure report outside a test: %s\n", qUtf8Printable(line));
    });
}

ExpectedFailures::ExpectedFailures()
    : previous_(platform::SetHandlerFailureSink([this](const QString& line) {
          // The sink can be called from other threads; Lines copies under the same lock.
          const std::lock_guard lock(mutex_);
          lines_.append(line);
      })) {}

ExpectedFailures::~ExpectedFailures() {
    platform::SetHandlerFailureSink(std::move(previous_));
}

QStringList ExpectedFailures::Lines() const {
    const std::lock_guard lock(mutex_);
    return lines_;
}

qsizetype ExpectedFailures::Count() const {
    return Lines().size();
}

bool ExpectedFailures::Any(const QStringList& parts) const {
    for (const QString& line : Lines()) {
        bool all = true;
        // With empty parts every line matches, so Any is true once any report exists.
        for (const QString& part : parts) all = all && line.contains(part);
        if (all) return true;
    }
    return false;
}

LogCapture::LogCapture(const char* category) : category_(category), outer_(gCapture) {
    gCapture = this;
    previous_ = qInstallMessageHandler(&LogCapture::Handle);
}

LogCapture::~LogCapture() {
    qInstallMessageHandler(previous_);
    gCapture = outer_;
}

QStringList LogCapture::Lines() const {
    const std::lock_guard lock(mutex_);
    return lines_;
}

void LogCapture::Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    LogCapture* self = gCapture;
    if (self == nullptr) return;
    // QByteArray compares the category by content, not by pointer.
    if (context.category != nullptr && self->category_ == context.category) {
        const std::lock_guard lock(self->mutex_);
        self->lines_.append(text);
    }
    if (self->previous_ != nullptr)
        self->previous_(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qUtf8Printable(text));
}

}  // namespace tolvanix::test
