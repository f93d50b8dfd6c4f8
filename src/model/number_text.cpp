#include "model/number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace sarvik {
namespace {

// First code point (the digit zero) of every run of ten Unicode decimal digits.
constexpr std::array<char32_t, 66> kDigitZeros = {
    0x30,    0x660,   0x6F0,   0x7C0,   0x966,   0x9E6,   0xA66,   0xAE6,   0xB66,   0xBE6,   0xC66,
    0xCE6,   0xD66,   0xDE6,   0xE50,   0xED0,   0xF20,   0x1040,  0x1090,  0x17E0,  0x1810,  0x1946,
    0x19D0,  0x1A80,  0x1A90,  0x1B50,  0x1BB0,  0x1C40,  0x1C50,  0xA620,  0xA8D0,  0xA900,  0xA9D0,
    0xA9F0,  0xAA50,  0xABF0,  0xFF10,  0x104A0, 0x10D30, 0x11066, 0x110F0, 0x11136, 0x111D0, 0x112F0,
    0x11450, 0x114D0, 0x11650, 0x116C0, 0x11730, 0x118E0, 0x11950, 0x11C50, 0x11D50, 0x11DA0, 0x16A60,
    0x16AC0, 0x16B50, 0x1D7CE, 0x1D7D8, 0x1D7E2, 0x1D7EC, 0x1D7F6, 0x1E140, 0x1E2F0, 0x1E950, 0x1FBF0,
};

int digit_value(char32_t c) {
    auto it = std::upper_bound(kDigitZeros.begin(), kDigitZeros.end(), c);
    if (it == kDigitZeros.begin()) {
        return -1;
    }
    char32_t zero = *(it - 1);
    return c - zero < 10 ? static_cast<int>(c - zero) : -1;
}

bool is_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Decodes one UTF-8 sequence at `pos`; returns false for a malformed one.
bool decode(std::string_view s, std::size_t& pos, char32_t& out) {
    auto b0 = static_cast<unsigned char>(s[pos]);
    int len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || pos + len > s.size()) {
        return false;
    }
    char32_t c = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (int i = 1; i < len; ++i) {
        auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80) {
            return false;
        }
        c = (c << 6) | (b & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return false;
    }
    pos += len;
    out = c;
    return true;
}

bool equals_ignore_case(std::string_view a, std::string_view lower) {
    return a.size() == lower.size() && std::equal(a.begin(), a.end(), lower.begin(), [](char x, char y) {
               return (x >= 'A' && x <= 'Z' ? x + 32 : x) == y;
           });
}

// A plain ASCII numeral without exponent ("1.920", "-12.5"), as the table's own cells hold it, read
// without the general translation; nullopt sends every other text, and any overflow, down the general path.
std::optional<double> read_plain_ascii(std::string_view s) {
    std::size_t start = !s.empty() && (s[0] == '+' || s[0] == '-') ? 1 : 0;
    std::size_t digits = 0;
    bool point = false;
    for (std::size_t i = start; i < s.size(); ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0) {
        return std::nullopt;
    }
    // from_chars takes a minus sign but no plus sign.
    const char* first = s.data() + (s[0] == '+' ? 1 : 0);
    const char* last = s.data() + s.size();
    double v = 0;
    auto res = std::from_chars(first, last, v);
    if (res.ec != std::errc() || res.ptr != last) {
        return std::nullopt;
    }
    return v;
}

// Where the first significant digit of a clean numeral ("-0.00123e-5") stands: 1 for the units, 0 for
// the tenths, -2 for the thousandths, exponent included. Only its sign matters, to tell an overflow from
// an underflow, so the exponent saturates far beyond any double.
long long decimal_magnitude(std::string_view s) {
    long long position = 0;
    bool found = false;
    bool after_point = false;
    std::size_t i = 0;
    for (; i < s.size() && s[i] != 'e'; ++i) {
        char c = s[i];
        if (c == '.') {
            after_point = true;
        } else if (c >= '0' && c <= '9') {
            if (!found && c != '0') {
                found = true;
            }
            if (found && !after_point) {
                ++position;
            } else if (!found && after_point) {
                --position;
            }
        }
    }
    long long exponent = 0;
    bool exponent_negative = false;
    if (i < s.size()) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            exponent_negative = s[i] == '-';
            ++i;
        }
        for (; i < s.size(); ++i) {
            exponent = std::min(exponent * 10 + (s[i] - '0'), 1'000'000'000'000LL);
        }
    }
    return position + (exponent_negative ? -exponent : exponent);
}

}  // namespace

std::string_view trim_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t pos = begin;
        char32_t c;
        if (!decode(text, pos, c) || !is_space(c)) {
            break;
        }
        begin = pos;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Step back over one UTF-8 sequence.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
            --start;
        }
        std::size_t pos = start;
        char32_t c;
        if (!decode(text, pos, c) || pos != end || !is_space(c)) {
            break;
        }
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::optional<double> parse_number_text(std::string_view text) {
    text = trim_space(text);
    if (std::optional<double> plain = read_plain_ascii(text)) {
        return plain;
    }
    // Translate to ASCII, digits of every script becoming '0'..'9'; anything else non-ASCII is refused.
    std::string ascii;
    ascii.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t c;
        if (!decode(text, pos, c)) {
            return std::nullopt;
        }
        if (c < 0x80) {
            ascii.push_back(static_cast<char>(c));
            continue;
        }
        int d = digit_value(c);
        if (d < 0) {
            return std::nullopt;
        }
        ascii.push_back(static_cast<char>('0' + d));
    }

    std::string_view s = ascii;
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (equals_ignore_case(s, "inf") || equals_ignore_case(s, "infinity")) {
        return negative ? -HUGE_VAL : HUGE_VAL;
    }
    if (equals_ignore_case(s, "nan")) {
        return negative ? -std::numeric_limits<double>::quiet_NaN()
                        : std::numeric_limits<double>::quiet_NaN();
    }

    // Decimal numeral: digits with at most one point and at least one digit, then an optional exponent.
    // Underscores stand only between two digits and are dropped.
    std::string clean;
    clean.reserve(s.size() + 1);
    if (negative) {
        clean.push_back('-');
    }
    auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0;
    int mantissa_digits = 0;
    bool seen_point = false;
    while (i < s.size()) {
        char c = s[i];
        if (is_digit(c)) {
            ++mantissa_digits;
        } else if (c == '.' && !seen_point) {
            seen_point = true;
        } else if (c == '_' && i > 0 && is_digit(s[i - 1]) && i + 1 < s.size() && is_digit(s[i + 1])) {
            ++i;
            continue;
        } else {
            break;
        }
        clean.push_back(c);
        ++i;
    }
    if (mantissa_digits == 0) {
        return std::nullopt;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        clean.push_back('e');
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            clean.push_back(s[i]);
            ++i;
        }
        int exponent_digits = 0;
        while (i < s.size()) {
            char c = s[i];
            if (is_digit(c)) {
                ++exponent_digits;
                clean.push_back(c);
            } else if (!(c == '_' && is_digit(s[i - 1]) && i + 1 < s.size() && is_digit(s[i + 1]))) {
                break;
            }
            ++i;
        }
        if (exponent_digits == 0) {
            return std::nullopt;
        }
    }
    if (i != s.size()) {
        return std::nullopt;
    }
    // from_chars reads '.' as the decimal point whatever locale the program runs in. A value beyond the
    // range of a double is infinity, one below it is zero, as for any typed value.
    double value = 0;
    const char* first = clean.data();
    const char* last = first + clean.size();
    auto res = std::from_chars(first, last, value);
    if (res.ec == std::errc::result_out_of_range) {
        value = decimal_magnitude(clean) > 0 ? HUGE_VAL : 0.0;
        return negative ? -value : value;
    }
    if (res.ec != std::errc() || res.ptr != last) {
        return std::nullopt;
    }
    return value;
}

}  // namespace sarvik
