#include <algorithm>

#include "pdf/renderer.h"

namespace sarvik::pdf {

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
    // The heading must not be left alone at the foot of a page.
    if (!at_top_ && repeat < nrows) {
        double first = layout_row(t, index, repeat).height;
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
        for (const LaidRow& h : heading) {
            put(h);
        }
    };
    // A page holding nothing but the repeated heading cannot offer more room.
    bool fresh = at_top_;
    for (const LaidRow& h : heading) {
        put(h);
    }
    for (int r = repeat; r < nrows && !failed(); ++r) {
        LaidRow row = layout_row(t, index, r);
        double need = row.height;
        if (row.keep_with_next && r + 1 < nrows) {
            double both = need + layout_row(t, index, r + 1).height;
            if (both <= frame_height() - heading_h + kEpsilon) {
                need = both;
            }
        }
        if (need > room() + kEpsilon && !fresh) {
            next_page();
            fresh = true;
        }
        // Still too tall: the row does not fit on any page and is split between its lines.
        while (row.height > room() + kEpsilon) {
            LaidRow head = split_row(row, room(), t.padding_y);
            put(head);
            next_page();
        }
        put(row);
        fresh = false;
    }
    draw_lines(index, col_x, placed);
}

}  // namespace sarvik::pdf
