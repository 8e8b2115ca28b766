#pragma once

// A finite number as its rounded decimal digits, the common ground of the number formats.
// It formats nothing itself and takes no locale.

#include <string>

namespace platform::detail {

// A finite number as its decimal digits: value = 0.d1 d2 d3 ... × 10^exponent. No leading or
// trailing zero digits; no digits at all means zero.
struct DecimalDigits {
    bool negative = false;
    std::string digits;
    int exponent = 0;

    bool IsZero() const { return digits.empty(); }
};

constexpr int kGeneratedDigits = 21;
// Rounding to fewer digits than this first rounds to this many, as the library does: the
// extended nearest 2.675 (2.67499999999999999995...) shows as 2.68 with two decimals.
constexpr int kDecisionDigits = 19;

// The value rounded (half away from zero) to kGeneratedDigits significant digits, as the
// run-time library's digit generator gives it. Computed from the first 48 digits of the exact
// binary expansion, which is enough to see past every difference between an 80-bit value and a
// decimal tie.
DecimalDigits Decompose(long double value);

// Keeps `count` significant digits, rounding half away from zero; count <= 0 keeps none
// (count 0 may still round up to one digit).
void RoundOnce(DecimalDigits& number, int count);
// RoundOnce after the library's first rounding to kDecisionDigits (see there).
void RoundDigits(DecimalDigits& number, int count);

// Keeps `decimals` digits after the point (at most `maxSignificant` digits in all), rounding as
// RoundDigits does.
void RoundToDecimals(DecimalDigits& number, int decimals, int maxSignificant);

}  // namespace platform::detail
