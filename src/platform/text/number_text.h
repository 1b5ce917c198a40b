// Numbers written as text for the registry: the plain decimal text of a
// single-precision number, as the forms toolkit writes it (no leading blank,
// "-" when negative, a decimal point only when there is a fraction, the
// shortest digits that read back as the same single). Pure; any thread.
#pragma once

#include <QString>

namespace tolvanix::platform {

QString SingleToText(float value);

}  // namespace tolvanix::platform
