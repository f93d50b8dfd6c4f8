/*
 * Turns a double into its shortest round-trip text. Non-finite and moderate whole values are
 * handled first; the rest are split into bare digits and a decimal exponent, from which fixed or
 * exponent text is laid out. The string functions wrap write_shortest, which adds no terminating
 * null, so the returned end is the only mark of the length.
 */
#include "common/shortest.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace sarvik {

char* write_shortest(char* out, double v) {
    if (std::isnan(v)) {
        return std::copy_n("nan", 3, out);
    }
    if (std::isinf(v)) {
        return v < 0 ? std::copy_n("-inf", 4, out) : std::copy_n("inf", 3, out);
    }
    char* p = out;
    // Whole values below 1e15 are exact integers whose shortest digits are their own: 500 -> 500.0.
    if (std::fabs(v) < 1e15 && v == std::trunc(v)) {
        // The sign bit, unlike v < 0, also catches negative zero, giving "-0.0".
        if (std::signbit(v)) {
            *p++ = '-';
        }
        // 15 digits at most; the bound leaves room for ".0" in the compiler's eyes as well.
        p = std::to_chars(p, out + 24, static_cast<std::uint64_t>(std::fabs(v))).ptr;
        *p++ = '.';
        *p++ = '0';
        return p;
    }

    // Shortest digits in scientific form, then laid out as fixed or exponent text.
    char sci[40];
    auto res = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
    const char* s = sci;
    const char* end = res.ptr;
    if (*s == '-') {
        *p++ = '-';
        ++s;
    }
    const char* e = std::find(s, end, 'e');
    char digits[24];
    int n = 0;
    for (const char* q = s; q != e; ++q) {
        if (*q != '.') {
            digits[n++] = *q;
        }
    }
    int exponent = 0;
    // from_chars rejects a leading '+', so it is stepped over; a '-' is left to be parsed.
    std::from_chars(e[1] == '+' ? e + 2 : e + 1, end, exponent);

    if (exponent >= -4 && exponent < 16) {
        if (exponent < 0) {
            *p++ = '0';
            *p++ = '.';
            // 0.00012 has digits "12" and exponent -4, so three zeros follow the point.
            p = std::fill_n(p, -exponent - 1, '0');
            p = std::copy_n(digits, n, p);
        } else {
            int int_len = exponent + 1;
            // Whole values from 1e15 arrive here: 1.5e15 has digits "15" and int_len 16, so 14
            // zeros pad it before ".0".
            if (n <= int_len) {
                p = std::copy_n(digits, n, p);
                p = std::fill_n(p, int_len - n, '0');
                *p++ = '.';
                *p++ = '0';
            } else {
                // 123.45 has exponent 2, so three digits go before the point and "45" after it.
                p = std::copy_n(digits, int_len, p);
                *p++ = '.';
                p = std::copy_n(digits + int_len, n - int_len, p);
            }
        }
        return p;
    }
    *p++ = digits[0];
    if (n > 1) {
        *p++ = '.';
        p = std::copy_n(digits + 1, n - 1, p);
    }
    *p++ = 'e';
    *p++ = exponent < 0 ? '-' : '+';
    int mag = std::abs(exponent);
    // The exponent has at least two digits, as in 1e-05.
    if (mag < 10) {
        *p++ = '0';
    }
    p = std::to_chars(p, out + kShortestChars, mag).ptr;
    return p;
}

std::string format_shortest(double v) {
    char out[kShortestChars];
    return std::string(out, write_shortest(out, v));
}

void append_shortest(std::string& out, double v) {
    char buf[kShortestChars];
    out.append(buf, write_shortest(buf, v));
}

}  // namespace sarvik
