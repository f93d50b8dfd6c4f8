#include <cmath>
#include <optional>

#include "pdf/hpdf_calls.h"
#include "pdf/renderer.h"

namespace sarvik::pdf {

void Renderer::draw_row(const Table& t, const std::vector<double>& col_x, const LaidRow& row, double top) {
    if (failed()) {
        return;
    }
    double bottom = top - row.height;
    // Backgrounds, neighbouring cells of one colour as one rectangle.
    for (std::size_t i = 0; i < row.cells.size();) {
        const LaidCell& cell = row.cells[i];
        if (!cell.background) {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < row.cells.size() && row.cells[j].background == cell.background) {
            ++j;
        }
        double x0 = col_x[static_cast<std::size_t>(cell.col0)];
        double x1 = col_x[static_cast<std::size_t>(row.cells[j - 1].col1) + 1];
        fill_color(*cell.background);
        hpdf::rectangle(page_, x0, bottom, x1 - x0, row.height);
        HPDF_Page_Fill(page_);
        i = j;
    }
    auto content_top = [&](const LaidCell& cell) {
        double free = row.height - 2 * t.padding_y - cell.content_height;
        double y = top - t.padding_y;
        if (cell.valign == VAlign::Middle) {
            y -= free / 2;
        } else if (cell.valign == VAlign::Bottom) {
            y -= free;
        }
        return y;
    };
    auto inner_x = [&](const LaidCell& cell, double width) {
        double x0 = col_x[static_cast<std::size_t>(cell.col0)] + t.padding_x;
        double x1 = col_x[static_cast<std::size_t>(cell.col1) + 1] - t.padding_x;
        if (cell.align == HAlign::Centre) {
            return (x0 + x1 - width) / 2;
        }
        if (cell.align == HAlign::Right) {
            return x1 - width;
        }
        return x0;
    };
    for (const LaidCell& cell : row.cells) {
        if (cell.picture) {
            draw_picture(*cell.picture, inner_x(cell, cell.picture->width),
                         content_top(cell) - cell.picture->height);
        }
    }
    bool in_text = false;
    for (const LaidCell& cell : row.cells) {
        if (cell.lines.empty()) {
            continue;
        }
        if (!in_text) {
            begin_text();
            in_text = true;
        }
        fill_color(cell.color);
        double y = content_top(cell);
        for (const Line& line : cell.lines) {
            draw_glyphs(cell.glyphs, line.begin, line.end, inner_x(cell, line.width),
                        y - baseline_offset(cell.font_size, cell.leading), cell.font_size, cell.color);
            y -= cell.leading;
        }
    }
    if (in_text) {
        end_text();
    }
}

void Renderer::stroke_line(double x0, double y0, double x1, double y1) {
    if (failed()) {
        return;
    }
    hpdf::move_to(page_, x0, y0);
    hpdf::line_to(page_, x1, y1);
    HPDF_Page_Stroke(page_);
}

void Renderer::draw_lines(const TableStyleIndex& index, const std::vector<double>& col_x,
                          const std::vector<PlacedRow>& placed) {
    if (placed.empty() || failed()) {
        return;
    }
    std::vector<int> row_list;
    row_list.reserve(placed.size());
    for (const PlacedRow& p : placed) {
        row_list.push_back(p.index);
    }
    auto covered = [](const PlacedRow& p, int boundary) {
        for (auto [c0, c1] : p.spans) {
            if (boundary > c0 && boundary <= c1) {
                return true;
            }
        }
        return false;
    };
    index.for_lines(row_list, [&](const TableCommand& cmd, const ResolvedRange& range) {
        double x0 = col_x[static_cast<std::size_t>(range.c0)];
        double x1 = col_x[static_cast<std::size_t>(range.c1) + 1];
        auto set_pen = [&](double width, Color color) {
            hpdf::set_line_width(page_, width);
            stroke_color(color);
        };
        if (const auto* g = std::get_if<style::InnerGrid>(&cmd)) {
            set_pen(g->width, g->color);
            const PlacedRow* prev = nullptr;
            for (const PlacedRow& p : placed) {
                if (p.index < range.r0 || p.index > range.r1) {
                    prev = nullptr;
                    continue;
                }
                if (prev != nullptr) {
                    stroke_line(x0, p.top, x1, p.top);
                }
                prev = &p;
            }
            // Vertical lines, each drawn over the longest runs of rows in which no span covers it.
            for (int b = range.c0 + 1; b <= range.c1; ++b) {
                double x = col_x[static_cast<std::size_t>(b)];
                std::optional<double> run_top;
                double run_bottom = 0;
                for (const PlacedRow& p : placed) {
                    bool draw = p.index >= range.r0 && p.index <= range.r1 && !covered(p, b);
                    if (draw && run_top && std::abs(run_bottom - p.top) < kEpsilon) {
                        run_bottom = p.bottom;
                        continue;
                    }
                    if (run_top) {
                        hpdf::move_to(page_, x, *run_top);
                        hpdf::line_to(page_, x, run_bottom);
                        run_top.reset();
                    }
                    if (draw) {
                        run_top = p.top;
                        run_bottom = p.bottom;
                    }
                }
                if (run_top) {
                    hpdf::move_to(page_, x, *run_top);
                    hpdf::line_to(page_, x, run_bottom);
                }
            }
            HPDF_Page_Stroke(page_);
        } else if (const auto* box = std::get_if<style::Box>(&cmd)) {
            std::optional<double> top;
            double bottom = 0;
            for (const PlacedRow& p : placed) {
                if (p.index >= range.r0 && p.index <= range.r1) {
                    if (!top) {
                        top = p.top;
                    }
                    bottom = p.bottom;
                }
            }
            if (top) {
                set_pen(box->width, box->color);
                hpdf::rectangle(page_, x0, bottom, x1 - x0, *top - bottom);
                HPDF_Page_Stroke(page_);
            }
        } else {
            bool above = std::holds_alternative<style::LineAbove>(cmd);
            const auto& pen =
                above ? std::get<style::LineAbove>(cmd).width : std::get<style::LineBelow>(cmd).width;
            const Color& color =
                above ? std::get<style::LineAbove>(cmd).color : std::get<style::LineBelow>(cmd).color;
            set_pen(pen, color);
            for (const PlacedRow& p : placed) {
                if (p.index >= range.r0 && p.index <= range.r1) {
                    double y = above ? p.top : p.bottom;
                    stroke_line(x0, y, x1, y);
                }
            }
        }
    });
}

}  // namespace sarvik::pdf
