// Decimal number text to double, as Python's float() reads it: correctly rounded, magnitudes beyond the
// double range become ±infinity and tiny ones the nearest subnormal or ±0.0.
#pragma once

#include <string_view>

namespace sarvik {

// `text` must be a JSON number (-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?); any length.
double decimal_to_double(std::string_view text);

}  // namespace sarvik
