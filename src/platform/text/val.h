// The forms toolkit's numeric reading of a text, the one way every number
// typed by the user or stored as text is read:
//  - blanks, tabs and line feeds are skipped wherever they stand ("1 2" is 12);
//  - an optional sign, digits, "." as the only decimal point (whatever the
//    locale says), an optional exponent "E" or "e" with optional sign;
//  - a leading "&H" or "&O" (either case) reads a hexadecimal or octal whole
//    number;
//  - reading stops at the first character that cannot continue the number;
//  - a text that does not begin with a number reads as 0.
// The result is always finite: a value beyond the double range reads as the
// largest double of its sign. Pure; any thread.
#pragma once

#include <QString>

namespace tolvanix::platform {

double Val(const QString& text);

}  // namespace tolvanix::platform
