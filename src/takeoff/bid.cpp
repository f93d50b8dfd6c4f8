#include "takeoff/bid.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <utility>

#include "model/duct.h"
#include "model/gauge.h"
#include "model/number_format.h"

namespace sarvik {
namespace {

ExactDecimal money(const ExactDecimal& exact) {
    return exact.rounded_half_away(kMoneyDecimals);
}

// A percentage of an amount in cents, rounded once.
ExactDecimal percent_of(const ExactDecimal& amount, const ExactDecimal& pct) {
    return money((amount * pct).scaled(-2));
}

// The figures an item's costs add to its group's; a group adds the same figures to the job's.
constexpr std::array kCostSums = {
    std::pair{&BidFigures::material, &ItemCost::material},
    std::pair{&BidFigures::fabrication_hours, &ItemCost::fabrication_hours},
    std::pair{&BidFigures::fabrication, &ItemCost::fabrication},
    std::pair{&BidFigures::installation_hours, &ItemCost::installation_hours},
    std::pair{&BidFigures::installation, &ItemCost::installation},
    std::pair{&BidFigures::accessories, &ItemCost::accessories},
};

void add(BidFigures& into, const ItemCost& c, const BidItem& item) {
    into.material_kg += item.gross;
    for (const auto& [sum, cost] : kCostSums) {
        into.*sum += c.*cost;
    }
}

void add(BidFigures& into, const BidFigures& g) {
    into.material_kg += g.material_kg;
    for (const auto& sum : kCostSums) {
        into.*sum.first += g.*sum.first;
    }
    into.insulation += g.insulation;
}

void finish(BidFigures& f) {
    f.subtotal = f.material + f.fabrication + f.installation + f.accessories + f.insulation;
}

// "= 38.254 → 38.25", or "= 37.02" when the exact result is the figure.
std::string result_text(const ExactDecimal& exact, int decimals, std::string_view unit = {}) {
    const ExactDecimal rounded = exact.rounded_half_away(decimals);
    std::string out = "= ";
    if (rounded != exact) {
        out += exact.text();
        out += unit;
        out += " → ";
    }
    out += rounded.fixed(decimals);
    out += unit;
    return out;
}

std::string hours_line(std::string_view name, const ExactDecimal& per_piece, const ExactDecimal& per_m2,
                       const BidItem& item, const ExactDecimal& hours, const ExactDecimal& rate) {
    const ExactDecimal exact = per_piece + per_m2 * item.area;
    return std::string(name) + ": " + per_piece.text() + " h + " + per_m2.text() + " h/m² × " +
           item.area.fixed(3) + " m² " + result_text(exact, kHourDecimals, " h") + "; " +
           hours.fixed(kHourDecimals) + " h × " + rate.text() + " /h " +
           result_text(hours * rate, kMoneyDecimals);
}

}  // namespace

ItemCost item_cost(const BidItem& item, const Rates& rates) {
    ItemCost c;
    c.material = money(item.gross * rates.material_price(item.gauge));
    static const LabourRates kNoLabour;
    static const AccessoryRates kNoAccessories;
    const LabourRates* l = rates.labour(item.type);
    l = l != nullptr ? l : &kNoLabour;
    c.fabrication_hours = (l->fab_per_piece + l->fab_per_m2 * item.area).rounded_half_away(kHourDecimals);
    c.fabrication = money(c.fabrication_hours * rates.shop_rate);
    c.installation_hours =
        (l->install_per_piece + l->install_per_m2 * item.area).rounded_half_away(kHourDecimals);
    c.installation = money(c.installation_hours * rates.field_rate);
    const AccessoryRates* a = rates.accessories(item.type);
    a = a != nullptr ? a : &kNoAccessories;
    ExactDecimal acc = a->per_piece + a->per_m2 * item.area;
    if (item.length_m) {
        acc += a->per_m * *item.length_m;
    }
    c.accessories = money(acc);
    return c;
}

Bid price_bid(std::vector<BidItem> items, const Rates& rates) {
    Bid bid;
    bid.currency = rates.currency;
    bid.overhead_pct = rates.overhead_pct;
    bid.profit_pct = rates.profit_pct;
    bid.tax_pct = rates.tax_pct;
    bid.items = std::move(items);
    bid.costs.reserve(bid.items.size());
    bid.group_of.reserve(bid.items.size());
    std::unordered_map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < bid.items.size(); ++i) {
        const BidItem& item = bid.items[i];
        bid.costs.push_back(item_cost(item, rates));
        auto [it, added] = index.emplace(item.tag, bid.groups.size());
        if (added) {
            bid.groups.push_back(BidGroup{item.tag, {}, {}, {}, {}});
        }
        bid.group_of.push_back(it->second);
        BidGroup& g = bid.groups[it->second];
        g.items.push_back(i);
        g.area += item.area;
        add(g.figures, bid.costs.back(), item);
    }
    for (BidGroup& g : bid.groups) {
        if (const InsulationRate* ins = rates.insulation(g.tag)) {
            g.insulation_kind = ins->kind;
            g.figures.insulation = money(g.area * ins->per_m2);
        }
        finish(g.figures);
        add(bid.job, g.figures);
    }
    finish(bid.job);
    bid.overhead = percent_of(bid.job.subtotal, rates.overhead_pct);
    bid.profit = percent_of(bid.job.subtotal + bid.overhead, rates.profit_pct);
    bid.tax = percent_of(bid.job.material + bid.job.accessories + bid.job.insulation, rates.tax_pct);
    bid.total = bid.job.subtotal + bid.overhead + bid.profit + bid.tax;
    return bid;
}

BidItem bid_item(const PricedJob& priced, std::size_t i) {
    const RowRecord& record = priced.entry(i).second;
    const ItemFigures& f = priced.figures(i);
    BidItem item;
    item.tag = record.group();
    item.type = record.type;
    item.gauge = f.gauge != nullptr ? f.gauge->gauge : std::string();
    item.area = shown_figure(f.area, kAreaDecimals);
    item.gross = shown_figure(f.gross, kWeightDecimals);
    const DuctType* type = find_duct_type(record.type);
    if (type != nullptr &&
        std::find(type->fields.begin(), type->fields.end(), "Length") != type->fields.end()) {
        item.length_m = ExactDecimal();
        for (const Dimension& d : record.vals) {
            if (d.field == "Length") {
                // The stored millimetres as their shortest text: what the file holds and the report prints.
                item.length_m =
                    ExactDecimal::parse(value_text(d)).value_or(ExactDecimal::not_a_number()).scaled(-3);
                break;
            }
        }
    }
    return item;
}

std::vector<BidItem> bid_items(const PricedJob& priced) {
    std::vector<BidItem> items;
    items.reserve(priced.item_count());
    for (std::size_t i = 0; i < priced.item_count(); ++i) {
        items.push_back(bid_item(priced, i));
    }
    return items;
}

Bid price_bid(const PricedJob& priced, const Rates& rates) {
    return price_bid(bid_items(priced), rates);
}

std::string money_text(const ExactDecimal& v) {
    return v.fixed(kMoneyDecimals);
}

std::vector<std::string> item_cost_lines(const BidItem& item, const Rates& rates) {
    const ItemCost c = item_cost(item, rates);
    static const LabourRates kNoLabour;
    static const AccessoryRates kNoAccessories;
    const LabourRates* l = rates.labour(item.type);
    l = l != nullptr ? l : &kNoLabour;
    const AccessoryRates* a = rates.accessories(item.type);
    a = a != nullptr ? a : &kNoAccessories;
    const ExactDecimal& price = rates.material_price(item.gauge);

    std::vector<std::string> lines;
    lines.push_back("Material: " + item.gross.fixed(2) + " kg × " + price.text() + " /kg (gauge " +
                    item.gauge + ") " + result_text(item.gross * price, kMoneyDecimals));
    lines.push_back(hours_line("Fabrication", l->fab_per_piece, l->fab_per_m2, item, c.fabrication_hours,
                               rates.shop_rate));
    lines.push_back(hours_line("Installation", l->install_per_piece, l->install_per_m2, item,
                               c.installation_hours, rates.field_rate));
    ExactDecimal acc = a->per_piece + a->per_m2 * item.area;
    std::string line = "Accessories: " + a->per_piece.text() + " + " + a->per_m2.text() + " /m² × " +
                       item.area.fixed(3) + " m²";
    if (item.length_m) {
        acc += a->per_m * *item.length_m;
        line += " + " + a->per_m.text() + " /m × " + item.length_m->text() + " m";
    }
    lines.push_back(line + " " + result_text(acc, kMoneyDecimals));
    return lines;
}

std::vector<std::string> group_cost_lines(const Bid& bid, std::size_t group, const Rates& rates) {
    const BidGroup& g = bid.groups[group];
    const BidFigures& f = g.figures;
    const std::string items =
        "the sum of its " + std::to_string(g.items.size()) + (g.items.size() == 1 ? " item's" : " items'");
    std::vector<std::string> lines;
    lines.push_back("Material: " + f.material_kg.fixed(2) + " kg, " + money_text(f.material) + " (" + items +
                    " lines)");
    lines.push_back("Fabrication: " + f.fabrication_hours.fixed(kHourDecimals) + " h, " +
                    money_text(f.fabrication) + " (" + items + " lines)");
    lines.push_back("Installation: " + f.installation_hours.fixed(kHourDecimals) + " h, " +
                    money_text(f.installation) + " (" + items + " lines)");
    lines.push_back("Accessories: " + money_text(f.accessories) + " (" + items + " lines)");
    if (const InsulationRate* ins = rates.insulation(g.tag)) {
        lines.push_back("Insulation (" + ins->kind + "): " + g.area.fixed(3) + " m² × " + ins->per_m2.text() +
                        " /m² " + result_text(g.area * ins->per_m2, kMoneyDecimals));
    } else {
        lines.push_back("Insulation: none for " + g.tag + " = 0.00");
    }
    lines.push_back("Subtotal: " + money_text(f.material) + " + " + money_text(f.fabrication) + " + " +
                    money_text(f.installation) + " + " + money_text(f.accessories) + " + " +
                    money_text(f.insulation) + " = " + money_text(f.subtotal));
    return lines;
}

namespace {

std::string joined_lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) {
        out += l;
        out += '\n';
    }
    return out;
}

}  // namespace

std::string item_cost_text(const Bid& bid, std::size_t item, const Rates& rates) {
    return joined_lines(item_cost_lines(bid.items[item], rates));
}

std::string group_cost_text(const Bid& bid, std::size_t group, const Rates& rates) {
    return joined_lines(group_cost_lines(bid, group, rates));
}

std::array<std::string, 9> bid_figure_texts(const BidFigures& f) {
    return {f.material_kg.fixed(2),
            money_text(f.material),
            f.fabrication_hours.fixed(kHourDecimals),
            money_text(f.fabrication),
            f.installation_hours.fixed(kHourDecimals),
            money_text(f.installation),
            money_text(f.accessories),
            money_text(f.insulation),
            money_text(f.subtotal)};
}

std::vector<std::vector<std::string>> bid_cells(const Bid& bid) {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(bid.groups.size() + 1);
    for (const BidGroup& g : bid.groups) {
        std::vector<std::string> row{g.tag};
        for (std::string& t : bid_figure_texts(g.figures)) {
            row.push_back(std::move(t));
        }
        row.resize(BID_HEADINGS.size());
        rows.push_back(std::move(row));
    }
    std::vector<std::string> job{"Job"};
    for (std::string& t : bid_figure_texts(bid.job)) {
        job.push_back(std::move(t));
    }
    for (const ExactDecimal* v : {&bid.overhead, &bid.profit, &bid.tax, &bid.total}) {
        job.push_back(money_text(*v));
    }
    rows.push_back(std::move(job));
    return rows;
}

namespace {

std::string padded_right(std::string_view text, std::size_t width) {
    std::string out(text);
    // Widths count characters, not bytes: "m²" and "…" are one each.
    std::size_t chars = 0;
    for (char ch : text) {
        chars += (static_cast<unsigned char>(ch) & 0xC0) != 0x80 ? 1 : 0;
    }
    if (chars < width) {
        out.append(width - chars, ' ');
    }
    return out;
}

std::string padded_left(std::string_view text, std::size_t width) {
    return text.size() < width ? std::string(width - text.size(), ' ') + std::string(text)
                               : std::string(text);
}

void block(std::string& out, const BidFigures& f, std::string_view insulation_kind) {
    auto line = [&](std::string_view label, const std::string& quantity, const std::string& amount) {
        out += "  " + padded_right(label, 22) + padded_left(quantity, 14) + padded_left(amount, 14) + "\n";
    };
    line("Material", f.material_kg.fixed(2) + " kg", money_text(f.material));
    line("Fabrication", f.fabrication_hours.fixed(kHourDecimals) + " h", money_text(f.fabrication));
    line("Installation", f.installation_hours.fixed(kHourDecimals) + " h", money_text(f.installation));
    line("Accessories", "", money_text(f.accessories));
    line(insulation_kind.empty() ? std::string("Insulation")
                                 : "Insulation (" + std::string(insulation_kind) + ")",
         "", money_text(f.insulation));
    line("Subtotal", "", money_text(f.subtotal));
}

}  // namespace

std::string bid_text(const Bid& bid, std::string_view project_name) {
    std::string out = "Bid: " + std::string(project_name);
    if (!bid.currency.empty()) {
        out += " (" + bid.currency + ")";
    }
    out += "\n";
    for (const BidGroup& g : bid.groups) {
        out += "\n" + g.tag + " (" + std::to_string(g.items.size()) +
               (g.items.size() == 1 ? " item" : " items") + ")\n";
        block(out, g.figures, g.insulation_kind);
    }
    out +=
        "\nJob (" + std::to_string(bid.items.size()) + (bid.items.size() == 1 ? " item" : " items") + ")\n";
    block(out, bid.job, "");
    auto line = [&](const std::string& label, const ExactDecimal& amount) {
        out +=
            "  " + padded_right(label, 22) + padded_left("", 14) + padded_left(money_text(amount), 14) + "\n";
    };
    line("Overhead (" + bid.overhead_pct.text() + " %)", bid.overhead);
    line("Profit (" + bid.profit_pct.text() + " %)", bid.profit);
    line("Tax (" + bid.tax_pct.text() + " %)", bid.tax);
    line("Total", bid.total);
    return out;
}

}  // namespace sarvik
