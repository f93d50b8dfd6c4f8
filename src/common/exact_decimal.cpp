/*
 * Represents a decimal number as a sign, a power of ten and a coefficient cut into limbs of nine
 * digits, and computes on those parts with integer arithmetic. The free functions at the top work
 * on bare limb vectors, least significant limb first; the class adds sign, exponent and the
 * non-finite kinds around them. Operations that build a new coefficient end in trim(), which moves
 * trailing zeros into the exponent. Rounding and printing work on the digit string from digits(),
 * and comparison looks at the sign of a difference.
 */
#include "common/exact_decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "common/decimal.h"
#include "common/shortest.h"

namespace sarvik {
namespace {

constexpr std::uint32_t kBase = 1'000'000'000;
constexpr int kBaseDigits = 9;
constexpr std::uint32_t kPow10[] = {1,      10,      100,      1000,      10000,
                                    100000, 1000000, 10000000, 100000000, 1000000000};
// Exponents beyond this are refused when reading text: nothing a job holds comes near it.
constexpr int kMaxExponent = 100'000;

using Limbs = std::vector<std::uint32_t>;

// Restores the rule that the top limb is not zero, on which compare_limbs(), digits() and trim()
// rely; zero itself is the empty vector.
void trim_limbs(Limbs& a) {
    while (!a.empty() && a.back() == 0) {
        a.pop_back();
    }
}

// a × m + carry, m below the base.
void mul_small(Limbs& a, std::uint32_t m, std::uint32_t carry = 0) {
    std::uint64_t c = carry;
    for (std::uint32_t& limb : a) {
        std::uint64_t v = static_cast<std::uint64_t>(limb) * m + c;
        limb = static_cast<std::uint32_t>(v % kBase);
        c = v / kBase;
    }
    if (c != 0) {
        a.push_back(static_cast<std::uint32_t>(c));
    }
}

// a × 10^k, k ≥ 0.
Limbs times_pow10(Limbs a, int k) {
    if (a.empty() || k == 0) {
        return a;
    }
    // The power splits into whole limbs and a rest: for k = 20 the limbs are multiplied by 10^2
    // and two zero limbs, worth 10^18, go in below. An empty coefficient has returned above, since
    // zero limbs alone would break the rule on the top limb.
    mul_small(a, kPow10[k % kBaseDigits]);
    a.insert(a.begin(), static_cast<std::size_t>(k / kBaseDigits), 0u);
    return a;
}

// Only right for trimmed limbs: the longer vector is taken as the larger number without a look at
// its limbs. With equal lengths the highest limb that differs decides.
int compare_limbs(const Limbs& a, const Limbs& b) {
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    for (std::size_t i = a.size(); i-- > 0;) {
        if (a[i] != b[i]) {
            return a[i] < b[i] ? -1 : 1;
        }
    }
    return 0;
}

Limbs add_limbs(const Limbs& a, const Limbs& b) {
    // The extra limb takes the last carry. Two limbs and a carry make at most 1,999,999,999, which
    // fits 32 bits, so the carry is 0 or 1.
    Limbs out(std::max(a.size(), b.size()) + 1, 0);
    std::uint32_t carry = 0;
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        std::uint32_t v = carry + (i < a.size() ? a[i] : 0) + (i < b.size() ? b[i] : 0);
        carry = v >= kBase ? 1 : 0;
        out[i] = v - carry * kBase;
    }
    out.back() = carry;
    trim_limbs(out);
    return out;
}

// a − b with a ≥ b.
Limbs sub_limbs(const Limbs& a, const Limbs& b) {
    Limbs out(a.size(), 0);
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::int64_t v = static_cast<std::int64_t>(a[i]) - (i < b.size() ? b[i] : 0) - borrow;
        borrow = v < 0 ? 1 : 0;
        out[i] = static_cast<std::uint32_t>(v + borrow * kBase);
    }
    trim_limbs(out);
    return out;
}

Limbs mul_limbs(const Limbs& a, const Limbs& b) {
    if (a.empty() || b.empty()) {
        return {};
    }
    // Schoolbook multiplication: row i adds a[i] × b, shifted by i limbs. Each row brings the
    // slots it passes back below the base, so a slot, a limb product and a carry together stay far
    // below 2^64.
    std::vector<std::uint64_t> acc(a.size() + b.size(), 0);
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < b.size(); ++j) {
            std::uint64_t v = acc[i + j] + static_cast<std::uint64_t>(a[i]) * b[j] + carry;
            acc[i + j] = v % kBase;
            carry = v / kBase;
        }
        acc[i + b.size()] += carry;
    }
    Limbs out(acc.size());
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < acc.size(); ++i) {
        std::uint64_t v = acc[i] + carry;
        out[i] = static_cast<std::uint32_t>(v % kBase);
        carry = v / kBase;
    }
    trim_limbs(out);
    return out;
}

// Cuts the text from its end into groups of nine, so only the top group may be shorter:
// "1234567890123" becomes 567890123 and then 1234. Leading zeros vanish in the trim, and empty
// text gives zero.
Limbs limbs_of_digits(std::string_view digits) {
    Limbs out;
    for (std::size_t end = digits.size(); end > 0;) {
        std::size_t begin = end >= kBaseDigits ? end - kBaseDigits : 0;
        std::uint32_t v = 0;
        for (std::size_t i = begin; i < end; ++i) {
            v = v * 10 + static_cast<std::uint32_t>(digits[i] - '0');
        }
        out.push_back(v);
        end = begin;
    }
    trim_limbs(out);
    return out;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

ExactDecimal::ExactDecimal(std::int64_t v) {
    negative_ = v < 0;
    // The magnitude as unsigned, so the most negative value has one too.
    std::uint64_t m = negative_ ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    while (m != 0) {
        limbs_.push_back(static_cast<std::uint32_t>(m % kBase));
        m /= kBase;
    }
}

ExactDecimal ExactDecimal::infinity(bool negative) {
    ExactDecimal d;
    d.kind_ = Kind::Infinite;
    d.negative_ = negative;
    return d;
}

ExactDecimal ExactDecimal::not_a_number() {
    ExactDecimal d;
    d.kind_ = Kind::NaN;
    return d;
}

std::optional<ExactDecimal> ExactDecimal::parse(std::string_view text) {
    bool negative = false;
    std::string_view s = text;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s == "inf") {
        return infinity(negative);
    }
    if (s == "nan") {
        return not_a_number();
    }
    std::string digits;
    int exponent = 0;
    std::size_t i = 0;
    bool any = false;
    for (; i < s.size() && is_digit(s[i]); ++i) {
        digits += s[i];
        any = true;
    }
    if (i < s.size() && s[i] == '.') {
        for (++i; i < s.size() && is_digit(s[i]); ++i) {
            digits += s[i];
            --exponent;
            any = true;
        }
    }
    // One digit on either side of the point is enough, so "5." and ".5" are read, while "." or a
    // lone sign gives nothing.
    if (!any) {
        return std::nullopt;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool minus = false;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
            minus = s[i] == '-';
            ++i;
        }
        int e = 0;
        auto [end, ec] = std::from_chars(s.data() + i, s.data() + s.size(), e);
        if (ec != std::errc() || end == s.data() + i || e > kMaxExponent) {
            return std::nullopt;
        }
        i = static_cast<std::size_t>(end - s.data());
        // For "1.25e-3" the digits are 125 and the exponent is -2 from the fraction, then -5,
        // which is 0.00125.
        exponent += minus ? -e : e;
    }
    if (i != s.size()) {
        return std::nullopt;
    }
    ExactDecimal d;
    d.limbs_ = limbs_of_digits(digits);
    d.exponent_ = exponent;
    d.negative_ = negative;
    d.trim();
    return d;
}

ExactDecimal ExactDecimal::of_shortest(double v) {
    char buf[kShortestChars];
    char* end = write_shortest(buf, v);
    // The shortest text is always one parse() reads.
    return *parse(std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

ExactDecimal ExactDecimal::operator-() const {
    ExactDecimal d = *this;
    if (kind_ != Kind::NaN) {
        d.negative_ = !negative_;
    }
    return d;
}

ExactDecimal operator+(const ExactDecimal& a, const ExactDecimal& b) {
    using Kind = ExactDecimal::Kind;
    if (a.kind_ == Kind::NaN || b.kind_ == Kind::NaN) {
        return ExactDecimal::not_a_number();
    }
    if (a.kind_ == Kind::Infinite || b.kind_ == Kind::Infinite) {
        if (a.kind_ == Kind::Infinite && b.kind_ == Kind::Infinite && a.negative_ != b.negative_) {
            return ExactDecimal::not_a_number();
        }
        return a.kind_ == Kind::Infinite ? a : b;
    }
    // Zero has no digits to align. Without these returns 0 + 1e90000 would bring the second
    // operand down to exponent 0 and build 10,000 zero limbs.
    if (a.is_zero()) {
        return b;
    }
    if (b.is_zero()) {
        return a;
    }
    // Both coefficients go to the smaller exponent, which loses no digit: 1.5 + 0.25 is 15 × 10^-1
    // and 25 × 10^-2, aligned to 150 and 25 and summed to 175 × 10^-2. The further apart the
    // exponents, the longer the aligned coefficient gets.
    int exponent = std::min(a.exponent_, b.exponent_);
    Limbs x = times_pow10(a.limbs_, a.exponent_ - exponent);
    Limbs y = times_pow10(b.limbs_, b.exponent_ - exponent);
    ExactDecimal out;
    out.exponent_ = exponent;
    if (a.negative_ == b.negative_) {
        out.limbs_ = add_limbs(x, y);
        out.negative_ = a.negative_;
    } else if (compare_limbs(x, y) >= 0) {
        // Signs differ: the smaller magnitude is taken from the larger, as sub_limbs() needs, and
        // the sign of the larger one stays.
        out.limbs_ = sub_limbs(x, y);
        out.negative_ = a.negative_;
    } else {
        out.limbs_ = sub_limbs(y, x);
        out.negative_ = b.negative_;
    }
    out.trim();
    return out;
}

ExactDecimal operator*(const ExactDecimal& a, const ExactDecimal& b) {
    using Kind = ExactDecimal::Kind;
    bool negative = a.negative_ != b.negative_;
    if (a.kind_ == Kind::NaN || b.kind_ == Kind::NaN) {
        return ExactDecimal::not_a_number();
    }
    if (a.kind_ == Kind::Infinite || b.kind_ == Kind::Infinite) {
        // Zero times infinity has no value, as in IEEE arithmetic; infinity times any other number
        // follows the sign rule of a finite product.
        if (a.is_zero() || b.is_zero()) {
            return ExactDecimal::not_a_number();
        }
        return ExactDecimal::infinity(negative);
    }
    ExactDecimal out;
    out.limbs_ = mul_limbs(a.limbs_, b.limbs_);
    out.exponent_ = a.exponent_ + b.exponent_;
    out.negative_ = negative;
    out.trim();
    return out;
}

ExactDecimal ExactDecimal::scaled(int power) const {
    ExactDecimal d = *this;
    if (is_finite() && !is_zero()) {
        d.exponent_ += power;
    }
    return d;
}

std::string ExactDecimal::digits() const {
    if (limbs_.empty()) {
        return "0";
    }
    // Only the top limb is written as it is. The lower ones are padded to nine digits, or the
    // limbs 5 and 1 would read "15" instead of "1000000005".
    std::string out = std::to_string(limbs_.back());
    for (std::size_t i = limbs_.size() - 1; i-- > 0;) {
        std::string part = std::to_string(limbs_[i]);
        out.append(kBaseDigits - part.size(), '0');
        out += part;
    }
    return out;
}

int ExactDecimal::digit_count() const {
    if (limbs_.empty()) {
        return 0;
    }
    int n = (static_cast<int>(limbs_.size()) - 1) * kBaseDigits;
    for (std::uint32_t top = limbs_.back(); top != 0; top /= 10) {
        ++n;
    }
    return n;
}

// Drops trailing zero digits into the exponent, so equal values have one form.
void ExactDecimal::trim() {
    if (limbs_.empty()) {
        exponent_ = 0;
        return;
    }
    // This search ends only because the top limb is not zero, so limbs must come here without
    // leading zero limbs.
    std::size_t zero_limbs = 0;
    while (limbs_[zero_limbs] == 0) {
        ++zero_limbs;
    }
    if (zero_limbs > 0) {
        limbs_.erase(limbs_.begin(), limbs_.begin() + static_cast<std::ptrdiff_t>(zero_limbs));
        exponent_ += static_cast<int>(zero_limbs) * kBaseDigits;
    }
    int k = 0;
    while (k < kBaseDigits - 1 && limbs_[0] % kPow10[k + 1] == 0) {
        ++k;
    }
    if (k > 0) {
        // Long division by 10^k from the top limb down, with each remainder carried into the next
        // limb. Limbs 500000000 and 12 with k = 8 become 125 and 0; the 0 on top is dropped and
        // the exponent grows by 8.
        std::uint32_t carry = 0;
        for (std::size_t i = limbs_.size(); i-- > 0;) {
            std::uint64_t v = static_cast<std::uint64_t>(carry) * kBase + limbs_[i];
            limbs_[i] = static_cast<std::uint32_t>(v / kPow10[k]);
            carry = static_cast<std::uint32_t>(v % kPow10[k]);
        }
        trim_limbs(limbs_);
        exponent_ += k;
    }
}

ExactDecimal ExactDecimal::rounded(int decimals) const {
    return rounded(decimals, true);
}

ExactDecimal ExactDecimal::rounded_half_away(int decimals) const {
    return rounded(decimals, false);
}

ExactDecimal ExactDecimal::rounded(int decimals, bool half_even) const {
    if (!is_finite() || is_zero() || exponent_ >= -decimals) {
        return *this;
    }
    // The coefficient loses its last drop digits. 2.345 to two places is 2345 × 10^-3 with drop =
    // 1: kept is 234, first is 5 and nothing follows, so the half goes to the even 2.34, or to
    // 2.35 when halves go away from zero. When drop equals the digit count, kept is empty but
    // first still decides, so 0.7 gives 1; when it is larger, the result is zero.
    int drop = -decimals - exponent_;
    std::string d = digits();
    int n = static_cast<int>(d.size());
    // The kept digits, the first dropped one and whether any later one is not zero.
    std::string kept = drop < n ? d.substr(0, static_cast<std::size_t>(n - drop)) : std::string();
    int first = drop <= n ? d[static_cast<std::size_t>(n - drop)] - '0' : 0;
    bool rest = false;
    for (int i = std::max(0, n - drop + 1); i < n; ++i) {
        rest = rest || d[static_cast<std::size_t>(i)] != '0';
    }
    bool odd = !kept.empty() && (kept.back() - '0') % 2 == 1;
    bool up = first > 5 || (first == 5 && (rest || odd || !half_even));
    ExactDecimal out;
    out.limbs_ = limbs_of_digits(kept);
    out.exponent_ = -decimals;
    out.negative_ = negative_;
    if (up) {
        // The carry may run through all kept digits: 9.99 to one place is 99 + 1 = 100 at 10^-1,
        // which trim() turns into 1 × 10^1.
        out.limbs_ = add_limbs(out.limbs_, Limbs{1});
    }
    out.trim();
    return out;
}

ExactDecimal ExactDecimal::significant(int digits) const {
    if (!is_finite() || is_zero()) {
        return *this;
    }
    // The last kept digit's place: digit_count() − digits places above the coefficient's last.
    return rounded(-(exponent_ + digit_count() - digits));
}

ExactDecimal ExactDecimal::ceil() const {
    if (!is_finite() || exponent_ >= 0) {
        return *this;
    }
    ExactDecimal whole = *this;
    std::string d = digits();
    int n = static_cast<int>(d.size());
    const int kept = n + exponent_;  // the whole part's digits, when there are any
    // Cutting the fraction off moves towards zero, which is already upwards for a negative value:
    // -2.3 is done at -2, while 2.3 is at 2 and still has to rise. With no whole digits the empty
    // text gives zero.
    whole.limbs_ = limbs_of_digits(kept > 0 ? d.substr(0, static_cast<std::size_t>(kept)) : "");
    whole.exponent_ = 0;
    whole.trim();
    // The dropped digits are not all zero (the value is trimmed), so a positive value goes up by one.
    if (!negative_) {
        whole = whole + ExactDecimal(1);
    }
    return whole;
}

std::partial_ordering operator<=>(const ExactDecimal& a, const ExactDecimal& b) {
    using Kind = ExactDecimal::Kind;
    if (a.kind_ == Kind::NaN || b.kind_ == Kind::NaN) {
        return std::partial_ordering::unordered;
    }
    // Infinities are ranked before any subtraction, because the difference of two equal ones is
    // not-a-number; finite values rank 0 and go on to the exact difference.
    auto rank = [](const ExactDecimal& d) { return d.kind_ != Kind::Infinite ? 0 : d.negative_ ? -1 : 1; };
    if (rank(a) != rank(b) || rank(a) != 0) {
        return rank(a) <=> rank(b);
    }
    ExactDecimal diff = a - b;
    if (diff.is_zero()) {
        return std::partial_ordering::equivalent;
    }
    return diff.negative_ ? std::partial_ordering::less : std::partial_ordering::greater;
}

std::string ExactDecimal::text() const {
    if (kind_ == Kind::NaN) {
        return "nan";
    }
    if (kind_ == Kind::Infinite) {
        return negative_ ? "-inf" : "inf";
    }
    std::string d = digits();
    int n = static_cast<int>(d.size());
    std::string sign = is_negative() ? "-" : "";
    constexpr int kMostZeros = 24;
    if (is_zero()) {
        return "0";
    }
    if (exponent_ >= 0 && exponent_ <= kMostZeros) {
        return sign + d + std::string(static_cast<std::size_t>(exponent_), '0');
    }
    // 43632 × 10^-3 has point = 2 and gives 43.632; 5 × 10^-3 has point = -2 and gives 0.005.
    int point = n + exponent_;  // digits before the decimal point
    if (exponent_ < 0 && point > 0) {
        return sign + d.substr(0, static_cast<std::size_t>(point)) + "." +
               d.substr(static_cast<std::size_t>(point));
    }
    if (exponent_ < 0 && -point <= kMostZeros) {
        return sign + "0." + std::string(static_cast<std::size_t>(-point), '0') + d;
    }
    // One digit stands before the point: 125 × 10^38 has point = 41, so e is 40 and the text is
    // 1.25e+40.
    int e = point - 1;
    std::string mantissa = d.substr(0, 1) + (n > 1 ? "." + d.substr(1) : "");
    std::string mag = std::to_string(std::abs(e));
    return sign + mantissa + (e < 0 ? "e-" : "e+") + (mag.size() < 2 ? "0" : "") + mag;
}

std::string ExactDecimal::fixed(int decimals) const {
    if (!is_finite()) {
        return text();
    }
    // 0.15 with three places: "15" at exponent -2 gets one zero appended, a zero in front makes
    // "0150", and the point three from the end gives "0.150".
    ExactDecimal r = rounded(decimals);
    std::string d = r.digits();
    // Written with `decimals` places: the coefficient at exponent −decimals.
    d.append(static_cast<std::size_t>(std::max(0, r.exponent_ + decimals)), '0');
    if (static_cast<int>(d.size()) <= decimals) {
        d.insert(0, static_cast<std::size_t>(decimals + 1 - static_cast<int>(d.size())), '0');
    }
    if (decimals > 0) {
        d.insert(d.size() - static_cast<std::size_t>(decimals), ".");
    }
    // The sign is asked of the rounded value, so -0.001 with two places is "0.00" without a minus.
    return (r.is_negative() ? "-" : "") + d;
}

double ExactDecimal::to_double() const {
    if (kind_ == Kind::NaN) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (kind_ == Kind::Infinite) {
        return negative_ ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    if (is_zero()) {
        return negative_ ? -0.0 : 0.0;
    }
    // The value goes over as JSON number text, which decimal_to_double() requires, so rounding to
    // binary happens once, there.
    return decimal_to_double((negative_ ? "-" : "") + digits() + "e" + std::to_string(exponent_));
}

std::optional<std::int64_t> ExactDecimal::to_int64() const {
    // At most 18 digits are taken, and 10^18 - 1 is below 2^63, so neither loop below can
    // overflow.
    if (!is_finite() || exponent_ < 0 || digit_count() + exponent_ > 18) {
        return std::nullopt;
    }
    std::int64_t v = 0;
    for (std::size_t i = limbs_.size(); i-- > 0;) {
        v = v * kBase + limbs_[i];
    }
    for (int i = 0; i < exponent_; ++i) {
        v *= 10;
    }
    return negative_ ? -v : v;
}

}  // namespace sarvik
