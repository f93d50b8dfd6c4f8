#include "pdf/text_wrap.h"

#include <algorithm>
#include <string_view>

#include "pdf/pdf_text.h"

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

// Cuts the text after its first `keep` lines and ends the last of them with an ellipsis, taking off as
// much of its end (and any space before the ellipsis) as the ellipsis needs.
void end_with_ellipsis(FontBook& fonts, SetText& t, std::size_t keep, double max_width) {
    t.lines.resize(std::min(keep, t.lines.size()));
    if (t.lines.empty()) {
        t.lines.push_back(Line{0, 0, 0});
    }
    Line& last = t.lines.back();
    bool bold = last.end > last.begin ? t.glyphs[last.end - 1].bold : !t.glyphs.empty() && t.glyphs[0].bold;
    std::uint8_t level = last.end > last.begin ? t.glyphs[last.end - 1].level : 0;
    std::vector<Glyph> ellipsis;
    fonts.shape("\xE2\x80\xA6", bold, ellipsis);  // U+2026, in WinAnsi
    double ellipsis_w = 0;
    for (Glyph& g : ellipsis) {
        g.level = level;
        ellipsis_w += glyph_points(g, t.size);
    }
    while (last.end > last.begin) {
        const Glyph& g = t.glyphs[last.end - 1];
        if (!g.space && !g.line_feed && last.width + ellipsis_w <= max_width + kEpsilon) {
            break;
        }
        last.width = std::max(0.0, last.width - glyph_points(g, t.size));
        --last.end;
    }
    t.glyphs.resize(last.end);
    t.glyphs.insert(t.glyphs.end(), ellipsis.begin(), ellipsis.end());
    last.end = t.glyphs.size();
    last.width += ellipsis_w;
}

}  // namespace

void set_text(FontBook& fonts, const std::vector<TextRun>& runs, double max_width, std::size_t max_lines,
              bool one_line, const std::function<double(const std::vector<Glyph>&)>& size_for, SetText& out) {
    std::size_t budget = max_lines == 0 ? std::string_view::npos : kFirstSetBytes;
    for (;;) {
        out.glyphs.clear();
        bool cut = false;
        std::size_t left = budget;
        for (const TextRun& run : runs) {
            std::string_view text = utf8_prefix(run.text, left);
            fonts.shape(text, run.bold, out.glyphs);
            if (text.size() < run.text.size()) {
                cut = true;
                break;
            }
            left -= text.size();
        }
        if (one_line) {
            for (Glyph& g : out.glyphs) {
                if (g.line_feed) {
                    g = Glyph{0, g.bold, true, false, ' ', 0, 0};
                }
            }
        }
        out.size = size_for(out.glyphs);
        out.lines = wrap(out.glyphs, out.size, max_width);
        if (max_lines == 0 || (!cut && out.lines.size() <= max_lines)) {
            return;
        }
        if (out.lines.size() > max_lines) {
            end_with_ellipsis(fonts, out, max_lines, max_width);
            return;
        }
        if (budget >= kMostSetBytes) {
            end_with_ellipsis(fonts, out, out.lines.size(), max_width);
            return;
        }
        budget = std::min(budget * 4, kMostSetBytes);
    }
}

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
