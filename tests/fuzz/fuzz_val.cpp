// The one numeric reading of text: any text (the input as UTF-16 code
// units, lone surrogates and all) reads as a finite number, and the blanks
// it skips change nothing.
#include <QString>

#include <cmath>

#include "fuzz_check.h"
#include "platform/text/val.h"

using tolvanix::platform::Val;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text(reinterpret_cast<const QChar*>(data), static_cast<qsizetype>(size / 2));
    const double v = Val(text);
    FUZZ_CHECK(std::isfinite(v));
    QString spread;
    for (const QChar c : text) spread += c + QStringLiteral(" \t");
    const double w = Val(spread);
    FUZZ_CHECK(w == v);
    return 0;
}
