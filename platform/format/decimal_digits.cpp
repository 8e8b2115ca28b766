/*
 * Turns a long double into a DecimalDigits (sign, digit string, power of ten) and rounds that form
 * in place, half away from zero. Decompose prints the magnitude in printf's exponent form, keeps
 * its digits and shifts the printed exponent into the 0.ddd form, then rounds to kGeneratedDigits.
 * RoundDigits and RoundToDecimals both end in RoundOnce, and when fewer than kDecisionDigits are
 * wanted they first round to kDecisionDigits. Each path ends by stripping trailing zeros, so an
 * empty digit string always means zero.
 */
#include "platform/format/decimal_digits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace platform::detail {

namespace {

// Keeps the no-trailing-zero rule; an all-zero or empty string becomes the zero form, and its
// exponent is reset to 0 too.
void StripTrailingZeros(DecimalDigits& number) {
    const auto last = number.digits.find_last_not_of('0');
    if (last == std::string::npos) {
        number.digits.clear();
        number.exponent = 0;
    } else {
        number.digits.resize(last + 1);
    }
}

}  // namespace

DecimalDigits Decompose(long double value) {
    DecimalDigits number;
    number.negative = std::signbit(value);
    if (value == 0.0L) {
        return number;
    }
    char text[96];
    // "d.ddd...de+XXXX": glibc prints the exact expansion correctly rounded at the last digit.
    const int length = std::snprintf(text, sizeof text, "%.47Le", std::fabs(value));
    // An encoding error or a truncated buffer leaves the digits empty, so the result reads as zero
    // with the value's sign.
    if (length <= 0 || length >= static_cast<int>(sizeof text)) {
        return number;
    }
    number.digits.reserve(48);
    int i = 0;
    for (; text[i] != '\0' && text[i] != 'e'; ++i) {
        if (text[i] >= '0' && text[i] <= '9') {
            number.digits.push_back(text[i]);
        }
    }
    // printf gives d.ddd × 10^X, the struct stores 0.dddd × 10^exponent, hence X + 1: "1.5e+02"
    // gives digits "15" and exponent 3.
    number.exponent = (text[i] == 'e' ? std::atoi(text + i + 1) : 0) + 1;
    StripTrailingZeros(number);
    RoundOnce(number, kGeneratedDigits);
    return number;
}

void RoundDigits(DecimalDigits& number, int count) {
    // The pre-rounding applies only when the target is below kDecisionDigits and more digits than
    // that exist, so short inputs round once.
    if (count<kDecisionDigits&& static_cast<int>(number.digits.size())> kDecisionDigits) {
        RoundDigits(number, kDecisionDigits);
    }
    RoundOnce(number, count);
}

void RoundOnce(DecimalDigits& number, int count) {
    if (number.IsZero()) {
        return;
    }
    // Count 0 falls through on purpose: with digits "7" and exponent 0 (0.7) the first digit
    // rounds up to "1" with exponent 1.
    if (count < 0) {
        number.digits.clear();
        number.exponent = 0;
        return;
    }
    if (static_cast<int>(number.digits.size()) <= count) {
        return;
    }
    // Only the first dropped digit decides. "996" to 2 digits: '6' rounds up, the carry turns "99"
    // into "00", a leading '1' is inserted and the exponent grows, leaving "1" after stripping.
    const bool up = number.digits[static_cast<std::size_t>(count)] >= '5';
    number.digits.resize(static_cast<std::size_t>(count));
    if (up) {
        int i = count - 1;
        while (i >= 0 && number.digits[static_cast<std::size_t>(i)] == '9') {
            number.digits[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i < 0) {
            number.digits.insert(number.digits.begin(), '1');
            ++number.exponent;
        } else {
            ++number.digits[static_cast<std::size_t>(i)];
        }
    }
    StripTrailingZeros(number);
}

void RoundToDecimals(DecimalDigits& number, int decimals, int maxSignificant) {
    // The count of digits to keep depends on the exponent, which the first rounding may change
    // (0.000999...9 becomes 0.001).
    DecimalDigits decided = number;
    RoundOnce(decided, kDecisionDigits);
    // Example: 123.456 has exponent 3, so 2 decimals keep 5 digits, "12346". For 0.004 (exponent
    // -2) the count is 0 and the first digit '4' rounds it to zero.
    const int count = static_cast<int>(
        std::min<long long>(static_cast<long long>(decided.exponent) + decimals, maxSignificant));
    // The pre-rounded copy replaces the number only where RoundDigits would also have pre-rounded,
    // so both paths agree.
    if (count < kDecisionDigits) {
        number = decided;
    }
    RoundOnce(number, count);
}

}  // namespace platform::detail
