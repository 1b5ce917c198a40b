// The barrier around every event handler, timer tick, window procedure and
// step that stands alone: an exception thrown inside is logged with the
// place it came from and goes no further. Failures stay local to the
// handler or step that had them, silent to the user but never to the log.
#pragma once

#include <QLoggingCategory>
#include <QString>
#include <exception>
#include <functional>
#include <utility>
#include <version>

#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace tolvanix::platform {

// A place in the code: file, line and routine, taken where current() is
// called (as a default argument, at the caller). CodePlace where
// the library has it; else the same three from the compiler's builtins (clang
// 14 with GCC 12's library, the fuzz build), the routine then unqualified.
#if defined(__cpp_lib_source_location)
using CodePlace = std::source_location;
#else
class CodePlace {
  public:
    static constexpr CodePlace current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                                       const char* function = __builtin_FUNCTION()) noexcept {
        return CodePlace(file, line, function);
    }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr unsigned line() const noexcept { return line_; }
    constexpr const char* function_name() const noexcept { return function_; }

  private:
    constexpr CodePlace(const char* file, unsigned line, const char* function)
        : file_(file), line_(line), function_(function) {}
    const char* file_;
    unsigned line_;
    const char* function_;
};
#endif

// The category of the barriers' lines ("tolvanix.failure").
Q_DECLARE_LOGGING_CATEGORY(lcFailure)

// Writes one failure line in lcFailure: the first failure from a place in
// full, later ones from the same place as a count (at 10, 100, 1000, ...).
// Every failure also goes to the sink when one is set.
void LogHandlerFailure(const QString& where, const QString& what);

// Where failure reports go besides the log, one call per failure with
// "where: what"; an empty function removes it. Answers the sink it
// replaced, so that a test can take the sink over and give it back.
using FailureSink = std::function<void(const QString& line)>;
FailureSink SetHandlerFailureSink(FailureSink sink);

// "Routine (file.cpp:42)" for a place in the code, the routine without its
// return type, parameters and the program's namespaces; with a step's name,
// "Routine, step (file.cpp:42)".
QString PlaceOf(const CodePlace& at, const char* step = nullptr);

// What an exception in flight says; call only inside a catch block.
QString CaughtText();

// Writes the exception in flight as a failure of the place of the call; for
// a catch block that goes on with a fallback of its own.
inline void LogCaughtFailure(CodePlace at = CodePlace::current()) {
    LogHandlerFailure(PlaceOf(at), CaughtText());
}

// Runs fn; answers false when it threw (after logging), true otherwise.
template <class F>
bool RunGuarded(const QString& where, F&& fn) {
    try {
        std::forward<F>(fn)();
        return true;
    } catch (...) {
        LogHandlerFailure(where, CaughtText());
    }
    return false;
}

// As above, named after the place of the call.
template <class F>
bool RunGuarded(F&& fn, CodePlace at = CodePlace::current()) {
    try {
        std::forward<F>(fn)();
        return true;
    } catch (...) {
        LogHandlerFailure(PlaceOf(at), CaughtText());
    }
    return false;
}

// Runs fn and answers its result, or failed when it threw (after logging):
// for routines whose failure is a value.
template <class R, class F>
R RunGuardedOr(R failed, F&& fn, CodePlace at = CodePlace::current()) {
    try {
        return std::forward<F>(fn)();
    } catch (...) {
        LogHandlerFailure(PlaceOf(at), CaughtText());
    }
    return failed;
}

}  // namespace tolvanix::platform
