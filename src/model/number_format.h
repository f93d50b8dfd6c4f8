// Number formatting used everywhere a number is shown or written: the shortest text that reads back as
// the same double, and fixed decimals correctly rounded from the exact binary value.
#pragma once

#include <string>

namespace sarvik {

// Shortest round-trip text; whole values keep ".0" (500.0); exponent form below 1e-4 and from 1e16
// (1e-05, 1e+16); "inf", "-inf" and "nan" for the non-finite values.
std::string format_shortest(double v);

// Fixed-point text with `decimals` places, correctly rounded from the exact value (0.15 -> "0.150").
std::string format_fixed(double v, int decimals);

// The value rounded to `decimals` places, an exact half going to the even digit (0.125 -> 0.12).
double round_to(double v, int decimals);

}  // namespace sarvik
