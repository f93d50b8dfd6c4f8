// A shop's rates: the price of sheet metal per kilogram, labour per piece and per square metre at the
// shop and field rates, accessories, insulation per unit tag and the markups. They are kept in a rates
// file (".sarvik-rates") and travel with a job as its project's "estimate" member; both are the same JSON
// object, every member optional and a missing number 0.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/exact_decimal.h"
#include "common/result.h"
#include "common/value.h"

namespace sarvik {

// Hours per piece and per m² of sheet, in the shop and in the field.
struct LabourRates {
    ExactDecimal fab_per_piece;
    ExactDecimal fab_per_m2;
    ExactDecimal install_per_piece;
    ExactDecimal install_per_m2;
    friend bool operator==(const LabourRates&, const LabourRates&) = default;
};

// Money per piece, per m² of sheet and per metre of length.
struct AccessoryRates {
    ExactDecimal per_piece;
    ExactDecimal per_m2;
    ExactDecimal per_m;
    friend bool operator==(const AccessoryRates&, const AccessoryRates&) = default;
};

inline constexpr std::string_view kInsulationKinds[] = {"wrap", "liner"};

// Insulation of a unit tag's ductwork: a wrap outside or a liner inside, priced per m² of the items' area.
struct InsulationRate {
    std::string kind = "wrap";
    ExactDecimal per_m2;
    friend bool operator==(const InsulationRate&, const InsulationRate&) = default;
};

template <class T>
using KeyedRates = std::vector<std::pair<std::string, T>>;

struct Rates {
    std::string currency;
    ExactDecimal material_default;               // per kg, for a gauge without a price of its own
    KeyedRates<ExactDecimal> material_by_gauge;  // per kg, by the gauge's text ("18")
    ExactDecimal shop_rate;                      // per fabrication hour
    ExactDecimal field_rate;                     // per installation hour
    KeyedRates<LabourRates> labour_by_type;      // by duct type
    KeyedRates<AccessoryRates> accessories_by_type;
    KeyedRates<InsulationRate> insulation_by_tag;
    ExactDecimal overhead_pct;
    ExactDecimal profit_pct;
    ExactDecimal tax_pct;

    // The price per kg of a gauge: its own, else the default.
    const ExactDecimal& material_price(std::string_view gauge) const;
    // The rates of a type or tag; null when it has none (every figure 0).
    const LabourRates* labour(std::string_view type) const;
    const AccessoryRates* accessories(std::string_view type) const;
    const InsulationRate* insulation(std::string_view tag) const;

    friend bool operator==(const Rates&, const Rates&) = default;
};

// Reads the rates object. A fault is named by its member's dotted path: "rates: labour.shop_rate must be
// a number ≥ 0", "rates: material_per_kg.by_gauge.18 must be a number ≥ 0". Members it does not know are
// left alone.
Result<Rates> rates_from_value(const Value& value);

// The object with every member present, numbers in their shortest form (integers without a fraction).
Value rates_value(const Rates& rates);

// A job's rates: the object as it was read (written back exactly so) or as made from rates edited in the
// program, and the rates it holds.
class JobRates {
public:
    // Checked as rates_from_value; the value is kept as it is.
    static Result<JobRates> read(Value value);
    // Rates set in the program, written with every member.
    static JobRates of(Rates rates);

    const Value& value() const { return value_; }
    const Rates& rates() const { return rates_; }
    friend bool operator==(const JobRates&, const JobRates&) = default;

private:
    Value value_;
    Rates rates_;
};

// A rates file's text: one JSON object, read through the one JSON reader.
Result<JobRates> read_rates_text(std::string_view text);
// The text a rates file is written with: the object on one line.
std::string rates_text(const JobRates& rates);

}  // namespace sarvik
