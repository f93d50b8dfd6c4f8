#include "takeoff/results_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "model/number_format.h"
#include "model/number_text.h"
#include "takeoff/item_figures.h"
#include "takeoff/job.h"

namespace sarvik {
namespace {

void replace_all(std::string& s, std::string_view from, std::string_view to) {
    for (std::size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size())) {
        s.replace(pos, from.size(), to);
    }
}

void append_short_name(std::string& out, std::string_view field) {
    // The catalogue's names first, and names too short to hold any long form, without a search.
    if (field == "Width" || field == "Height" || field == "Length" || field == "Radius") {
        out += field[0];
        return;
    }
    if (field == "Vanes (Qty)") {
        out += "Vanes";
        return;
    }
    if (field.size() < 5) {
        out += field;
        return;
    }
    std::string s(field);
    replace_all(s, "Width", "W");
    replace_all(s, "Height", "H");
    replace_all(s, "Length", "L");
    replace_all(s, "Radius", "R");
    replace_all(s, "Vanes (Qty)", "Vanes");
    out += s;
}

const Dimension* find_dim(const Vals& vals, std::string_view field) {
    for (const Dimension& d : vals) {
        if (d.field == field) {
            return &d;
        }
    }
    return nullptr;
}

// What the rebuild derives once per catalogue type rather than per item: each field's short name
// followed by '=' (the same short names as any other record's, "Diameter" whole), and whether the field keeps
// its value in any unit.
struct TypeLayout {
    std::array<std::string, kMaxFields> named;
    std::array<bool, kMaxFields> unconverted{};
};

const TypeLayout& layout_of(const DuctType& type) {
    static const std::vector<TypeLayout> layouts = [] {
        std::vector<TypeLayout> out(DUCT_TYPES.size());
        for (std::size_t t = 0; t < DUCT_TYPES.size(); ++t) {
            for (std::size_t f = 0; f < DUCT_TYPES[t].specs.size(); ++f) {
                append_short_name(out[t].named[f], DUCT_TYPES[t].specs[f].name);
                out[t].named[f] += '=';
                out[t].unconverted[f] = !DUCT_TYPES[t].specs[f].length;
            }
        }
        return out;
    }();
    return layouts[static_cast<std::size_t>(&type - DUCT_TYPES.data())];
}

// A record and its values by the catalogue's index, when its fields allow. A matched item's type name,
// field count and values come from the catalogue and the copied values, so writing its row reads
// nothing of the record itself.
struct Item {
    const RowRecord& record;
    CatalogueValues matched;

    explicit Item(const RowRecord& r) : record(r), matched(catalogue_values(r)) {}
    Item(const RowRecord& r, const DuctType* matched_type)
        : record(r), matched(catalogue_values(r, matched_type)) {}
    Item(const RowRecord& r, const CatalogueValues& m) : record(r), matched(m) {}
    bool is_round() const {
        const DuctType* type = matched.type != nullptr ? matched.type : find_duct_type(record.type);
        return type != nullptr && type->round_text;
    }
    std::string_view type_name() const {
        return matched.type != nullptr ? matched.type->name : record.type.view();
    }
    std::size_t field_count() const {
        return matched.type != nullptr ? matched.type->fields.size() : record.vals.size();
    }
};

// A stored dimension as a value writer may want it: `vals[index]`, looked up only when asked for, or
// missing (an integral 0).
struct StoredDimension {
    static constexpr std::size_t kMissing = static_cast<std::size_t>(-1);
    const Vals& vals;
    std::size_t index;
    const Dimension* get() const { return index == kMissing ? nullptr : &vals[index]; }
};

// Appends the dimension text, "Ø {d} | L={l}" or "{name}={value} | ...", with `write(out, value,
// unconverted, stored)` writing each value; names only when `with_names`.
template <class Write>
void append_dimension_text(std::string& out, const Item& item, bool with_names, Write write) {
    const Vals& vals = item.record.vals;
    if (item.is_round()) {
        out += "Ø ";
        if (item.matched.type != nullptr) {
            write(out, item.matched.values[0], false, StoredDimension{vals, 0});
            out += " | L=";
            write(out, item.matched.values[1], false, StoredDimension{vals, 1});
            return;
        }
        auto at = [&](const Dimension* d) {
            return StoredDimension{
                vals, d != nullptr ? static_cast<std::size_t>(d - vals.data()) : StoredDimension::kMissing};
        };
        const Dimension* d = find_dim(vals, "Diameter");
        const Dimension* l = find_dim(vals, "Length");
        write(out, d ? d->value : 0.0, d ? is_unconverted_field(d->field) : false, at(d));
        out += " | L=";
        write(out, l ? l->value : 0.0, l ? is_unconverted_field(l->field) : false, at(l));
        return;
    }
    if (item.matched.type != nullptr) {
        const TypeLayout& layout = layout_of(*item.matched.type);
        for (std::size_t i = 0; i < item.matched.type->fields.size(); ++i) {
            if (i != 0) {
                out += " | ";
            }
            if (with_names) {
                out += layout.named[i];
            }
            write(out, item.matched.values[i], layout.unconverted[i], StoredDimension{vals, i});
        }
        return;
    }
    for (std::size_t i = 0; i < vals.size(); ++i) {
        if (i != 0) {
            out += " | ";
        }
        if (with_names) {
            append_short_name(out, vals[i].field);
            out += '=';
        }
        write(out, vals[i].value, is_unconverted_field(vals[i].field), StoredDimension{vals, i});
    }
}

// Writers of one value: as the rebuild shows it in a unit, and as stored (integers without a fraction).
struct DisplayValue {
    double divisor;
    void operator()(std::string& out, double v, bool unconverted, StoredDimension) const {
        if (unconverted) {
            append_shortest(out, v);
        } else {
            append_rounded(out, v / divisor, 2);
        }
    }
};

void append_stored_value(std::string& out, double v, const Dimension* d) {
    if (d != nullptr && !d->exact_digits().empty()) {
        out +=
            d->exact_digits();  // an integer beyond the double's exact range, in the digits it was read with
        return;
    }
    bool integral = d == nullptr || d->integral;
    // Only a whole, finite value prints as an integer, in its exact digits at any magnitude; adding 0.0
    // turns -0 into 0, as an integer has no sign of zero.
    if (integral && std::isfinite(v) && v == std::trunc(v)) {
        append_fixed(out, v + 0.0, 0);
    } else {
        append_shortest(out, v);
    }
}

void write_stored_value(std::string& out, double v, bool, StoredDimension stored) {
    append_stored_value(out, v, stored.get());
}

void set_fixed(std::string& cell, double v, int decimals) {
    cell.clear();
    append_fixed(cell, v, decimals);
}

// Fills a row in place, each cell written once into its own storage (short cells need no allocation):
// the table holds up to some hundred thousand rows.
template <class WriteDims>
void fill_item_row(TableRow& row, std::string_view id, std::size_t number, const Item& item,
                   const ItemFigures& f, WriteDims write_dims) {
    row.id = id;
    row.header = false;
    char digits[24];
    row.cells[0].assign(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
    row.cells[1] = item.type_name();
    row.cells[2].clear();
    row.cells[2].reserve(16 * item.field_count() + 8);
    write_dims(row.cells[2]);
    set_fixed(row.cells[3], f.area, kAreaDecimals);
    row.cells[4] = f.gauge->gauge;
    set_fixed(row.cells[5], f.gauge->thickness, kThicknessDecimals);
    set_fixed(row.cells[6], f.net, kWeightDecimals);
    set_fixed(row.cells[7], f.gross, kWeightDecimals);
}

}  // namespace

WastageFactor read_wastage_factor(std::string_view factor_text) {
    std::string_view t = trim_space(factor_text);
    if (t.empty()) {
        return {};
    }
    auto v = parse_number_text(t);
    if (!v) {
        return {15, WastageFactor::Read::NotANumber};
    }
    return {*v, WastageFactor::Read::Number};
}

double wastage_fraction(std::string_view factor_text) {
    return read_wastage_factor(factor_text).fraction();
}

std::vector<RecordGroup> group_records(const RowStore& store) {
    std::vector<RecordGroup> groups;
    std::unordered_map<std::string_view, std::size_t> index;
    // Items come in runs of one tag, so the group of the previous item is tried before the index.
    std::size_t last = 0;
    for (const RowStore::Entry& e : store) {
        const std::string& tag = e.second.group();
        if (groups.empty() || groups[last].tag != tag) {
            auto [it, inserted] = index.emplace(tag, groups.size());
            if (inserted) {
                groups.push_back(RecordGroup{tag, {}});
                groups.back().entries.reserve(store.size() / 8);
            }
            last = it->second;
        }
        groups[last].entries.push_back(&e);
    }
    return groups;
}

std::vector<UnknownTypeItem> unknown_type_items(const RowStore& store) {
    std::vector<UnknownTypeItem> out;
    auto unknown = [&store](const RowStore::Entry& e) {
        return store.catalogue_type(e) == nullptr && find_duct_type(e.second.type) == nullptr;
    };
    // The usual job has none: one pass over the matched types settles it.
    if (std::none_of(store.begin(), store.end(), unknown)) {
        return out;
    }
    std::size_t number = 0;
    for (const RecordGroup& g : group_records(store)) {
        for (const RowStore::Entry* e : g.entries) {
            ++number;
            if (unknown(*e)) {
                out.push_back(UnknownTypeItem{number, e->second.type});
            }
        }
    }
    return out;
}

std::string unknown_types_text(const std::vector<UnknownTypeItem>& items) {
    if (items.empty()) {
        return {};
    }
    // A long list names the first few; the count says how many in all.
    constexpr std::size_t kNamed = 10;
    std::string out = items.size() == 1
                          ? "1 item is of a type this version does not know and is priced at 0: "
                          : std::to_string(items.size()) +
                                " items are of a type this version does not know and are priced at 0: ";
    std::size_t named = std::min(items.size(), kNamed);
    for (std::size_t i = 0; i < named; ++i) {
        if (i > 0) {
            out += i + 1 == named && named == items.size() ? " and " : ", ";
        }
        out += "#" + std::to_string(items[i].number) + " \"" + items[i].type + "\"";
    }
    if (named < items.size()) {
        out += " and " + std::to_string(items.size() - named) + " more";
    }
    return out;
}

Result<ResultsRows> ResultsRows::open(const RowStore& store, const GaugeSchedule& schedule,
                                      std::string_view pressure, std::string_view unit,
                                      std::string_view wastage_text) {
    ResultsRows rows(store);
    if (store.empty()) {
        return rows;
    }
    auto gauges = GaugeTable::from_schedule(schedule, pressure);
    if (!gauges) {
        return Error{gauges.error()};
    }
    rows.gauges_ = std::move(*gauges);
    rows.wastage_ = wastage_fraction(wastage_text);
    rows.divisor_ = Unit::named(unit).factor;
    rows.groups_ = group_records(store);
    rows.item_ = kHeader;
    return rows;
}

namespace {

void add_figures(Totals& sums, const ItemFigures& f) {
    sums.area += f.area;
    sums.net += f.net;
    sums.gross += f.gross;
}

void fill_header_row(TableRow& row, const std::string& tag, const Totals& sums) {
    row.id.clear();
    row.header = true;
    row.cells[0].clear();
    row.cells[1].assign("Unit: ").append(tag);
    row.cells[2].assign("SUBTOTALS >>");
    set_fixed(row.cells[3], sums.area, kAreaDecimals);
    row.cells[4].clear();
    row.cells[5].clear();
    set_fixed(row.cells[6], sums.net, kWeightDecimals);
    set_fixed(row.cells[7], sums.gross, kWeightDecimals);
}

void fill_displayed_item_row(TableRow& row, std::string_view id, std::size_t number, const Item& item,
                             const ItemFigures& f, double divisor) {
    const DisplayValue display{divisor};
    fill_item_row(row, id, number, item, f,
                  [&](std::string& cell) { append_dimension_text(cell, item, true, display); });
}

}  // namespace

void ResultsRows::price_group(const RecordGroup& group) {
    sums_ = {};
    figures_.clear();
    const bool keep = group.entries.size() <= kKeptFigures;
    if (keep) {
        figures_.reserve(group.entries.size());
    }
    for (const RowStore::Entry* e : group.entries) {
        const Item item(e->second, store_->catalogue_type(*e));
        const ItemFigures f = item_figures(item.record, item.matched, gauges_, wastage_);
        add_figures(sums_, f);
        if (keep) {
            figures_.push_back(f);
        }
    }
}

bool ResultsRows::next(TableRow& row) {
    while (group_ < groups_.size()) {
        const RecordGroup& group = groups_[group_];
        if (item_ == kHeader) {
            // The header comes first and carries the group's sums, so the group is priced before it;
            // the figures of a group of up to kKeptFigures items are kept for its rows, those of a
            // larger one priced again as each row is written, which costs less than holding them all.
            price_group(group);
            item_ = 0;
            fill_header_row(row, group.tag, sums_);
            return true;
        }
        if (item_ < group.entries.size()) {
            const RowStore::Entry* e = group.entries[item_];
            const Item item(e->second, store_->catalogue_type(*e));
            fill_displayed_item_row(row, with_ids_ ? e->first.view() : std::string_view(), number_++, item,
                                    figures_.empty()
                                        ? item_figures(item.record, item.matched, gauges_, wastage_)
                                        : figures_[item_],
                                    divisor_);
            ++item_;
            return true;
        }
        ++group_;
        item_ = kHeader;
    }
    return false;
}

namespace {

// A cell as the rebuild writes its figures, "-?digits.digits" with at most 15 digits, read as k / 10^d:
// both are exact doubles, so the quotient is the double nearest to the decimal, as the full reader gives.
// Anything else goes to the full reader.
std::optional<double> cell_number(std::string_view cell) {
    static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    std::size_t i = !cell.empty() && cell[0] == '-' ? 1 : 0;
    std::uint64_t k = 0;
    int digits = 0;
    int decimals = -1;
    for (; i < cell.size(); ++i) {
        char c = cell[i];
        if (c >= '0' && c <= '9') {
            k = k * 10 + static_cast<std::uint64_t>(c - '0');
            ++digits;
            decimals += decimals >= 0 ? 1 : 0;
        } else if (c == '.' && decimals < 0 && digits > 0) {
            decimals = 0;
        } else {
            return parse_number_text(cell);
        }
    }
    if (digits == 0 || digits > 15 || decimals <= 0) {
        return parse_number_text(cell);
    }
    double v = static_cast<double>(k) / kPow10[decimals];
    return cell[0] == '-' ? -v : v;
}

}  // namespace

Totals ResultsRows::write_all(std::vector<TableRow>& rows) {
    rows.resize(size());
    Totals counted;
    std::size_t at = 0;
    for (; group_ < groups_.size(); ++group_) {
        const RecordGroup& group = groups_[group_];
        // One pass over the group's records: the header row is filled once its sums are known, so a
        // large store is read only once.
        TableRow& header = rows[at++];
        Totals sums;
        for (const RowStore::Entry* e : group.entries) {
            const Item item(e->second, store_->catalogue_type(*e));
            ItemFigures f = item_figures(item.record, item.matched, gauges_, wastage_);
            add_figures(sums, f);
            fill_displayed_item_row(rows[at], e->first, number_++, item, f, divisor_);
            add_to_totals(counted, rows[at++]);
        }
        fill_header_row(header, group.tag, sums);
    }
    return counted;
}

namespace {

// count_shown_totals, or only its gross weight (the area and net sums then left unfinished).
template <bool kGrossOnly>
Totals count_figures(const std::vector<ItemFigures>& items) {
    Totals t;
    TableRow row;
    for (const ItemFigures& f : items) {
        // A figure below 10^11 has a cell of at most 15 digits, which reads back as the figure rounded as
        // shown: round_to gives that without writing the cell. Anything else (a huge, infinite or missing
        // figure) goes through the cells as the table writes them.
        constexpr double kShortCell = 1e11;
        if (std::fabs(f.area) < kShortCell && std::fabs(f.net) < kShortCell &&
            std::fabs(f.gross) < kShortCell) {
            if constexpr (!kGrossOnly) {
                t.area += round_to(f.area, kAreaDecimals);
                t.net += round_to(f.net, kWeightDecimals);
            }
            t.gross += round_to(f.gross, kWeightDecimals);
            continue;
        }
        set_fixed(row.cells[3], f.area, kAreaDecimals);
        set_fixed(row.cells[6], f.net, kWeightDecimals);
        set_fixed(row.cells[7], f.gross, kWeightDecimals);
        add_to_totals(t, row);
    }
    return t;
}

}  // namespace

Totals count_shown_totals(const std::vector<ItemFigures>& items) {
    return count_figures<false>(items);
}

double count_shown_gross(const std::vector<ItemFigures>& items) {
    return count_figures<true>(items).gross;
}

namespace {

// Writes the rows as the job is priced, as write_all does.
class TableSink final : public PricingSink {
public:
    TableSink(std::vector<TableRow>& rows, double divisor) : rows_(rows), divisor_(divisor) {}
    void begin(std::size_t rows) override { rows_.resize(rows); }
    void begin_group(const RecordGroup&) override { header_ = at_++; }
    void item(const RowStore::Entry& e, const CatalogueValues& matched, const ItemFigures& f,
              std::size_t number) override {
        fill_displayed_item_row(rows_[at_], e.first, number, Item(e.second, matched), f, divisor_);
        add_to_totals(counted, rows_[at_++]);
    }
    void end_group(const RecordGroup& group, const Totals& sums) override {
        fill_header_row(rows_[header_], group.tag, sums);
    }
    Totals counted;

private:
    std::vector<TableRow>& rows_;
    double divisor_;
    std::size_t at_ = 0;
    std::size_t header_ = 0;
};

}  // namespace

Result<PricedJob> price_results_table(ResultsTable& out, const RowStore& store, const GaugeSchedule& schedule,
                                      std::string pressure, Wastage wastage, const Unit& unit,
                                      std::shared_ptr<const RowStore> keep) {
    // The rows are written only once the job prices: a schedule that cannot leaves the table as it was.
    TableSink sink(out.rows, unit.factor);
    auto priced =
        PricedJob::price(store, schedule, std::move(pressure), std::move(wastage), std::move(keep), &sink);
    if (!priced) {
        return Error{priced.error()};
    }
    priced->set_shown_totals(sink.counted);
    out.totals = sink.counted;
    if (store.empty()) {
        out.rows.clear();
        out.dims_heading.clear();
    } else {
        out.dims_heading.assign("Dimensions (").append(unit.name).append(")");
    }
    return priced;
}

void write_results_table(ResultsTable& out, const PricedJob& priced, const Unit& unit) {
    std::vector<TableRow>& rows = out.rows;
    rows.resize(priced.row_count());
    Totals counted;
    std::size_t at = 0;
    for (const PricedJob::Group& group : priced.groups()) {
        fill_header_row(rows[at++], group.records.tag, group.sums);
        for (std::size_t i = 0; i < group.records.entries.size(); ++i) {
            const RowStore::Entry* e = group.records.entries[i];
            const Item item(e->second, priced.store().catalogue_type(*e));
            std::size_t n = group.first + i;
            fill_displayed_item_row(rows[at], e->first, n + 1, item, priced.figures(n), unit.factor);
            add_to_totals(counted, rows[at++]);
        }
    }
    for (std::size_t n = at - priced.groups().size(); n < priced.item_count(); ++n) {
        const RowStore::Entry& e = priced.entry(n);
        const Item item(e.second);
        fill_item_row(rows[at], e.first, priced.number(n), item, priced.figures(n), [&](std::string& cell) {
            append_dimension_text(cell, item, false, write_stored_value);
        });
        add_to_totals(counted, rows[at++]);
    }
    priced.set_shown_totals(counted);
    out.totals = counted;
    if (priced.store().empty()) {
        out.dims_heading.clear();
    } else {
        out.dims_heading.assign("Dimensions (").append(unit.name).append(")");
    }
}

void write_table_row(TableRow& row, const PricedJob& priced, std::size_t table_row, const Unit& unit) {
    const PricedJob::Row at = *priced.row(table_row);
    if (at.header) {
        const PricedJob::Group& group = priced.groups()[at.index];
        fill_header_row(row, group.records.tag, group.sums);
        return;
    }
    const RowStore::Entry& e = priced.entry(at.index);
    if (at.index < priced.grouped_items()) {
        const Item item(e.second, priced.store().catalogue_type(e));
        fill_displayed_item_row(row, e.first, at.index + 1, item, priced.figures(at.index), unit.factor);
        return;
    }
    const Item item(e.second);
    fill_item_row(row, e.first, priced.number(at.index), item, priced.figures(at.index),
                  [&](std::string& cell) { append_dimension_text(cell, item, false, write_stored_value); });
}

Result<void> rebuild_results_table(ResultsTable& out, const RowStore& store, const GaugeSchedule& schedule,
                                   std::string_view pressure, std::string_view unit,
                                   std::string_view wastage_text) {
    auto source = ResultsRows::open(store, schedule, pressure, unit, wastage_text);
    if (!source) {
        return Error{source.error()};
    }
    // Rows already there are written over, so their cells keep the storage they have.
    out.totals = source->write_all(out.rows);
    if (store.empty()) {
        out.dims_heading.clear();
    } else {
        out.dims_heading.assign("Dimensions (").append(unit).append(")");
    }
    return {};
}

Result<ResultsTable> build_results_table(const RowStore& store, const GaugeSchedule& schedule,
                                         std::string_view pressure, std::string_view unit,
                                         std::string_view wastage_text) {
    ResultsTable out;
    auto built = rebuild_results_table(out, store, schedule, pressure, unit, wastage_text);
    if (!built) {
        return Error{built.error()};
    }
    return out;
}

Result<TableRow> build_appended_row(const RowRecord& record, const std::string& id,
                                    const GaugeSchedule& schedule, std::string_view pressure,
                                    std::string_view wastage_text, std::size_t row_count) {
    auto table = GaugeTable::from_schedule(schedule, pressure);
    if (!table) {
        return Error{table.error()};
    }
    const Item item(record);
    ItemFigures f = item_figures(record, item.matched, *table, wastage_fraction(wastage_text));
    TableRow row;
    fill_item_row(row, id, row_count + 1, item, f,
                  [&](std::string& cell) { append_dimension_text(cell, item, false, write_stored_value); });
    return row;
}

TableRow build_appended_row(const RowStore::Entry& entry, const ItemFigures& figures, std::size_t number) {
    const Item item(entry.second);
    TableRow row;
    fill_item_row(row, entry.first, number, item, figures,
                  [&](std::string& cell) { append_dimension_text(cell, item, false, write_stored_value); });
    return row;
}

void add_to_totals(Totals& t, const TableRow& row) {
    if (row.header) {
        return;
    }
    // A cell that does not read as a number ends the row's contribution; what came before stays.
    auto area = cell_number(row.cells[3]);
    if (!area) {
        return;
    }
    t.area += *area;
    auto net = cell_number(row.cells[6]);
    if (!net) {
        return;
    }
    t.net += *net;
    auto gross = cell_number(row.cells[7]);
    if (!gross) {
        return;
    }
    t.gross += *gross;
}

Totals count_totals(const std::vector<TableRow>& rows) {
    Totals t;
    for (const TableRow& row : rows) {
        add_to_totals(t, row);
    }
    return t;
}

Totals count_totals(ResultsRows& rows) {
    rows.leave_out_ids();
    Totals t;
    TableRow row;
    while (rows.next(row)) {
        add_to_totals(t, row);
    }
    return t;
}

std::array<std::string, 3> summary_figures(const Totals& totals) {
    return {format_fixed(totals.area, kAreaDecimals), format_fixed(totals.net, kWeightDecimals),
            format_fixed(totals.gross, kWeightDecimals)};
}

std::array<std::string, 3> summary_texts(const Totals& totals) {
    const std::array<std::string, 3> f = summary_figures(totals);
    return {"Total Area: " + f[0] + " m²", "Total Net: " + f[1] + " kg", "Total Gross: " + f[2] + " kg"};
}

std::string value_text(const Dimension& d) {
    std::string out;
    append_stored_value(out, d.value, &d);
    return out;
}

std::string display_dimension_text(const RowRecord& record, std::string_view unit) {
    std::string out;
    append_dimension_text(out, Item(record), true, DisplayValue{Unit::named(unit).factor});
    return out;
}

std::string raw_dimension_text(const RowRecord& record) {
    std::string out;
    append_dimension_text(out, Item(record), false, write_stored_value);
    return out;
}

std::string report_dimension_text(const RowRecord& record) {
    std::string out;
    append_dimension_text(out, Item(record), true, write_stored_value);
    return out;
}

}  // namespace sarvik
