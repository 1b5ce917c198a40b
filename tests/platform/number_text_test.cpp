// Single-precision numbers as the registry keeps them.
#include <gtest/gtest.h>

#include "platform/text/number_text.h"
#include "platform/text/val.h"

namespace tolvanix::platform {
namespace {

// Each case checks the exact text and that Val reads it back to the same float: -0.0 prints as "0"
// with no sign, and 1e7 prints all eight digits rather than an exponent.
TEST(SingleToText, PlainDecimalThatReadsBack) {
    const std::pair<float, const char*> cases[] = {
        {5910.0f, "5910"}, {5542.5f, "5542.5"}, {0.0f, "0"},        {-0.0f, "0"},    {-135.0f, "-135"},
        {0.1f, "0.1"},     {742.25f, "742.25"}, {1e7f, "10000000"}, {-7.5f, "-7.5"}, {15.0f, "15"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(SingleToText(value), text) << value;
        EXPECT_EQ(static_cast<float>(Val(SingleToText(value))), value) << value;
    }
    // Infinity and NaN have no plain decimal form, so both come out as "0".
    EXPECT_EQ(SingleToText(std::numeric_limits<float>::infinity()), "0");
    EXPECT_EQ(SingleToText(std::numeric_limits<float>::quiet_NaN()), "0");
}

}  // namespace
}  // namespace tolvanix::platform
