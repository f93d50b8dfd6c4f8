// Number formatting used everywhere a number is shown or written: the shortest text that reads back as
// the same double, and fixed decimals correctly rounded from the exact binary value.
#pragma once

#include <string>

#include "common/exact_decimal.h"
#include "common/shortest.h"

namespace sarvik {

// Fixed-point text with `decimals` places, correctly rounded from the exact value (0.15 -> "0.150").
std::string format_fixed(double v, int decimals);

// format_fixed appended to `out`, for texts built piece by piece without temporaries.
void append_fixed(std::string& out, double v, int decimals);
// format_shortest(round_to(v, decimals)) appended to `out`, without the round trip through a double.
void append_rounded(std::string& out, double v, int decimals);

// A figure exactly as it is shown with `decimals` places (format_fixed), as an exact decimal: what sums
// and products of shown figures are made of.
ExactDecimal shown_figure(double v, int decimals);

// The value rounded to `decimals` places, an exact half going to the even digit (0.125 -> 0.12).
double round_to(double v, int decimals);

}  // namespace sarvik
