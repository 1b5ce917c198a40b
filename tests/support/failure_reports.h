// The failures the barriers report, as the tests see them. The tests' main
// fails the running test on any report; a test whose point is a failure
// takes the reports over with ExpectedFailures for as long as it lives.
#pragma once

#include <QMessageLogContext>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <mutex>

#include "platform/win/guard.h"

namespace tolvanix::test {

// Installs the main's sink: every report fails the running test.
void FailTestsOnFailureReports();

// Collects the reports while it lives and puts the sink it replaced back.
class ExpectedFailures {
  public:
    ExpectedFailures();
    ~ExpectedFailures();
    ExpectedFailures(const ExpectedFailures&) = delete;
    ExpectedFailures& operator=(const ExpectedFailures&) = delete;

    QStringList Lines() const;
    qsizetype Count() const;
    // Whether some report holds every one of the parts.
    bool Any(const QStringList& parts) const;

  private:
    mutable std::mutex mutex_;
    QStringList lines_;
    platform::FailureSink previous_;
};

// The lines written in one logging category while it lives (the messages
// still go to the handler it replaced).
class LogCapture {
  public:
    explicit LogCapture(const char* category);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList Lines() const;

  private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text);
    QByteArray category_;
    mutable std::mutex mutex_;
    QStringList lines_;
    QtMessageHandler previous_ = nullptr;
    LogCapture* outer_ = nullptr;
};

}  // namespace tolvanix::test
