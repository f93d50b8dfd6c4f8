// The duct catalogue, the surface-area formulas and the governing dimension of an item: pure
// computations over stored millimetre values (degrees for "Angle", a count for "Vanes (Qty)").
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sarvik {

struct DuctType {
    std::string_view name;
    std::vector<std::string_view> fields;
};

// The catalogue in selector order; each type's fields in form and storage order.
extern const std::vector<DuctType> DUCT_TYPES;

const DuctType* find_duct_type(std::string_view name);

// One stored dimension of an item. `integral` marks a value that a project file holds as an integer, so
// it is written back and printed as one; `digits` keeps such an integer's text when a double cannot hold
// it exactly (beyond 2^53), so not a digit of it is lost.
// An integer's decimal digits where a double cannot hold the integer exactly; empty otherwise. One pointer
// wide, as nearly every dimension has none.
class ExactDigits {
public:
    ExactDigits() = default;
    ExactDigits(std::string digits) {
        if (!digits.empty()) {
            text_ = std::make_unique<std::string>(std::move(digits));
        }
    }
    ExactDigits(const ExactDigits& other) : ExactDigits(std::string(other.view())) {}
    ExactDigits(ExactDigits&&) noexcept = default;
    ExactDigits& operator=(const ExactDigits& other) {
        if (this != &other) {
            *this = ExactDigits(other);
        }
        return *this;
    }
    ExactDigits& operator=(ExactDigits&&) noexcept = default;
    ~ExactDigits() = default;

    bool empty() const { return text_ == nullptr; }
    std::string_view view() const { return text_ ? std::string_view(*text_) : std::string_view(); }
    operator std::string_view() const { return view(); }
    friend bool operator==(const ExactDigits& a, const ExactDigits& b) { return a.view() == b.view(); }

private:
    std::unique_ptr<std::string> text_;
};

struct Dimension {
    std::string field;
    double value = 0;
    bool integral = false;
    ExactDigits digits = {};
    friend bool operator==(const Dimension&, const Dimension&) = default;
};
using Vals = std::vector<Dimension>;

// "Angle" (degrees) and "Vanes (Qty)" (a count) are stored as entered; every other field is a length,
// converted between the unit of entry and millimetres.
bool is_unconverted_field(std::string_view field);

// Why the dimension form refuses a value of `field`: no field takes NaN or a negative number, and
// "Angle" takes 0 to 90 degrees.
enum class DimensionRefusal { None, NotANumber, Negative, AngleAbove90 };
DimensionRefusal dimension_refusal(std::string_view field, double value);

// The most fields any type has.
inline constexpr std::size_t kMaxFields = 9;

// True when `vals` holds exactly the type's fields in the catalogue's order, so values can be read by
// the catalogue's index.
bool in_catalogue_order(const DuctType& type, const Vals& vals);

// Area and governing dimension of a catalogue type from its values in the catalogue's field order; the
// same figures calc_area and governing_dimension give for such an item.
double catalogue_area(const DuctType& type, const double* values);
double catalogue_governing_dimension(const DuctType& type, const double* values);

// The value of a field, or `fallback` when the item does not have it.
double val_or(const Vals& vals, std::string_view field, double fallback);

// Surface area in m². A missing field counts as 0 ("Angle" as 90); an unknown type gives 0.
double calc_area(std::string_view type, const Vals& vals);

// Whether a field is a side of the cross-section for the governing dimension: its name contains "W" or
// "H" ("Width", "Height", "W1" ... "H3"; never a length, the radius, the angle or the vanes).
bool counts_for_governing(std::string_view field);

// The dimension that selects the gauge row: a round duct's diameter, otherwise the largest value whose
// field name contains "W" or "H" (hence "Width", "Height", "W1" ... "H3"); 0 when none qualifies.
double governing_dimension(std::string_view type, const Vals& vals);

}  // namespace sarvik
