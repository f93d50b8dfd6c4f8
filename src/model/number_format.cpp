#include "model/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>
#include <system_error>

namespace sarvik {
namespace {

constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr int kMaxFastDecimals = 15;

// |v| × 10^decimals rounded to the nearest integer, an exact half to even, judged on the exact product
// (the product's rounding error is recovered with fma). Every table figure goes through here, so it must
// be cheap; it answers false where the integer would not stay exact, and the caller takes the slow path.
bool round_scaled(double v, int decimals, std::uint64_t& out) {
    if (decimals < 0 || decimals > kMaxFastDecimals) {
        return false;
    }
    double a = std::fabs(v);
    double scale = kPow10[decimals];
    double p = a * scale;
    if (!(p < 0x1p52)) {
        return false;
    }
    double err = std::fma(a, scale, -p);  // a × scale == p + err exactly
    double whole = std::floor(p);
    // Both terms are multiples of p's last place, so the difference is exact and |err| never outweighs it.
    double t = (p - whole) - 0.5;
    auto k = static_cast<std::uint64_t>(whole);  // exact: whole < 2^52
    bool up = t > 0 || (t == 0 && (err > 0 || (err == 0 && (k & 1) != 0)));
    out = k + (up ? 1 : 0);
    return true;
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The decimal digits of k written backwards so that they end at `end`, two at a time: returns where they
// begin.
char* write_whole(char* end, std::uint64_t k) {
    char* p = end;
    while (k >= 100) {
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * (k % 100), 2);
        k /= 100;
    }
    if (k >= 10) {
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * k, 2);
    } else {
        *--p = static_cast<char>('0' + k);
    }
    return p;
}

std::string fixed_slow(double v, int decimals) {
    // Wide enough for the largest double with its sign, point and every requested place.
    std::string buf(static_cast<std::size_t>(std::max(decimals, 0)) + 330, '\0');
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, decimals);
    buf.resize(static_cast<std::size_t>(res.ptr - buf.data()));
    return buf;
}

// The fixed text when its digits fit the fast path, written backwards so that it ends at `end` (room for
// 48 characters before it): returns where it begins, or nullptr when the caller must take the slow path.
char* write_fixed_fast(char* end, double v, int decimals) {
    if (std::isnan(v)) {
        return std::copy_backward(std::begin("nan"), std::end("nan") - 1, end);
    }
    if (std::isinf(v)) {
        return v < 0 ? std::copy_backward(std::begin("-inf"), std::end("-inf") - 1, end)
                     : std::copy_backward(std::begin("inf"), std::end("inf") - 1, end);
    }
    std::uint64_t k;
    if (!round_scaled(v, decimals, k)) {
        return nullptr;
    }
    char* p = end;
    int places = decimals;
    for (; places >= 2; places -= 2) {
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * (k % 100), 2);
        k /= 100;
    }
    if (places == 1) {
        *--p = static_cast<char>('0' + k % 10);
        k /= 10;
    }
    if (decimals > 0) {
        *--p = '.';
    }
    // At least one digit before the point: 0.150, not .150.
    p = write_whole(p, k);
    if (std::signbit(v)) {
        *--p = '-';
    }
    return p;
}

}  // namespace

std::string format_fixed(double v, int decimals) {
    char buf[48];
    char* start = write_fixed_fast(std::end(buf), v, decimals);
    return start != nullptr ? std::string(start, std::end(buf)) : fixed_slow(v, decimals);
}

void append_fixed(std::string& out, double v, int decimals) {
    char buf[48];
    char* start = write_fixed_fast(std::end(buf), v, decimals);
    if (start != nullptr) {
        out.append(start, std::end(buf));
    } else {
        out += fixed_slow(v, decimals);
    }
}

void append_rounded(std::string& out, double v, int decimals) {
    // round_to gives the double nearest to k / 10^d; with at most 15 significant digits that decimal is
    // also the shortest text of the double, so its digits are written directly.
    std::uint64_t k;
    if (!std::isfinite(v) || !round_scaled(v, decimals, k) || k >= 1'000'000'000'000'000ull) {
        append_shortest(out, round_to(v, decimals));
        return;
    }
    // Written backwards: the places without their trailing zeros (at least one), the point, the whole part.
    char buf[48];
    char* const end = std::end(buf);
    char* p = end;
    const auto scale = static_cast<std::uint64_t>(kPow10[decimals]);
    std::uint64_t frac = k % scale;
    if (frac == 0) {
        *--p = '0';
    } else {
        int places = decimals;
        for (; frac % 10 == 0; frac /= 10) {
            --places;
        }
        for (; places > 0; --places) {
            *--p = static_cast<char>('0' + frac % 10);
            frac /= 10;
        }
    }
    *--p = '.';
    p = write_whole(p, k / scale);
    if (std::signbit(v)) {
        *--p = '-';
    }
    out.append(p, end);
}

double round_to(double v, int decimals) {
    if (!std::isfinite(v)) {
        return v;
    }
    // The correctly rounded decimal k / 10^d read back is the double nearest to it, which is what the
    // division of the two exact doubles gives.
    std::uint64_t k;
    if (round_scaled(v, decimals, k)) {
        return std::copysign(static_cast<double>(k) / kPow10[decimals], v);
    }
    std::string text = fixed_slow(v, decimals);
    double out = 0;
    std::from_chars(text.data(), text.data() + text.size(), out);
    return out;
}

ExactDecimal shown_figure(double v, int decimals) {
    return ExactDecimal::parse(format_fixed(v, decimals)).value_or(ExactDecimal::not_a_number());
}

}  // namespace sarvik
