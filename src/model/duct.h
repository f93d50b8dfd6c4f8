// The duct catalogue, the surface-area formulas and the governing dimension of an item: pure
// computations over stored millimetre values (degrees for "Angle", a count for "Vanes (Qty)").
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/exact_decimal.h"
#include "common/name.h"

namespace sarvik {

// One field of a duct type: how it is entered, stored, checked and named.
struct DuctField {
    std::string_view name;
    // Its short name in the table's dimension text and in the area formula ("W", "R", "Angle").
    std::string_view symbol;
    // What an empty entry commits, and what a record that lacks the field counts.
    double fallback = 0;
    // A length is converted between the unit of entry and millimetres; any other field (the angle in
    // degrees, the vanes as a count) is stored as entered.
    bool length = true;
    // The largest value the form accepts (no field accepts a negative one), and why a project file's
    // larger value is refused.
    double most = std::numeric_limits<double>::infinity();
    std::string_view above_most = {};
};

// Two values of an item that cannot stand together: `field`'s value is more than `limit`'s, both by
// index in the type's fields.
struct FieldClash {
    std::size_t field = 0;
    std::size_t limit = 0;
};

// One line of an area's explanation: "{label}: {formula in symbols} = {formula in values} = {result}"
// ("≈" before the result of a step with π). In `formula`, "{Field}" stands for that field's value and
// "{#k}" for the k-th partial figure; the line ends with the area, or with partial `partial` and its unit.
struct AreaStep {
    std::string_view label;
    std::string_view formula;
    int partial = -1;
    std::string_view unit = {};
    bool approximate = false;
};

// The area in m² from the values in field order, in binary arithmetic (the figures of every view).
using AreaFormula = double (*)(const double* values);
// The same area in exact decimals on the values as written, for an explanation a calculator can redo;
// `partials` receives the figures its steps show on the way (at most kMaxPartials).
using ExactAreaFormula = ExactDecimal (*)(const double* values, ExactDecimal* partials);
inline constexpr std::size_t kMaxPartials = 3;

// A figure with π as an explanation writes it with "≈": the value to 10 significant digits, the figure
// the later steps use.
ExactDecimal approximately(double v);

// A flat piece an item is cut from, as width × length in mm.
struct FlatPiece {
    double width = 0;
    double length = 0;
};
// The flat pieces of an item from its values in field order (the material list's sheet counts).
using PiecesFormula = std::vector<FlatPiece> (*)(const double* values);

// One entry of the catalogue: everything the form, its checks, the load, the table, the explanation,
// the material list and the report legend know of a duct type. A new type is one entry here and one
// picture.
struct DuctType {
    std::string_view name;
    std::vector<DuctField> specs;  // in form and storage order
    AreaFormula area = nullptr;
    ExactAreaFormula exact_area = nullptr;
    std::vector<std::string_view> partial_names;  // the partial figures' names in the formulas ("arc")
    std::vector<AreaStep> explanation;
    // The fields whose largest value selects the gauge row, by index (a round duct's diameter; a
    // square-to-round's sides and diameter); empty: every field whose name contains "W" or "H".
    std::vector<std::size_t> governing = {};
    // Shown as "Ø {diameter} | L={length}" in the table (the round duct) rather than "{name}={value} | ...".
    bool round_text = false;
    // Values the form and a load refuse together although each is accepted alone (a tee's branch wider
    // than the side it is cut from): the clash, or nothing.
    std::optional<FieldClash> (*clash)(const double* values) = nullptr;
    std::string_view clash_reason = {};         // "the branch does not fit ..."
    std::vector<std::string_view> fields = {};  // the specs' names, in their order
    PiecesFormula pieces = nullptr;             // nullptr: the type is cut from no flat piece

    const DuctField& spec(std::string_view field) const;
};

// The catalogue in selector order; each type's fields in form and storage order.
extern const std::vector<DuctType> DUCT_TYPES;

const DuctType* find_duct_type(std::string_view name);

// The rule of a field by its name in any catalogue entry (a name means the same field in every entry);
// nullptr for a name no entry has.
const DuctField* catalogue_field(std::string_view name);

// One stored dimension of an item, in 16 bytes. `integral` marks a value that a project file holds as an
// integer, so it is written back and printed as one; such an integer's digits are kept beside it when a
// double cannot hold it exactly (beyond 2^53), so not a digit of it is lost.
struct Dimension {
    Name field;
    std::uint32_t integral : 1 = 0;
    std::uint32_t digits_id : 31 = 0;  // the Name of the exact digits (exact_digits()); 0: none
    double value = 0;

    Dimension() = default;
    Dimension(Name field_name, double v, bool is_integral = false)
        : field(field_name), integral(is_integral ? 1 : 0), value(v) {}

    // The integer's digits where the double is not exact; empty otherwise.
    std::string_view exact_digits() const {
        return digits_id == 0 ? std::string_view() : Name::from_id(digits_id).view();
    }
    void set_exact_digits(std::string_view digits) { digits_id = Name(digits).id() & 0x7FFFFFFFu; }

    friend bool operator==(const Dimension& a, const Dimension& b) {
        return a.field == b.field && a.value == b.value && a.integral == b.integral &&
               a.digits_id == b.digits_id;
    }
};
static_assert(sizeof(Dimension) == 16);
using Vals = std::vector<Dimension>;

// A field the catalogue stores as entered ("Angle" in degrees, "Vanes (Qty)" as a count); every other
// field, in the catalogue or not, is a length, converted between the unit of entry and millimetres.
bool is_unconverted_field(std::string_view field);

// What a missing or empty field counts as: its catalogue fallback ("Angle" 90), else 0.
double field_fallback(std::string_view field);

// Whether the form accepts the value for the field: a number, not negative, at most the field's most.
bool accepted_value(std::string_view field, double v);
// The field's most (infinity for a field without one): accepted_value(field, v) is v >= 0 && v <= it.
double field_most(std::string_view field);
// Why the form would refuse it, as the tail of a load's error text (", a negative value ..."); empty for
// an accepted value.
std::string refused_value_text(std::string_view field, double v);

// The most fields any type has.
inline constexpr std::size_t kMaxFields = 9;

// True when `vals` holds exactly the type's fields in the catalogue's order, so values can be read by
// the catalogue's index.
bool in_catalogue_order(const DuctType& type, const Vals& vals);

// The flat pieces of an item of the named type, a missing field counting as its fallback; none for a
// type the catalogue does not have.
std::vector<FlatPiece> catalogue_pieces(std::string_view type, const Vals& vals);

// Area and governing dimension of a catalogue type from its values in the catalogue's field order; the
// same figures calc_area and governing_dimension give for such an item.
double catalogue_area(const DuctType& type, const double* values);
double catalogue_governing_dimension(const DuctType& type, const double* values);

// The value of a field, or `fallback` when the item does not have it.
double val_or(const Vals& vals, std::string_view field, double fallback);

// The values of a catalogue type's fields in its order, looked up by name; a missing field counts as its
// fallback.
std::array<double, kMaxFields> catalogue_values_of(const DuctType& type, const Vals& vals);

// Why the item's values cannot stand together (a tee's branch that does not fit), as the field names and
// values in millimetres ("W2 600 is more than Length 500"); nothing for values that can.
std::optional<std::string> clash_text(const DuctType& type, const double* values);

// Surface area in m². A missing field counts as its fallback; an unknown type gives 0.
double calc_area(std::string_view type, const Vals& vals);

// Whether a field is a side of the cross-section for the governing dimension: its name contains "W" or
// "H" ("Width", "Height", "W1" ... "H3"; never a length, the radius, the angle or the vanes).
bool counts_for_governing(std::string_view field);

// The dimension that selects the gauge row: the largest of the type's own governing fields (a missing one
// counts as 0), otherwise the largest value whose field name contains "W" or "H" (hence "Width",
// "Height", "W1" ... "H3"); 0 when none qualifies.
double governing_dimension(std::string_view type, const Vals& vals);

}  // namespace sarvik
