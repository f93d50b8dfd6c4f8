// The shortest text that reads back as the same double, laid out as Python's repr() writes a float.
#pragma once

#include <string>

namespace sarvik {

// Shortest round-trip text; whole values keep ".0" (500.0); exponent form below 1e-4 and from 1e16
// (1e-05, 1e+16); "inf", "-inf" and "nan" for the non-finite values.
std::string format_shortest(double v);

// The same text written at `out`, which has room for kShortestChars characters; returns its end.
inline constexpr int kShortestChars = 48;
char* write_shortest(char* out, double v);

// The same text appended to `out`, for texts built piece by piece without temporaries.
void append_shortest(std::string& out, double v);

}  // namespace sarvik
