// Run-time errors of the forms toolkit, numbered as the forms language
// numbers them. They are exceptions: the barrier around the handler that
// caused one logs it and the program goes on.
#pragma once

#include <QString>
#include <stdexcept>

namespace tolvanix::platform::forms {

inline constexpr int kErrBadIndex = 340;         // control array element does not exist
inline constexpr int kErrAlreadyLoaded = 360;    // object already loaded
inline constexpr int kErrDesignElement = 362;    // controls made at design cannot be unloaded
inline constexpr int kErrInvalidValue = 380;     // invalid property value
inline constexpr int kErrListIndex = 381;        // invalid list index
inline constexpr int kErrBadPicture = 481;       // invalid picture
inline constexpr int kErrFileNotFound = 53;      // file not found
inline constexpr int kErrCannotShowModal = 401;  // a modal form is up

class FormsError : public std::runtime_error {
  public:
    FormsError(int number, const QString& what)
        : std::runtime_error(QStringLiteral("error %1: %2").arg(number).arg(what).toStdString()),
          number_(number) {}
    int Number() const { return number_; }

  private:
    int number_;
};

}  // namespace tolvanix::platform::forms
