// Tables inside the engine: style commands resolved onto cells, and rows laid out into cells of wrapped
// lines ready to draw or to split between pages. Internal to the engine.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pdf/fonts.h"
#include "pdf/pdf_types.h"
#include "pdf/text_wrap.h"

namespace sarvik::pdf {

struct ResolvedRange {
    int c0, r0, c1, r1;
    bool contains(int c, int r) const { return c >= c0 && c <= c1 && r >= r0 && r <= r1; }
};

// The range with negative indices counted from the end and clipped to the table; nullopt when empty.
std::optional<ResolvedRange> resolve(const CellRange& range, int cols, int rows);

const CellRange& range_of(const TableCommand& cmd);
bool is_line_command(const TableCommand& cmd);

// The style commands of a table, indexed so that a row finds its own without scanning the others.
class TableStyleIndex {
public:
    TableStyleIndex(const Table& t, int cols, int rows) : table_(t) {
        for (std::size_t i = 0; i < t.commands.size(); ++i) {
            auto r = resolve(range_of(t.commands[i]), cols, rows);
            if (!r) {
                continue;
            }
            resolved_.push_back({i, *r});
            std::size_t k = resolved_.size() - 1;
            if (r->r0 == r->r1) {
                by_row_[r->r0].push_back(k);
            } else {
                general_.push_back(k);
            }
        }
    }

    struct Entry {
        std::size_t command;
        ResolvedRange range;
    };

    // Commands touching row r, in the order they were given.
    template <class F>
    void for_row(int r, F&& f) const {
        static const std::vector<std::size_t> kNone;
        auto it = by_row_.find(r);
        const std::vector<std::size_t>& own = it == by_row_.end() ? kNone : it->second;
        std::size_t a = 0;
        std::size_t b = 0;
        while (a < general_.size() || b < own.size()) {
            std::size_t k;
            if (b >= own.size() || (a < general_.size() && general_[a] < own[b])) {
                k = general_[a++];
            } else {
                k = own[b++];
            }
            const Entry& e = resolved_[k];
            if (r >= e.range.r0 && r <= e.range.r1) {
                f(table_.commands[e.command], e.range);
            }
        }
    }

    // Line commands touching any of the given rows, in the order they were given.
    template <class F>
    void for_lines(const std::vector<int>& row_list, F&& f) const {
        std::vector<std::size_t> ks;
        for (std::size_t k : general_) {
            ks.push_back(k);
        }
        for (int r : row_list) {
            auto it = by_row_.find(r);
            if (it != by_row_.end()) {
                ks.insert(ks.end(), it->second.begin(), it->second.end());
            }
        }
        std::sort(ks.begin(), ks.end());
        ks.erase(std::unique(ks.begin(), ks.end()), ks.end());
        for (std::size_t k : ks) {
            const Entry& e = resolved_[k];
            if (is_line_command(table_.commands[e.command])) {
                f(table_.commands[e.command], e.range);
            }
        }
    }

private:
    const Table& table_;
    std::vector<Entry> resolved_;
    std::vector<std::size_t> general_;
    std::unordered_map<int, std::vector<std::size_t>> by_row_;
};

struct LaidCell {
    int col0 = 0;
    int col1 = 0;
    std::optional<Picture> picture;
    std::vector<Glyph> glyphs;
    std::vector<Line> lines;
    double font_size = 0;
    double leading = 0;
    Color color = kBlack;
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Top;
    std::optional<Color> background;
    double content_height = 0;
};

struct LaidRow {
    int index = 0;
    std::vector<LaidCell> cells;
    double height = 0;
    bool keep_with_next = false;
};

// A row placed on the current page, for the lines drawn when the page's part of the table is done.
struct PlacedRow {
    int index;
    double top;
    double bottom;
    std::vector<std::pair<int, int>> spans;
};

// Lays out row r: its cells' properties from the style index, their texts shaped and wrapped to the
// column widths. Rows made by the table's row source are built into `scratch`.
LaidRow layout_row(const Table& t, const TableStyleIndex& index, int r, FontBook& fonts,
                   std::vector<CellContent>& scratch);

// Cuts from `row` the part that fits in `height` and returns it; `row` keeps the rest.
LaidRow split_row(LaidRow& row, double height, double padding_y);

// The column spans of a laid-out row, as (first, last) column pairs.
std::vector<std::pair<int, int>> spans_of(const LaidRow& row);

}  // namespace sarvik::pdf
