// Exact decimal numbers for figures a person can redo with a calculator: sums, products and roundings
// carried out on the decimal values as written, never on binary doubles. Infinity and not-a-number are
// kept as values of their own so a non-finite input gives the same word as the binary arithmetic.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sarvik {

class ExactDecimal {
public:
    ExactDecimal() = default;  // 0
    explicit ExactDecimal(std::int64_t v);

    // "-12.5", "0.00001", "1e-05", "1.5e+16", "inf", "-inf", "nan"; nothing for any other text.
    static std::optional<ExactDecimal> parse(std::string_view text);
    // The value of the double's shortest round-trip text (0.1 is exactly 0.1, not its binary value).
    static ExactDecimal of_shortest(double v);
    static ExactDecimal infinity(bool negative);
    static ExactDecimal not_a_number();

    bool is_finite() const { return kind_ == Kind::Finite; }
    bool is_nan() const { return kind_ == Kind::NaN; }
    bool is_negative() const { return negative_ && kind_ != Kind::NaN && !is_zero(); }
    bool is_zero() const { return kind_ == Kind::Finite && limbs_.empty(); }

    ExactDecimal operator-() const;
    friend ExactDecimal operator+(const ExactDecimal& a, const ExactDecimal& b);
    friend ExactDecimal operator-(const ExactDecimal& a, const ExactDecimal& b) { return a + (-b); }
    friend ExactDecimal operator*(const ExactDecimal& a, const ExactDecimal& b);
    ExactDecimal& operator+=(const ExactDecimal& b) { return *this = *this + b; }

    // Times 10^power, exact.
    ExactDecimal scaled(int power) const;
    // Rounded to `decimals` places (negative: to tens, hundreds ...), an exact half to the even digit.
    ExactDecimal rounded(int decimals) const;
    // Rounded to `decimals` places, an exact half away from zero (2.345 -> 2.35, -2.345 -> -2.35): the
    // rounding of money and of hours.
    ExactDecimal rounded_half_away(int decimals) const;
    // Rounded to `digits` significant digits, an exact half to the even digit.
    ExactDecimal significant(int digits) const;
    // The smallest whole number not below the value.
    ExactDecimal ceil() const;

    // Numeric order; not-a-number is unordered with everything.
    friend std::partial_ordering operator<=>(const ExactDecimal& a, const ExactDecimal& b);
    friend bool operator==(const ExactDecimal& a, const ExactDecimal& b) { return (a <=> b) == 0; }

    // The exact value without trailing zeros (43.632, 5.4, 1200, -0.5); exponent form (1.25e+40,
    // 3e-25) only where the plain form would need more than 24 zeros; "inf", "-inf", "nan".
    std::string text() const;
    // Rounded as rounded(decimals) and written with exactly that many places (0.15 -> "0.150").
    std::string fixed(int decimals) const;
    // The nearest double.
    double to_double() const;
    // The whole value as an integer when it is one and fits.
    std::optional<std::int64_t> to_int64() const;

private:
    enum class Kind : std::uint8_t { Finite, Infinite, NaN };
    // value = (-1)^negative × coefficient × 10^exponent; the coefficient in base 10^9, least
    // significant limb first, no leading zero limbs (empty for zero).
    std::vector<std::uint32_t> limbs_;
    int exponent_ = 0;
    bool negative_ = false;
    Kind kind_ = Kind::Finite;

    std::string digits() const;
    ExactDecimal rounded(int decimals, bool half_even) const;
    int digit_count() const;
    void trim();
};

}  // namespace sarvik
