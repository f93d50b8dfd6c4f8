#include "cli/json_output.h"

#include <algorithm>
#include <array>
#include <optional>

#include "model/gauge.h"

namespace sarvik::cli {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// A count as shown, as a JSON integer; none (an empty cell) as null; a text that is no count stays text.
Value count_value(const std::string& text) {
    if (text.empty()) {
        return Value();
    }
    const bool digits = !text.empty() &&
                        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
                        (text.size() == 1 || text[0] != '0');
    return digits ? Value::integer(text) : Value(text);
}

Value::Array text_lines(const std::string& text) {
    Value::Array lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end;
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void add_totals(Value& into, const std::array<std::string, 3>& figures) {
    into.set("area_m2", figures[0]);
    into.set("net_kg", figures[1]);
    into.set("gross_kg", figures[2]);
}

// Where the rows of the table stand: each item number's row and group, each group's header row.
struct TableIndex {
    std::vector<std::size_t> item_row;    // by item number; [0] unused
    std::vector<std::size_t> item_group;  // by item number
    std::vector<std::size_t> header_row;  // by group
    std::vector<std::size_t> first_item;  // by group
};

TableIndex index_table(const std::vector<RecordGroup>& groups) {
    TableIndex index;
    index.item_row.push_back(kNone);
    index.item_group.push_back(kNone);
    std::size_t row = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        index.header_row.push_back(row++);
        index.first_item.push_back(index.item_row.size());
        for (std::size_t k = 0; k < groups[g].entries.size(); ++k) {
            index.item_row.push_back(row++);
            index.item_group.push_back(g);
        }
    }
    return index;
}

}  // namespace

Value totals_json(const Totals& totals) {
    Value v = Value::Object{};
    add_totals(v, summary_figures(totals));
    return v;
}

Value explain_json(const RowStore& store, const std::vector<TableRow>& table,
                   const std::vector<RowExplanation>& explained, std::string_view pressure) {
    const std::vector<RecordGroup> groups = group_records(store);
    const TableIndex index = index_table(groups);
    Value::Array rows;
    for (const RowExplanation& e : explained) {
        Value row = Value::Object{};
        std::size_t at = kNone;
        if (e.header) {
            auto g = static_cast<std::size_t>(
                std::find(index.first_item.begin(), index.first_item.end(), e.number) -
                index.first_item.begin());
            if (g < groups.size()) {
                at = index.header_row[g];
                row.set("row", "group");
                row.set("tag", groups[g].tag);
                row.set("first_item", static_cast<std::int64_t>(e.number));
                row.set("items", static_cast<std::int64_t>(groups[g].entries.size()));
            }
        } else if (e.number < index.item_row.size()) {
            at = index.item_row[e.number];
            const RecordGroup& g = groups[index.item_group[e.number]];
            const RowRecord& record =
                g.entries[e.number - index.first_item[index.item_group[e.number]]]->second;
            row.set("row", "item");
            row.set("item", static_cast<std::int64_t>(e.number));
            row.set("type", record.type.str());
            row.set("tag", g.tag);
        }
        if (at < table.size()) {
            const TableRow& shown = table[at];
            row.set("area_m2", shown.cells[3]);
            if (!e.header) {
                row.set("gauge", shown.cells[4]);
                row.set("thickness_mm", shown.cells[5]);
            }
            row.set("net_kg", shown.cells[6]);
            row.set("gross_kg", shown.cells[7]);
        }
        row.set("lines", text_lines(e.text));
        rows.push_back(std::move(row));
    }
    Value v = Value::Object{};
    v.set("pressure", std::string(pressure));
    v.set("rows", std::move(rows));
    return v;
}

Value materials_json(const MaterialList& list, std::string_view pressure) {
    // The size as the heading shows it, "1220 × 2440" or "48 × 120 in", in its parts.
    std::string sheet = sheet_size_text(list.sheet);
    const std::string_view inch = " in";
    if (sheet.ends_with(inch)) {
        sheet.resize(sheet.size() - inch.size());
    }
    const std::string_view by = " × ";
    const std::size_t at = sheet.find(by);
    Value size = Value::Object{};
    size.set("width", sheet.substr(0, at));
    size.set("length", at == std::string::npos ? std::string() : sheet.substr(at + by.size()));
    size.set("unit", list.sheet.inch ? "in" : "mm");

    std::vector<std::vector<std::string>> cells = material_cells(list);
    auto line = [](const std::vector<std::string>& c, bool total) {
        Value v = Value::Object{};
        if (!total) {
            v.set("gauge", c[0]);
            v.set("thickness_mm", c[1]);
        }
        v.set("items", count_value(c[2]));
        v.set("area_m2", c[3]);
        v.set("net_kg", c[4]);
        v.set("gross_kg", c[5]);
        v.set("sheets", count_value(c[6]));
        v.set("note", c[7]);
        return v;
    };
    Value::Array gauges;
    for (std::size_t i = 0; i + 1 < cells.size(); ++i) {
        gauges.push_back(line(cells[i], false));
    }
    Value v = Value::Object{};
    v.set("pressure", std::string(pressure));
    v.set("sheet", std::move(size));
    v.set("gauges", std::move(gauges));
    v.set("total", line(cells.back(), true));
    if (!list.order_error.empty()) {
        v.set("order_error", list.order_error);
    }
    return v;
}

namespace {

constexpr std::array<std::string_view, 9> kBidMembers = {
    "material_kg",  "material",    "fabrication_hours", "fabrication", "installation_hours",
    "installation", "accessories", "insulation",        "subtotal"};

Value bid_figures_json(const BidFigures& f, std::size_t members) {
    Value v = Value::Object{};
    const std::array<std::string, 9> texts = bid_figure_texts(f);
    for (std::size_t i = 0; i < members; ++i) {
        v.set(kBidMembers[i], texts[i]);
    }
    return v;
}

}  // namespace

Value bid_json(const Bid& bid) {
    Value::Array groups;
    for (const BidGroup& g : bid.groups) {
        Value v = Value::Object{{"tag", Value(g.tag)}};
        // The groups' members end with the insulation, as the job's before its subtotal.
        Value figures = bid_figures_json(g.figures, 8);
        for (Member& m : figures.as_object()) {
            v.set(m.key, std::move(m.value));
        }
        groups.push_back(std::move(v));
    }
    Value job = bid_figures_json(bid.job, 9);
    job.set("overhead", money_text(bid.overhead));
    job.set("profit", money_text(bid.profit));
    job.set("tax", money_text(bid.tax));
    job.set("total", money_text(bid.total));
    Value v = Value::Object{};
    v.set("currency", bid.currency);
    v.set("groups", std::move(groups));
    v.set("job", std::move(job));
    return v;
}

std::string money_difference(const ExactDecimal& now, const ExactDecimal& before) {
    const ExactDecimal d = now - before;
    if (d.is_zero()) {
        return money_text(ExactDecimal());
    }
    return (d.is_negative() ? "" : "+") + money_text(d);
}

void add_bid_totals(Value& compared, const std::vector<std::optional<ExactDecimal>>& bids,
                    const std::vector<ClassTotals>& classes, std::string_view in_force) {
    std::optional<ExactDecimal> base;
    for (std::size_t i = 0; i < classes.size() && i < bids.size(); ++i) {
        if (classes[i].pressure == in_force) {
            base = bids[i];
        }
    }
    Value* list = compared.find("classes");
    if (list == nullptr || !list->is_array()) {
        return;
    }
    for (std::size_t i = 0; i < list->as_array().size() && i < bids.size(); ++i) {
        Value& v = list->as_array()[i];
        if (!bids[i]) {
            continue;
        }
        // Beside the other totals, before their differences.
        Value::Object& members = v.as_object();
        auto at = std::find_if(members.begin(), members.end(),
                               [](const Member& m) { return m.key == "differences"; });
        members.insert(at, Member{"bid_total", Value(money_text(*bids[i]))});
        if (Value* d = v.find("differences"); d != nullptr && base) {
            d->set("bid_total", money_difference(*bids[i], *base));
        }
    }
}

Value compare_json(const std::vector<ClassTotals>& classes, std::string_view in_force) {
    const std::optional<Totals> base = in_force_totals(classes, in_force);
    Value::Array out;
    for (const ClassTotals& c : classes) {
        Value v = Value::Object{};
        v.set("pressure", c.pressure);
        const bool current = c.pressure == in_force;
        v.set("in_force", current);
        if (!c.totals) {
            v.set("error", c.error);
            out.push_back(std::move(v));
            continue;
        }
        add_totals(v, summary_figures(*c.totals));
        if (base && !current) {
            const Totals& t = *c.totals;
            Value d = Value::Object{};
            add_totals(d, {difference_text(t.area, base->area, kAreaDecimals),
                           difference_text(t.net, base->net, kWeightDecimals),
                           difference_text(t.gross, base->gross, kWeightDecimals)});
            v.set("differences", std::move(d));
        }
        out.push_back(std::move(v));
    }
    Value v = Value::Object{};
    v.set("in_force", std::string(in_force));
    v.set("classes", std::move(out));
    return v;
}

}  // namespace sarvik::cli
