/*
 * Checks Val, which reads the leading number of a string as a double: blanks are skipped even
 * inside the number, an optional sign, fraction and exponent are read, &H and &O give whole
 * numbers, and results beyond the double range stay finite. Each table row pairs an input with the
 * double Val must return. Each loop runs Val on every row and names the failing input in the
 * message.
 */
#include <gtest/gtest.h>

#include <QString>

#include <cfloat>

#include "platform/text/val.h"

namespace tolvanix::platform {
namespace {

// One case: the input as UTF-8 bytes and the double Val must return for it.
struct Row {
    const char* text;
    double value;
};

// Reading stops at the first character that cannot continue the number. For example, "1:30" gives
// 1 and "1.2.3" gives 1.2, and input with no digits gives 0.
TEST(Val, ReadsTheLeadingNumber) {
    const Row rows[] = {
        {"", 0},          {"abc", 0},     {"123", 123},
        {"  12 3 ", 123},               // blanks are skipped inside the number too
        {"\t1\n2", 12},   {"1\r2", 1},  // a carriage return is not skipped
        {"-5", -5},       {"+5", 5},      {"- 5", -5},
        {"--5", 0},       {"3.25", 3.25}, {".5", 0.5},
        {"5.", 5},        {".", 0},       {"-.", 0},
        {"1.2.3", 1.2},   {"1,5", 1},  // "." is the only decimal point
        {"450.9", 450.9}, {"12abc", 12},  {"1:30", 1},
        {"007", 7},       {"0.000", 0},   {"\xEF\xBC\x91", 0},  // a full-width digit is no digit
    };
    // QString::fromUtf8 turns the multi-byte row into decoded text, so Val sees one non-ASCII
    // character rather than its bytes.
    for (const Row& r : rows)
        EXPECT_DOUBLE_EQ(Val(QString::fromUtf8(r.text)), r.value) << '"' << r.text << '"';
}

// The exponent takes only whole digits, so "1e2.5" stops at the point and gives 100. A bare "e" or
// "e+" leaves the mantissa unchanged.
TEST(Val, ReadsAnExponent) {
    const Row rows[] = {
        {"1e3", 1000},  {"1E-2", 0.01},  {"2.5e+2x", 250}, {"1e", 1},       {"1e+", 1},
        {"1 e 2", 100}, {"-1.5E1", -15}, {"1e2.5", 100},   {"0e999999", 0},
    };
    for (const Row& r : rows) EXPECT_DOUBLE_EQ(Val(r.text), r.value) << r.text;
}

// Digits of the base are read until the first other character, so "&HFG" gives 15. A sign before
// the "&" is not accepted and gives 0.
TEST(Val, ReadsHexadecimalAndOctalWholeNumbers) {
    const Row rows[] = {
        {"&HFF", 255},
        {"&hff", 255},
        {"&H", 0},
        {"&HFG", 15},
        {"& H 1 F", 31},
        {"&O17", 15},
        {"&o7", 7},
        {"&O8", 0},
        {"&X1", 0},
        {"&", 0},
        {"&H1.5", 1},
        {"-&H10", 0},
        {"&H7FFFFFFF", 2147483647.0},
    };
    for (const Row& r : rows) EXPECT_DOUBLE_EQ(Val(r.text), r.value) << r.text;
}

// Overflow clamps to plus or minus DBL_MAX instead of infinity, and underflow gives 0. The 300 hex
// digits stand for about 1200 bits, past the double range, so that case clamps too.
TEST(Val, StaysFiniteBeyondTheDoubleRange) {
    EXPECT_EQ(Val("1e999"), DBL_MAX);
    EXPECT_EQ(Val("-1e999"), -DBL_MAX);
    EXPECT_EQ(Val(QString(400, u'9')), DBL_MAX);
    EXPECT_EQ(Val("1e-999"), 0.0);
    EXPECT_EQ(Val("0.00001e-400"), 0.0);
    EXPECT_EQ(Val("&H" + QString(300, u'F')), DBL_MAX);
}

}  // namespace
}  // namespace tolvanix::platform
