#include <algorithm>
#include <cstdint>

#include "pdf/renderer.h"

namespace sarvik::pdf {

namespace {

// Rows laid out between two reports of the progress (and checks for a stop).
constexpr int kRowsPerReport = 256;

// The least part of a row that a page must hold: one line of each cell with text (a picture stays whole in
// the first part, so it is not counted).
double least_part(const LaidRow& row, double padding_y) {
    double line = 0;
    for (const LaidCell& c : row.cells) {
        if (!c.lines.empty()) {
            line = std::max(line, c.leading);
        }
    }
    return line + 2 * padding_y;
}

}  // namespace

double Renderer::kept_height(const Table& t, const TableStyleIndex& index, int r, const LaidRow& row,
                             double heading_h) {
    int nrows = static_cast<int>(t.size());
    double most = frame_height() - heading_h + kEpsilon;
    double need = row.height;
    bool keep = row.keep_with_next;
    // The rows kept together end at the first that is not kept with its next; looking further than a
    // page holds is never needed.
    for (int k = r + 1; keep && k < nrows; ++k) {
        LaidRow next = layout_row(t, index, k);
        if (need + next.height > most) {
            return row.height;
        }
        need += next.height;
        keep = next.keep_with_next;
    }
    return need;
}

void Renderer::place(const Table& t, const std::vector<Flowable>&, std::size_t) {
    int cols = static_cast<int>(t.col_widths.size());
    int nrows = static_cast<int>(t.size());
    if (cols == 0 || nrows == 0) {
        return;
    }
    TableStyleIndex index(t, cols, nrows);
    double total = 0;
    for (double w : t.col_widths) {
        total += w;
    }
    double x = frame_left();
    if (t.position == HAlign::Centre) {
        x += (frame_width() - total) / 2;
    } else if (t.position == HAlign::Right) {
        x += frame_width() - total;
    }
    std::vector<double> col_x{x};
    for (double w : t.col_widths) {
        col_x.push_back(col_x.back() + w);
    }

    int repeat = std::clamp(t.repeat_rows, 0, nrows);
    std::vector<LaidRow> heading;
    double heading_h = 0;
    for (int r = 0; r < repeat; ++r) {
        heading.push_back(layout_row(t, index, r));
        heading_h += heading.back().height;
    }
    // The heading must not be left alone at the foot of a page, nor apart from the rows its first row
    // is kept with.
    if (!at_top_ && repeat < nrows) {
        double first = kept_height(t, index, repeat, layout_row(t, index, repeat), heading_h);
        if (heading_h + first > room() + kEpsilon && heading_h + first <= frame_height()) {
            new_page();
        }
    }

    std::vector<PlacedRow> placed;
    auto put = [&](const LaidRow& row) {
        draw_row(t, col_x, row, y_);
        placed.push_back({row.index, y_, y_ - row.height, spans_of(row)});
        y_ -= row.height;
        at_top_ = false;
    };
    auto next_page = [&]() {
        draw_lines(index, col_x, placed);
        placed.clear();
        new_page();
        if (failed()) {
            return;
        }
        for (const LaidRow& h : heading) {
            put(h);
        }
    };
    if (failed()) {
        return;
    }
    // A page holding nothing but the repeated heading cannot offer more room.
    bool fresh = at_top_;
    for (const LaidRow& h : heading) {
        put(h);
    }
    for (int r = repeat; r < nrows && !failed(); ++r) {
        if ((r - repeat) % kRowsPerReport == 0) {
            progress_step(setup_.progress, rows_placed_ + static_cast<std::uint64_t>(r), table_rows_);
        }
        LaidRow row = layout_row(t, index, r);
        if (kept_height(t, index, r, row, heading_h) > room() + kEpsilon && !fresh) {
            next_page();
        }
        // Still too tall: the row does not fit on any page and is split between its lines, at least one
        // line to a page. A page that cannot hold even that ends the document with an error rather than
        // open page after page.
        while (!failed() && row.height > room() + kEpsilon) {
            if (least_part(row, t.padding_y) > room() + kEpsilon) {
                fail("a table row does not fit on a page below its header");
                break;
            }
            LaidRow head = split_row(row, room(), t.padding_y);
            put(head);
            next_page();
        }
        if (failed()) {
            return;
        }
        put(row);
        fresh = false;
    }
    if (!failed()) {
        draw_lines(index, col_x, placed);
    }
    rows_placed_ += static_cast<std::uint64_t>(nrows);
}

}  // namespace sarvik::pdf
