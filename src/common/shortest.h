// The shortest text that reads back as the same double, laid out as Python's repr() writes a float.
#pragma once

#include <string>

namespace sarvik {

// Shortest round-trip text; whole values keep ".0" (500.0); exponent form below 1e-4 and from 1e16
// (1e-05, 1e+16); "inf", "-inf" and "nan" for the non-finite values.
std::string format_shortest(double v);

}  // namespace sarvik
