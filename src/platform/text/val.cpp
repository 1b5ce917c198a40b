/*
 * Reads the leading number of a text. Blanks, tabs and line feeds are dropped first. Then either
 * an &H or &O whole number is read digit by digit, or the longest decimal prefix is found by hand
 * and parsed by from_chars. A result beyond the double range becomes DBL_MAX or zero, chosen by
 * the decimal magnitude of the first significant digit.
 */
#include "platform/text/val.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <string>

namespace tolvanix::platform {
namespace {

bool Skipped(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n';
}

// The characters that take part in the reading, in order, with the skipped
// ones left out. Anything outside ASCII ends the number anyway.
std::string Significant(const QString& text) {
    std::string s;
    s.reserve(static_cast<size_t>(text.size()));
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (Skipped(c)) continue;
        // A non-ASCII character becomes 0x7F, which is no digit, sign, point or exponent letter,
        // so it ends the number where it stands.
        s.push_back(c < 0x80 ? static_cast<char>(c) : '\x7F');
    }
    return s;
}

int DigitValue(char c, int radix) {
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    // A digit too big for the radix, such as 8 in octal, counts as none and ends the read.
    return v < radix ? v : -1;
}

double ReadRadix(const std::string& s, size_t i, int radix) {
    double v = 0.0;
    for (; i < s.size(); ++i) {
        const int d = DigitValue(s[i], radix);
        if (d < 0) break;
        v = v * radix + d;
    }
    // Enough digits push v to infinity, which reads as DBL_MAX.
    return std::isfinite(v) ? v : DBL_MAX;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

double Val(const QString& text) {
    const std::string s = Significant(text);
    if (s.size() >= 2 && s[0] == '&') {
        if (s[1] == 'H' || s[1] == 'h') return ReadRadix(s, 2, 16);
        if (s[1] == 'O' || s[1] == 'o') return ReadRadix(s, 2, 8);
        // Any other character after "&", as in "&B1", reads 0.
        return 0.0;
    }

    // Find the longest leading number: sign, digits, ".", digits, exponent.
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    const size_t mantissaStart = i;
    size_t intDigits = 0;
    size_t leadingZeros = 0;  // zeros before the first significant digit
    bool significantSeen = false;
    while (i < s.size() && IsDigit(s[i])) {
        if (!significantSeen && s[i] == '0')
            ++leadingZeros;
        else
            significantSeen = true;
        ++intDigits, ++i;
    }
    size_t fracDigits = 0;
    size_t fracLeadingZeros = 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) {
            if (!significantSeen && s[i] == '0')
                ++fracLeadingZeros;
            else
                significantSeen = true;
            ++fracDigits, ++i;
        }
    }
    // A sign or point with no digit, such as "-.", reads 0.
    if (intDigits + fracDigits == 0) return 0.0;
    const size_t mantissaEnd = i;
    long long exponent = 0;
    size_t end = mantissaEnd;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        size_t j = i + 1;
        bool expNegative = false;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) expNegative = s[j++] == '-';
        // An E with no digits after it stays outside the number, so "1E+" reads 1.
        if (j < s.size() && IsDigit(s[j])) {
            while (j < s.size() && IsDigit(s[j])) {
                // The cap keeps a long exponent from overflowing. It only feeds the magnitude test
                // below, since from_chars reads the exponent digits themselves.
                if (exponent < 100000) exponent = exponent * 10 + (s[j] - '0');
                ++j;
            }
            if (expNegative) exponent = -exponent;
            end = j;
        }
    }
    // When the mantissa holds only zeros, as in "-0.00E999", the result is -0 without parsing.
    if (!significantSeen) return negative ? -0.0 : 0.0;

    // from_chars reads "." whatever the locale, and needs no sign handling
    // beyond a leading "-".
    std::string number = s.substr(mantissaStart, end - mantissaStart);
    if (!number.empty() && number[0] == '.') number.insert(number.begin(), '0');
    double v = 0.0;
    const auto res = std::from_chars(number.data(), number.data() + number.size(), v);
    // For example, "123E400" gives 3 + 400 = 403 > 0, so DBL_MAX, and "0.001E-400" gives -400 - 2
    // = -402, so 0.
    if (res.ec == std::errc::result_out_of_range) {
        // Decimal magnitude of the first significant digit decides which way.
        const long long magnitude = intDigits > leadingZeros
                                        ? static_cast<long long>(intDigits - leadingZeros) + exponent
                                        : exponent - static_cast<long long>(fracLeadingZeros);
        v = magnitude > 0 ? DBL_MAX : 0.0;
    } else if (res.ec != std::errc()) {
        v = 0.0;
    }
    // The sign is applied last, so "-1E999" gives -DBL_MAX.
    return negative ? -v : v;
}

}  // namespace tolvanix::platform
