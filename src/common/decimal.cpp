#include "common/decimal.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

namespace sarvik {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Whether a JSON number out of the double range is large (true) or tiny (false): the power of ten of
// its first significant digit decides, since the range spans about 10^-324 to 10^308.
bool beyond_largest(std::string_view s) {
    std::size_t i = s.starts_with('-') ? 1 : 0;
    std::int64_t magnitude = 0;  // position of the first significant digit relative to the point
    bool significant = false;
    for (; i < s.size() && is_digit(s[i]); ++i) {
        if (s[i] != '0' || significant) {
            significant = true;
            ++magnitude;
        }
    }
    if (i < s.size() && s[i] == '.') {
        for (++i; i < s.size() && is_digit(s[i]); ++i) {
            if (!significant) {
                if (s[i] != '0') {
                    significant = true;
                } else {
                    --magnitude;
                }
            }
        }
    }
    std::int64_t exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool negative = i < s.size() && s[i] == '-';
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
            ++i;
        }
        // Saturate: beyond a billion the answer no longer changes.
        constexpr std::int64_t kCap = 1'000'000'000'000;
        for (; i < s.size() && is_digit(s[i]); ++i) {
            if (exponent < kCap) {
                exponent = exponent * 10 + (s[i] - '0');
            }
        }
        if (negative) {
            exponent = -exponent;
        }
    }
    return magnitude + exponent > 0;
}

// The usual short number exactly: with at most 19 digits, a digit value up to 2^53 and a power of ten
// up to 10^22 in size, both are doubles without rounding, so the one product or quotient is the
// correctly rounded value. False when the text is not of that kind.
bool short_decimal(std::string_view s, double& out) {
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    std::size_t i = 0;
    const bool negative = !s.empty() && s[0] == '-';
    i += negative ? 1 : 0;
    std::uint64_t m = 0;
    int digits = 0;
    int scale = 0;  // the power of ten the digits are multiplied by
    for (; i < s.size() && is_digit(s[i]); ++i, ++digits) {
        m = m * 10 + static_cast<unsigned>(s[i] - '0');
    }
    if (i < s.size() && s[i] == '.') {
        for (++i; i < s.size() && is_digit(s[i]); ++i, ++digits, --scale) {
            m = m * 10 + static_cast<unsigned>(s[i] - '0');
        }
    }
    if (digits > 19 || m > (std::uint64_t{1} << 53)) {
        return false;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        const bool down = i < s.size() && s[i] == '-';
        i += i < s.size() && (s[i] == '-' || s[i] == '+') ? 1 : 0;
        int e = 0;
        for (; i < s.size() && is_digit(s[i]); ++i) {
            if (e > 100) {
                return false;
            }
            e = e * 10 + (s[i] - '0');
        }
        scale += down ? -e : e;
    }
    if (i != s.size() || scale < -22 || scale > 22) {
        return false;
    }
    const double v = static_cast<double>(m);
    const double r = scale < 0 ? v / kPowers[-scale] : v * kPowers[scale];
    out = negative ? -r : r;
    return true;
}

}  // namespace

double decimal_to_double(std::string_view text) {
    double d = 0;
    if (short_decimal(text, d)) {
        return d;
    }
    auto res = std::from_chars(text.data(), text.data() + text.size(), d, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        bool negative = text.starts_with('-');
        if (beyond_largest(text)) {
            d = std::numeric_limits<double>::infinity();
        } else {
            d = 0.0;
        }
        return negative ? -d : d;
    }
    return d;
}

}  // namespace sarvik
