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

}  // namespace

double decimal_to_double(std::string_view text) {
    double d = 0;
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
