#include "pdf/text_wrap.h"

namespace sarvik::pdf {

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
        std::size_t word_end = space_end;
        double word_w = 0;
        while (word_end < n && !glyphs[word_end].space && !glyphs[word_end].line_feed) {
            word_w += glyph_points(glyphs[word_end], size);
            ++word_end;
        }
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
