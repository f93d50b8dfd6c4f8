// The bid of a job: each item's material, fabrication, installation and accessories, each unit tag's
// insulation, the groups' and the job's sums and the job's markups, all in exact decimals. Every product
// is taken from the figures as the table shows them (gross kg, area) and rounded half away from zero once,
// money to cents and hours to 0.01 h; a group's and the job's figures are sums of the items' rounded lines.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/exact_decimal.h"
#include "takeoff/job.h"
#include "takeoff/rates.h"

namespace sarvik {

inline constexpr int kMoneyDecimals = 2;
inline constexpr int kHourDecimals = 2;

// An item's figures as the results table shows them, with what its rates are chosen by.
struct BidItem {
    std::string tag;
    std::string type;
    std::string gauge;
    ExactDecimal area;                     // m², as shown (3 places)
    ExactDecimal gross;                    // kg, as shown (2 places)
    std::optional<ExactDecimal> length_m;  // the "Length" field's stored mm ÷ 1000, for types that have one
};

// An item's costs, each rounded once.
struct ItemCost {
    ExactDecimal material;
    ExactDecimal fabrication_hours;
    ExactDecimal fabrication;
    ExactDecimal installation_hours;
    ExactDecimal installation;
    ExactDecimal accessories;
};

// The figures of a group or of the job, each a sum of rounded lines.
struct BidFigures {
    ExactDecimal material_kg;
    ExactDecimal material;
    ExactDecimal fabrication_hours;
    ExactDecimal fabrication;
    ExactDecimal installation_hours;
    ExactDecimal installation;
    ExactDecimal accessories;
    ExactDecimal insulation;
    ExactDecimal subtotal;  // material + fabrication + installation + accessories + insulation
    friend bool operator==(const BidFigures&, const BidFigures&) = default;
};

struct BidGroup {
    std::string tag;
    std::vector<std::size_t> items;  // the indices of its items
    ExactDecimal area;               // the sum of its items' areas as shown
    std::string insulation_kind;     // "wrap" or "liner" when the tag has insulation rates
    BidFigures figures;
};

struct Bid {
    std::string currency;
    std::vector<BidItem> items;  // in table order
    std::vector<ItemCost> costs;
    std::vector<BidGroup> groups;       // by unit tag in first-appearance order
    std::vector<std::size_t> group_of;  // each item's group
    BidFigures job;
    ExactDecimal overhead;  // subtotal × overhead_pct
    ExactDecimal profit;    // (subtotal + overhead) × profit_pct
    ExactDecimal tax;       // (material + accessories + insulation) × tax_pct
    ExactDecimal total;     // subtotal + overhead + profit + tax
    ExactDecimal overhead_pct;
    ExactDecimal profit_pct;
    ExactDecimal tax_pct;
};

// The costs of one item.
ItemCost item_cost(const BidItem& item, const Rates& rates);

// The bid of items in table order, grouped by unit tag in first-appearance order.
Bid price_bid(std::vector<BidItem> items, const Rates& rates);

// The items of a priced job in table order (an item appended after the last rebuild last), each with
// its figures as the table shows them.
BidItem bid_item(const PricedJob& priced, std::size_t item);
std::vector<BidItem> bid_items(const PricedJob& priced);
// The bid of a priced job.
Bid price_bid(const PricedJob& priced, const Rates& rates);

// A money figure, hours or kilograms as shown: "687.02".
std::string money_text(const ExactDecimal& v);

// The calculation of an item's costs, a line each, every operand as shown and the rounding last
// ("Material: 12.34 kg × 3 = 37.02").
std::vector<std::string> item_cost_lines(const BidItem& item, const Rates& rates);
// The same for a group: its sums, its insulation and its subtotal.
std::vector<std::string> group_cost_lines(const Bid& bid, std::size_t group, const Rates& rates);
// Those lines of item `item` or group `group` of a bid, each ending in '\n', as the explanations add them.
std::string item_cost_text(const Bid& bid, std::size_t item, const Rates& rates);
std::string group_cost_text(const Bid& bid, std::size_t group, const Rates& rates);

// The headings of the bid's CSV and summary table.
inline constexpr std::array<std::string_view, 14> BID_HEADINGS = {
    "Unit",         "Material (kg)", "Material",   "Fabrication (h)", "Fabrication", "Installation (h)",
    "Installation", "Accessories",   "Insulation", "Subtotal",        "Overhead",    "Profit",
    "Tax",          "Total"};
// The lines under the headings: one per unit tag with its figures through Subtotal and the last four
// empty, then "Job" with every field.
std::vector<std::vector<std::string>> bid_cells(const Bid& bid);
// The figures of a group or the job as shown, in the headings' order from "Material (kg)" to "Subtotal".
std::array<std::string, 9> bid_figure_texts(const BidFigures& figures);
// The bid as text: a block per unit tag and the job's with its markups.
std::string bid_text(const Bid& bid, std::string_view project_name);

}  // namespace sarvik
