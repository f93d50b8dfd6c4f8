#include "pdf/text_wrap.h"

#include <algorithm>

namespace sarvik::pdf {
namespace {

bool is_bar(const Glyph& g) {
    return g.font == 0 && g.code == U'|';
}

// The end of the word that starts at `begin`: up to the next space or line feed, extended over a space run
// that a vertical bar follows, so that a separator such as " | " stays at the end of the line before it and
// never starts one.
std::size_t word_end_of(const std::vector<Glyph>& glyphs, std::size_t begin) {
    std::size_t n = glyphs.size();
    std::size_t end = begin;
    for (;;) {
        while (end < n && !glyphs[end].space && !glyphs[end].line_feed) {
            ++end;
        }
        std::size_t next = end;
        while (next < n && glyphs[next].space) {
            ++next;
        }
        if (end == begin || next == end || next >= n || !is_bar(glyphs[next])) {
            return end;
        }
        end = next;
    }
}

double width_of(const std::vector<Glyph>& glyphs, std::size_t begin, std::size_t end, double size) {
    double w = 0;
    for (std::size_t k = begin; k < end; ++k) {
        w += glyph_points(glyphs[k], size);
    }
    return w;
}

}  // namespace

double widest_word(const std::vector<Glyph>& glyphs, double size, bool whole_lines) {
    double widest = 0;
    std::size_t n = glyphs.size();
    std::size_t i = 0;
    while (i < n) {
        if (glyphs[i].line_feed || glyphs[i].space) {
            ++i;
            continue;
        }
        std::size_t end = i;
        if (whole_lines) {
            while (end < n && !glyphs[end].line_feed) {
                ++end;
            }
            while (end > i && glyphs[end - 1].space) {
                --end;
            }
        } else {
            end = word_end_of(glyphs, i);
        }
        widest = std::max(widest, width_of(glyphs, i, end, size));
        i = std::max(end, i + 1);
    }
    return widest;
}

std::vector<Line> wrap(const std::vector<Glyph>& glyphs, double size, double max_width) {
    std::vector<Line> lines;
    std::size_t n = glyphs.size();
    std::size_t i = 0;
    Line cur{0, 0, 0};
    bool has_word = false;  // the current line holds a non-space glyph
    auto finish = [&](std::size_t next_begin) {
        lines.push_back(cur);
        cur = Line{next_begin, next_begin, 0};
        has_word = false;
    };
    while (i < n) {
        if (glyphs[i].line_feed) {
            finish(i + 1);
            ++i;
            continue;
        }
        // One token: a run of spaces and the word after it.
        std::size_t space_end = i;
        double space_w = 0;
        while (space_end < n && glyphs[space_end].space) {
            space_w += glyph_points(glyphs[space_end], size);
            ++space_end;
        }
        std::size_t word_end = word_end_of(glyphs, space_end);
        double word_w = width_of(glyphs, space_end, word_end, size);
        if (word_end == space_end) {
            // Spaces before a line feed or the end: kept only on an otherwise empty line.
            if (!has_word) {
                cur.end = space_end;
                cur.width += space_w;
            }
            i = space_end;
            continue;
        }
        if (has_word && cur.width + space_w + word_w > max_width + kEpsilon) {
            finish(space_end);
            i = space_end;
            space_w = 0;
        }
        std::size_t word_begin = space_end;
        if (cur.width + space_w + word_w <= max_width + kEpsilon) {
            cur.end = word_end;
            cur.width += space_w + word_w;
            has_word = true;
            i = word_end;
            continue;
        }
        // The word alone is wider than the line: place what fits, character by character.
        cur.end = word_begin;
        cur.width += space_w;
        for (std::size_t k = word_begin; k < word_end; ++k) {
            double w = glyph_points(glyphs[k], size);
            if (cur.end > cur.begin && has_word && cur.width + w > max_width + kEpsilon) {
                finish(k);
            }
            cur.end = k + 1;
            cur.width += w;
            has_word = true;
        }
        i = word_end;
    }
    if (cur.end > cur.begin || lines.empty()) {
        lines.push_back(cur);
    }
    // An empty paragraph has no line at all.
    if (lines.size() == 1 && lines[0].end == lines[0].begin) {
        lines.clear();
    }
    return lines;
}

}  // namespace sarvik::pdf
