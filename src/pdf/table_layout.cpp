#include "pdf/table_rows.h"

#include <cmath>
#include <iterator>

namespace sarvik::pdf {

std::optional<ResolvedRange> resolve(const CellRange& range, int cols, int rows) {
    auto norm = [](int v, int n) { return v < 0 ? n + v : v; };
    ResolvedRange r{norm(range.first_col, cols), norm(range.first_row, rows), norm(range.last_col, cols),
                    norm(range.last_row, rows)};
    r.c0 = std::max(r.c0, 0);
    r.r0 = std::max(r.r0, 0);
    r.c1 = std::min(r.c1, cols - 1);
    r.r1 = std::min(r.r1, rows - 1);
    if (r.c0 > r.c1 || r.r0 > r.r1) {
        return std::nullopt;
    }
    return r;
}

const CellRange& range_of(const TableCommand& cmd) {
    return std::visit([](const auto& c) -> const CellRange& { return c.cells; }, cmd);
}

bool is_line_command(const TableCommand& cmd) {
    return std::holds_alternative<style::InnerGrid>(cmd) || std::holds_alternative<style::Box>(cmd) ||
           std::holds_alternative<style::LineAbove>(cmd) || std::holds_alternative<style::LineBelow>(cmd);
}

// ---------------------------------------------------------------------------------------------------------
// Row layout

namespace {

// The size a cell's text is set in: its style's, or smaller (not below the style's floor) so that its
// widest unbreakable piece fits the cell.
double fitted_size(const ParagraphStyle& style, const std::vector<Glyph>& glyphs, double width) {
    double size = style.font_size;
    if (!style.min_font_size || *style.min_font_size >= size) {
        return size;
    }
    double widest = widest_word(glyphs, size, style.single_line);
    if (widest <= width + kEpsilon) {
        return size;
    }
    // Widths scale with the size; the small margin keeps rounding from tipping it back over.
    return std::max(*style.min_font_size, size * width / widest * (1 - 1e-9));
}

}  // namespace

LaidRow layout_row(const Table& t, const TableStyleIndex& index, int r, FontBook& fonts,
                   std::vector<CellContent>& scratch) {
    int cols = static_cast<int>(t.col_widths.size());
    const std::vector<CellContent>* source = nullptr;
    if (t.row_source) {
        scratch.clear();
        t.row_source(static_cast<std::size_t>(r), scratch);
        source = &scratch;
    } else {
        source = &t.rows[static_cast<std::size_t>(r)];
    }
    const std::vector<CellContent>& cells = *source;
    std::vector<Color> text_color(static_cast<std::size_t>(cols), kBlack);
    std::vector<HAlign> align(static_cast<std::size_t>(cols), HAlign::Left);
    std::vector<VAlign> valign(static_cast<std::size_t>(cols), VAlign::Top);
    std::vector<std::optional<Color>> background(static_cast<std::size_t>(cols));
    std::vector<int> span_end(static_cast<std::size_t>(cols));
    for (int c = 0; c < cols; ++c) {
        span_end[static_cast<std::size_t>(c)] = c;
    }
    bool keep_with_next = false;
    index.for_row(r, [&](const TableCommand& cmd, const ResolvedRange& range) {
        for (int c = range.c0; c <= range.c1; ++c) {
            auto uc = static_cast<std::size_t>(c);
            if (const auto* bg = std::get_if<style::Background>(&cmd)) {
                background[uc] = bg->color;
            } else if (const auto* tc = std::get_if<style::TextColor>(&cmd)) {
                text_color[uc] = tc->color;
            } else if (const auto* al = std::get_if<style::Align>(&cmd)) {
                align[uc] = al->align;
            } else if (const auto* va = std::get_if<style::VerticalAlign>(&cmd)) {
                valign[uc] = va->align;
            }
        }
        if (std::holds_alternative<style::Span>(cmd)) {
            span_end[static_cast<std::size_t>(range.c0)] =
                std::max(span_end[static_cast<std::size_t>(range.c0)], range.c1);
        }
        keep_with_next = keep_with_next || std::holds_alternative<style::KeepWithNext>(cmd);
    });

    LaidRow row;
    row.index = r;
    row.keep_with_next = keep_with_next;
    double content = 0;
    for (int c = 0; c < cols;) {
        auto uc = static_cast<std::size_t>(c);
        LaidCell cell;
        cell.col0 = c;
        cell.col1 = span_end[uc];
        cell.color = text_color[uc];
        cell.align = align[uc];
        cell.valign = valign[uc];
        cell.background = background[uc];
        double width = -2 * t.padding_x;
        for (int k = cell.col0; k <= cell.col1; ++k) {
            width += t.col_widths[static_cast<std::size_t>(k)];
        }
        if (uc < cells.size()) {
            if (const auto* p = std::get_if<Paragraph>(&cells[uc])) {
                double inner = std::max(width, 1.0);
                SetText set;
                set_text(
                    fonts, p->runs, inner, p->style.max_lines, false,
                    [&](const std::vector<Glyph>& glyphs) { return fitted_size(p->style, glyphs, inner); },
                    set);
                cell.glyphs = std::move(set.glyphs);
                cell.lines = std::move(set.lines);
                cell.font_size = set.size;
                cell.leading = p->style.leading;
                cell.content_height = static_cast<double>(cell.lines.size()) * cell.leading;
                if (p->style.align) {
                    cell.align = *p->style.align;
                }
                if (p->style.color) {
                    cell.color = *p->style.color;
                }
            } else if (const auto* pic = std::get_if<Picture>(&cells[uc])) {
                cell.picture = *pic;
                cell.content_height = pic->height;
            }
        }
        content = std::max(content, cell.content_height);
        c = cell.col1 + 1;
        row.cells.push_back(std::move(cell));
    }
    row.height = content + 2 * t.padding_y;
    return row;
}

// ---------------------------------------------------------------------------------------------------------
// Splitting a row too tall for a page

LaidRow split_row(LaidRow& row, double height, double padding_y) {
    LaidRow head;
    head.index = row.index;
    double head_content = 0;
    double rest_content = 0;
    for (LaidCell& cell : row.cells) {
        LaidCell part = cell;
        if (!cell.lines.empty()) {
            auto fit = static_cast<std::size_t>(
                std::max(1.0, std::floor((height - 2 * padding_y) / cell.leading + kEpsilon)));
            fit = std::min(fit, cell.lines.size());
            part.lines.assign(cell.lines.begin(), cell.lines.begin() + static_cast<std::ptrdiff_t>(fit));
            cell.lines.erase(cell.lines.begin(), cell.lines.begin() + static_cast<std::ptrdiff_t>(fit));
            part.content_height = static_cast<double>(part.lines.size()) * cell.leading;
            cell.content_height = static_cast<double>(cell.lines.size()) * cell.leading;
        } else if (cell.picture) {
            // A picture stays whole in the first part.
            cell.picture.reset();
            cell.content_height = 0;
        }
        head_content = std::max(head_content, part.content_height);
        rest_content = std::max(rest_content, cell.content_height);
        head.cells.push_back(std::move(part));
    }
    head.height = head_content + 2 * padding_y;
    row.height = rest_content + 2 * padding_y;
    return head;
}

std::vector<std::pair<int, int>> spans_of(const LaidRow& row) {
    std::vector<std::pair<int, int>> spans;
    for (const LaidCell& c : row.cells) {
        if (c.col1 > c.col0) {
            spans.emplace_back(c.col0, c.col1);
        }
    }
    return spans;
}

}  // namespace sarvik::pdf
