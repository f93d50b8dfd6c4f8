#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "pdf/font_subset.h"
#include "pdf/pdf_layout.h"
#include "pdf/pdf_text.h"
#include "pdf/pdf_ttf.h"
#include "pdf/png_decode.h"
#include "pdf/to_unicode.h"
#include "support/pdf_test_support.h"
#include "support/temp_dir.h"

namespace sarvik::pdf {
namespace {

namespace fs = std::filesystem;
using test::PdfWord;
using test::TempDir;

constexpr double kPageH = 841.89;
constexpr double kLeft = 40;
constexpr double kRight = 595.28 - 40;
constexpr const char* kUnicodeFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kHangulFont = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf";

fs::path render(const TempDir& dir, const DocumentSetup& setup, const std::vector<Flowable>& body,
                const std::string& name = "doc.pdf") {
    auto bytes = render_document(setup, body);
    EXPECT_TRUE(bytes.ok()) << bytes.error();
    fs::path out = dir / name;
    test::write_file(out, bytes.ok() ? *bytes : "");
    return out;
}

Paragraph para(std::string text, double size = 10, double leading = 12) {
    Paragraph p;
    p.runs.push_back({std::move(text), false});
    p.style.font_size = size;
    p.style.leading = leading;
    return p;
}

// Words in reading order: by page, then line (rounded top), then left edge.
std::vector<PdfWord> reading_order(std::vector<PdfWord> words) {
    std::stable_sort(words.begin(), words.end(), [](const PdfWord& a, const PdfWord& b) {
        if (a.page != b.page) {
            return a.page < b.page;
        }
        if (std::abs(a.y0 - b.y0) > 1) {
            return a.y0 < b.y0;
        }
        return a.x0 < b.x0;
    });
    return words;
}

std::string joined(const std::vector<PdfWord>& words) {
    std::string s;
    for (const PdfWord& w : words) {
        s += w.text;
    }
    return s;
}

std::string without_spaces(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

TEST(PdfLayout, ParagraphsFillEachLineAndBreakOnlyWhereTheNextWordWouldNotFit) {
    TempDir dir;
    std::string text;
    for (int i = 0; i < 240; ++i) {
        text += std::string(1 + (i * 7) % 11, static_cast<char>('a' + i % 26)) + (i % 9 == 0 ? "W " : " ");
    }
    std::string long_word(400, 'M');
    text += long_word + " end";
    auto words = reading_order(test::pdf_words(render(dir, {}, {para(text)})));
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(joined(words), without_spaces(text));

    const double space = 2.78;  // a 10-pt Helvetica space
    int lines = 1;
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        EXPECT_GE(words[i].x0, kLeft - 0.01) << words[i].text;
        EXPECT_LE(words[i].x1, kRight + 0.01) << words[i].text;
        if (std::abs(words[i + 1].y0 - words[i].y0) > 1) {
            ++lines;
            EXPECT_NEAR(words[i + 1].y0 - words[i].y0, 12, 0.01);  // the leading
            bool next_is_piece = words[i + 1].text.find_first_not_of('M') == std::string::npos;
            if (!next_is_piece) {
                // The first word of the next line would not have fitted on this one.
                EXPECT_GT(words[i].x1 + space + (words[i + 1].x1 - words[i + 1].x0), kRight - 0.01)
                    << "after " << words[i].text;
            }
        }
    }
    EXPECT_GT(lines, 10);
}

TEST(PdfLayout, TablesBreakBetweenRowsRepeatTheirHeadingAndDecorateEveryPage) {
    TempDir dir;
    Table t;
    t.col_widths = {60, 200};
    t.repeat_rows = 1;
    t.rows.push_back({para("Num"), para("Heading")});
    for (int i = 1; i <= 150; ++i) {
        t.rows.push_back({para("r" + std::to_string(i)), para("row number " + std::to_string(i))});
    }
    t.commands = {style::InnerGrid{whole_table(), 0.25, kBlack}, style::Box{whole_table(), 1, kBlack}};
    std::vector<int> decorated;
    DocumentSetup setup;
    setup.decoration = [&](Canvas& c) {
        decorated.push_back(c.page_number());
        c.text(c.page_width() / 2, 20, "page " + std::to_string(c.page_number()), FontWeight::Regular, 8,
               HAlign::Centre);
    };
    fs::path pdf = render(dir, setup, {t});
    int pages = std::stoi(test::pdfinfo_field(pdf, "Pages"));
    ASSERT_GE(pages, 3);
    ASSERT_EQ(static_cast<int>(decorated.size()), pages);
    for (int p = 0; p < pages; ++p) {
        EXPECT_EQ(decorated[static_cast<std::size_t>(p)], p + 1);
    }

    auto words = reading_order(test::pdf_words(pdf));
    std::map<int, std::vector<PdfWord>> by_page;
    for (const PdfWord& w : words) {
        by_page[w.page].push_back(w);
    }
    int next = 1;
    for (auto& [page, list] : by_page) {
        SCOPED_TRACE("page " + std::to_string(page));
        ASSERT_GE(list.size(), 3u);
        EXPECT_EQ(list[0].text, "Num");  // the heading row leads every page
        EXPECT_EQ(list[1].text, "Heading");
        EXPECT_NEAR(list[0].y0, 90, 6);
        for (const PdfWord& w : list) {
            if (w.y0 > kPageH - 30) {
                continue;  // the decoration's page number
            }
            EXPECT_LE(w.y1, kPageH - 40 + 0.01) << w.text;
            if (w.text.size() > 1 && w.text[0] == 'r' &&
                std::isdigit(static_cast<unsigned char>(w.text[1]))) {
                EXPECT_EQ(w.text, "r" + std::to_string(next));
                ++next;
            }
        }
    }
    EXPECT_EQ(next, 151);
}

// Each finished page's drawing is deflated as soon as the page is done, and the file is made object by
// object, whole or in pieces: the bytes are those libharu writes when it deflates every page itself and
// saves the document whole in memory. A writer's failure is the result.
TEST(PdfLayout, PagesDeflatedWhenDoneAndAFileMadeInPiecesKeepLibharusBytes) {
    Table t;
    t.col_widths = {60, 300};
    t.repeat_rows = 1;
    t.rows.push_back({para("Num"), para("Heading")});
    for (int i = 1; i <= 400; ++i) {
        t.rows.push_back(
            {para("r" + std::to_string(i)), para("Zeile " + std::to_string(i) + " \u00fc\u0416 \u20ac")});
    }
    t.commands = {style::InnerGrid{whole_table(), 0.25, kBlack}, style::Box{whole_table(), 1, kBlack}};
    DocumentSetup setup;
    setup.unicode_fonts = {kUnicodeFont};
    setup.decoration = [](Canvas& c) {
        c.text(c.page_width() / 2, 20, "page " + std::to_string(c.page_number()), FontWeight::Regular, 8,
               HAlign::Centre);
    };
    const std::vector<Flowable> body = {t, Spacer{20}, para("end")};
    DocumentSetup late = setup;
    late.deflate_finished_pages = false;
    late.save_in_memory = true;
    auto whole = render_document(late, body);
    ASSERT_TRUE(whole.ok()) << whole.error();
    auto packed = render_document(setup, body);
    ASSERT_TRUE(packed.ok()) << packed.error();
    EXPECT_EQ(*packed, *whole);
    std::string read;
    auto written = render_document(setup, body, [&](const PieceReader& next) {
        for (std::string_view piece = next(); !piece.empty(); piece = next()) {
            read += piece;
        }
        return Result<void>{};
    });
    ASSERT_TRUE(written.ok()) << written.error();
    EXPECT_EQ(read, *whole);
    auto refused = render_document(setup, body,
                                   [](const PieceReader&) -> Result<void> { return make_error("no room"); });
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "no room");
}

TEST(PdfLayout, ARowTallerThanAPageIsSplitBetweenItsLines) {
    TempDir dir;
    std::string text;
    for (int i = 0; i < 1500; ++i) {
        text += "w" + std::to_string(i) + " ";
    }
    Table t;
    t.col_widths = {100, 150};
    t.repeat_rows = 1;
    t.rows.push_back({para("Head"), para("Text")});
    t.rows.push_back({para("tall"), para(text, 8, 10)});
    t.rows.push_back({para("after"), para("last row")});
    fs::path pdf = render(dir, {}, {t});
    EXPECT_GE(std::stoi(test::pdfinfo_field(pdf, "Pages")), 3);
    auto words = reading_order(test::pdf_words(pdf));
    std::string flow;
    int heads = 0;
    for (const PdfWord& w : words) {
        EXPECT_GE(w.y0, 90 - 0.01) << w.text << " on page " << w.page;
        EXPECT_LE(w.y1, kPageH - 40 + 0.01) << w.text << " on page " << w.page;
        if (w.text == "Head") {
            ++heads;
        } else if (w.text[0] == 'w') {
            flow += w.text + " ";
        }
    }
    EXPECT_EQ(flow, text);
    EXPECT_EQ(heads, std::stoi(test::pdfinfo_field(pdf, "Pages")));
    EXPECT_EQ(words.back().text, "row");
}

// A decoration that leaves no room for a line of the body: the document ends with an error, whatever
// comes first, rather than opening page after page.
TEST(PdfLayout, APageWithoutRoomForOneLineIsAnError) {
    DocumentSetup setup;
    setup.decoration = [](Canvas& c) { c.set_body_top(30); };  // below the bottom margin
    Table t;
    t.col_widths = {100, 100};
    t.repeat_rows = 1;
    t.rows.push_back({para("Head"), para("Text")});
    t.rows.push_back({para("a"), para("b")});
    Table no_heading = t;
    no_heading.repeat_rows = 0;
    const std::vector<std::pair<const char*, std::vector<Flowable>>> bodies = {
        {"a table with a heading", {t}},
        {"a table", {no_heading}},
        {"a paragraph", {para("some words")}},
        {"a spacer, then a table", {Spacer{10}, t}},
    };
    for (const auto& [what, body] : bodies) {
        SCOPED_TRACE(what);
        auto bytes = render_document(setup, body);
        ASSERT_FALSE(bytes.ok());
        EXPECT_NE(bytes.error().find("does not fit on a page below its header"), std::string::npos)
            << bytes.error();
    }
}

// With a line limit, a cell keeps to it and ends in an ellipsis only when its text needs more lines, or
// is longer than the most that is shaped of a text.
TEST(PdfLayout, ACellWithALineLimitIsCutAfterItsLastLineWithAnEllipsis) {
    TempDir dir;
    struct Case {
        const char* what;
        std::string text;
        bool cut;
    };
    std::string many;
    for (int i = 0; i < 60; ++i) {
        many += "word ";
    }
    const std::vector<Case> cases = {
        {"three lines", "one\ntwo\nthree", false},
        {"four lines", "one\ntwo\nthree\nfour", true},
        {"many words", many, true},
        {"one long word", std::string(200000, 'W'), true},
        {"spaces, then a word", std::string(300000, ' ') + "end", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Paragraph cell = para(c.text, 10, 12);
        cell.style.max_lines = 3;
        Table t;
        t.col_widths = {70};
        t.padding_x = 0;
        t.rows.push_back({cell});
        fs::path pdf = render(dir, {}, {t});
        auto words = reading_order(test::pdf_words(pdf));
        ASSERT_FALSE(words.empty());
        std::set<double> lines;
        for (const PdfWord& w : words) {
            lines.insert(std::round(w.y0));
            EXPECT_LE(w.x1, kLeft + (595.28 - 80 - 70) / 2 + 70 + 0.01) << w.text.substr(0, 10);
        }
        EXPECT_LE(lines.size(), 3u);
        const std::string shown = joined(words);
        const std::string ellipsis = "…";
        EXPECT_EQ(shown.ends_with(ellipsis), c.cut) << shown.substr(0, 60);
        std::string start = c.cut ? shown.substr(0, shown.size() - ellipsis.size()) : shown;
        std::string whole = without_spaces(c.text);
        std::erase(whole, '\n');
        EXPECT_EQ(whole.rfind(start, 0), 0u) << start.substr(0, 60);
        EXPECT_EQ(test::pdfinfo_field(pdf, "Pages"), "1");
    }
}

TEST(PdfLayout, CellsTakeAlignmentSpansBackgroundsAndTextColours) {
    TempDir dir;
    Table t;
    t.col_widths = {100, 100, 100};
    t.padding_x = 5;
    t.position = HAlign::Left;
    Paragraph own_left = para("own");
    own_left.style.align = HAlign::Left;
    t.rows.push_back({para("left"), para("centre"), para("right")});
    t.rows.push_back({para("merged"), para("covered"), own_left});
    t.commands = {
        style::Align{whole_table(), HAlign::Centre},
        style::Align{CellRange{0, 0, 0, 0}, HAlign::Left},
        style::Align{CellRange{2, 0, 2, -1}, HAlign::Right},
        style::Span{CellRange{0, 1, 1, 1}},
        style::Background{row_range(1, 1), rgb_hex(0x00C000)},
        style::TextColor{CellRange{2, 1, 2, 1}, rgb_hex(0xFF0000)},
    };
    fs::path pdf = render(dir, {}, {t});
    std::map<std::string, PdfWord> at;
    for (const PdfWord& w : test::pdf_words(pdf)) {
        at[w.text] = w;
    }
    EXPECT_EQ(at.count("covered"), 0u);
    EXPECT_NEAR(at["left"].x0, 45, 0.05);
    EXPECT_NEAR((at["centre"].x0 + at["centre"].x1) / 2, 190, 0.05);
    EXPECT_NEAR(at["right"].x1, 335, 0.05);
    EXPECT_NEAR((at["merged"].x0 + at["merged"].x1) / 2, 140, 0.05);  // centred over both columns
    EXPECT_NEAR(at["own"].x0, 245, 0.05);                             // the paragraph's own alignment wins

    test::run_command({"pdftoppm", "-png", "-r", "72", "-singlefile", pdf.string(), (dir / "page").string()});
    auto image = decode_png_file(dir / "page.png");
    ASSERT_TRUE(image.ok()) << image.error();
    auto pixel = [&](int x, int y) {
        const std::uint8_t* p =
            &image->pixels[(static_cast<std::size_t>(y) * image->width + static_cast<std::size_t>(x)) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    int row1_y = static_cast<int>(at["merged"].y1 + 2);  // just below the text, still in the row
    EXPECT_EQ(pixel(60, row1_y), (std::array<int, 3>{0, 192, 0}));
    EXPECT_EQ(pixel(60, static_cast<int>(at["left"].y0 - 1)), (std::array<int, 3>{255, 255, 255}));
    // The red text: some pixel of the word is clearly red.
    bool red = false;
    for (int y = static_cast<int>(at["own"].y0); y <= static_cast<int>(at["own"].y1); ++y) {
        for (int x = static_cast<int>(at["own"].x0); x <= static_cast<int>(at["own"].x1); ++x) {
            auto p = pixel(x, y);
            red = red || (p[0] > 200 && p[1] < 120 && p[2] < 120);
        }
    }
    EXPECT_TRUE(red);
}

TEST(PdfLayout, DecorationDrawsInsideASavedStateBeforeTheBody) {
    TempDir dir;
    DocumentSetup setup;
    setup.decoration = [](Canvas& c) {
        c.set_line_width(7);
        c.set_stroke_color(rgb_hex(0xFF0000));
        c.line(10, 10, 100, 10);
    };
    std::vector<Flowable> body;
    for (int i = 0; i < 120; ++i) {
        body.emplace_back(para("line " + std::to_string(i)));
    }
    fs::path pdf = render(dir, setup, body);
    int pages = std::stoi(test::pdfinfo_field(pdf, "Pages"));
    ASSERT_GE(pages, 2);
    fs::path plain = dir / "plain.pdf";
    ASSERT_EQ(
        test::run_command({"qpdf", "--qdf", "--object-streams=disable", pdf.string(), plain.string()}).status,
        0);
    std::string qdf = test::read_file(plain);
    int checked = 0;
    for (std::size_t pos = qdf.find("%% Contents for page"); pos != std::string::npos;
         pos = qdf.find("%% Contents for page", pos + 1)) {
        std::size_t data = qdf.find("stream\n", pos) + 7;
        std::string content = qdf.substr(data, qdf.find("endstream", data) - data);
        std::size_t restore = content.find("\nQ\n");
        ASSERT_EQ(content.rfind("q\n", 0), 0u) << "page content must open with q";
        ASSERT_NE(restore, std::string::npos);
        EXPECT_LT(content.find("7 w"), restore);
        EXPECT_LT(restore, content.find("BT"));  // the body comes after the restore
        ++checked;
    }
    EXPECT_EQ(checked, pages);
}

TEST(PdfLayout, WhatIsKeptWithTheNextMovesToTheNextPageWithIt) {
    TempDir dir;
    Paragraph heading = para("Legend", 10, 12);
    heading.runs[0].bold = true;
    heading.style.keep_with_next = true;
    Table t;
    t.col_widths = {100};
    t.rows.push_back({para("first row")});
    // Room for the heading but not for the heading and the table's first row.
    double body = kPageH - 90 - 40;
    fs::path pdf = render(dir, {}, {Picture{nullptr, 10, body - 20}, heading, Spacer{5}, t});
    ASSERT_EQ(test::pdfinfo_field(pdf, "Pages"), "2");
    for (const PdfWord& w : test::pdf_words(pdf)) {
        EXPECT_EQ(w.page, 2) << w.text;
    }

    // A table row kept with the next one: a filler row leaves room for the title row only.
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "not kept");
        Table rows;
        rows.col_widths = {200};
        rows.rows.push_back({Picture{nullptr, 10, body - 6 - 25}});
        rows.rows.push_back({para("title")});
        rows.rows.push_back({para("item")});
        if (keep) {
            rows.commands.push_back(style::KeepWithNext{row_range(1, 1)});
        }
        std::map<std::string, int> page_of;
        for (const PdfWord& w : test::pdf_words(render(dir, {}, {rows}, "rows.pdf"))) {
            page_of[w.text] = w.page;
        }
        EXPECT_EQ(page_of["title"], keep ? 2 : 1);
        EXPECT_EQ(page_of["item"], 2);
    }
}

TEST(PdfLayout, ForeignLettersUseTheUnicodeFontOnlyWhenPresentAndNeeded) {
    TempDir dir;
    DocumentSetup with_font;
    with_font.unicode_fonts = {kUnicodeFont};
    auto font_names = [](const fs::path& pdf) {
        std::string all;
        for (const std::string& l : test::pdffonts_lines(pdf)) {
            all += l.substr(0, l.find(' ')) + ";";
        }
        return all;
    };

    fs::path latin = render(dir, with_font, {para("Plain Ø² € text")}, "latin.pdf");
    EXPECT_EQ(font_names(latin), "Helvetica;");
    EXPECT_NE(test::pdftotext_layout(latin).find("Plain Ø² € text"), std::string::npos);

    fs::path greek = render(dir, with_font, {para("Δ Привет ό")}, "greek.pdf");
    EXPECT_NE(font_names(greek).find("DejaVuSans"), std::string::npos);
    EXPECT_NE(test::pdftotext_layout(greek).find("Δ Привет ό"), std::string::npos);

    fs::path missing = render(dir, {}, {para("Δ x")}, "missing.pdf");
    EXPECT_EQ(font_names(missing), "Helvetica;");
    EXPECT_NE(without_spaces(test::pdftotext_layout(missing)).find("?x"), std::string::npos);
}

// Dark pixels of page 1 at 72 dpi.
int ink(const TempDir& dir, const fs::path& pdf) {
    test::run_command({"pdftoppm", "-png", "-r", "72", "-singlefile", pdf.string(), (dir / "ink").string()});
    return test::dark_pixels(dir / "ink.png");
}

TEST(PdfLayout, AccentedLettersBuiltFromNestedGlyphsPrintWhole) {
    // In DejaVu Sans "ό" is drawn from omicron and tonos, omicron itself from "o": without the nested
    // part only the accent would print.
    TempDir dir;
    DocumentSetup setup;
    setup.unicode_fonts = {kUnicodeFont};
    int letter = ink(dir, render(dir, setup, {para("ό", 200, 220)}, "letter.pdf"));
    int accent = ink(dir, render(dir, setup, {para("΄", 200, 220)}, "accent.pdf"));
    EXPECT_GT(accent, 100);
    EXPECT_GT(letter, 3 * accent);
}

void put32(std::string& s, std::size_t at, std::size_t v) {
    for (std::size_t k = 0; k < 4; ++k) {
        s[at + k] = static_cast<char>((v >> (24 - 8 * k)) & 0xFF);
    }
}
std::size_t get32(const std::string& s, std::size_t at) {
    std::size_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        v = (v << 8) | static_cast<unsigned char>(s[at + k]);
    }
    return v;
}

// A TrueType collection (.ttc) of the fonts, in order: the header, then each font with its table
// offsets counted from the start of the file.
std::string collection_of(const std::vector<std::string>& fonts) {
    std::string file = "ttcf" + std::string(8 + 4 * fonts.size(), '\0');
    put32(file, 4, 0x00010000);
    put32(file, 8, fonts.size());
    for (std::size_t i = 0; i < fonts.size(); ++i) {
        const std::size_t at = file.size();
        put32(file, 12 + 4 * i, at);
        std::string font = fonts[i];
        const std::size_t tables =
            (static_cast<unsigned char>(font[4]) << 8) | static_cast<unsigned char>(font[5]);
        for (std::size_t t = 0; t < tables; ++t) {
            put32(font, 12 + 16 * t + 8, get32(font, 12 + 16 * t + 8) + at);
        }
        file += font;
        file.resize((file.size() + 3) / 4 * 4, '\0');
    }
    return file;
}

TEST(PdfLayout, AFontOfACollectionIsItsFirstFontAndDrawsAsThatFontDoes) {
    // Nanum Gothic has Hangul, DejaVu Sans has none.
    TempDir dir;
    const std::string nanum = test::read_file(kHangulFont);
    const std::string dejavu = test::read_file(kUnicodeFont);
    test::write_file(dir / "nanum-first.ttc", collection_of({nanum, dejavu}));
    test::write_file(dir / "dejavu-first.ttc", collection_of({dejavu, nanum}));
    test::write_file(dir / "cut.ttc", collection_of({nanum}).substr(0, 100000));
    DocumentSetup plain;
    plain.unicode_fonts = {kHangulFont};
    const int drawn = ink(dir, render(dir, plain, {para("견적서", 60, 80)}, "plain.pdf"));
    EXPECT_GT(drawn, 100);

    const std::vector<std::pair<std::string, bool>> cases = {
        {"nanum-first.ttc", true}, {"dejavu-first.ttc", false}, {"cut.ttc", false}};
    for (const auto& [name, hangul] : cases) {
        SCOPED_TRACE(name);
        DocumentSetup setup;
        setup.unicode_fonts = {dir / name};
        fs::path pdf = render(dir, setup, {para("견적서", 60, 80)}, name + ".pdf");
        EXPECT_EQ(test::pdftotext_layout(pdf).find("견적서") != std::string::npos, hangul);
        if (hangul) {
            EXPECT_EQ(ink(dir, pdf), drawn);
        }
        EXPECT_EQ(test::run_command({"qpdf", "--check", pdf.string()}).status, 0);
    }
}

TEST(PdfTtf, NestedComponentsAreMarkedThroughEveryLevel) {
    std::vector<std::vector<std::uint16_t>> components = {{}, {2}, {3, 4}, {}, {}, {1}, {}};
    std::vector<std::uint8_t> used = {1, 0, 0, 0, 0, 1, 0};
    mark_components(used, components);
    EXPECT_EQ(used, (std::vector<std::uint8_t>{1, 1, 1, 1, 1, 1, 0}));

    std::vector<std::uint8_t> junk(200, 0x41);
    EXPECT_TRUE(glyph_components(junk).empty());
    std::string font = test::read_file(kUnicodeFont);
    auto real = glyph_components(std::span(reinterpret_cast<const std::uint8_t*>(font.data()), font.size()));
    ASSERT_GT(real.size(), 1000u);
    std::size_t nested = 0;
    for (const auto& parts : real) {
        for (std::uint16_t p : parts) {
            nested += real[p].empty() ? 0 : 1;
        }
    }
    EXPECT_GT(nested, 0u);
}

TEST(PdfToUnicode, MapsGlyphIdsToTheirTextInBlocksOfAHundred) {
    std::map<std::uint16_t, std::u32string> texts;
    for (std::uint16_t g = 1; g <= 150; ++g) {
        texts[g] = std::u32string(1, static_cast<char32_t>(0x4E00 + g));
    }
    texts[300] = U"\U0001F3D7\uFE0F";  // above U+FFFF: a surrogate pair
    texts[301] = U"\u0644\u0627";      // one ligature glyph for two letters
    texts[302] = U"";                  // a glyph with no text of its own
    std::string cmap = to_unicode_cmap(texts);
    EXPECT_EQ(test::count_of(cmap, "beginbfchar"), 2);
    EXPECT_NE(cmap.find("100 beginbfchar"), std::string::npos);
    EXPECT_NE(cmap.find("52 beginbfchar"), std::string::npos);
    EXPECT_EQ(cmap.find("cidrange"), std::string::npos);
    EXPECT_NE(cmap.find("<0001> <4E01>\n"), std::string::npos);
    EXPECT_NE(cmap.find("<012C> <D83CDFD7FE0F>\n"), std::string::npos);
    EXPECT_NE(cmap.find("<012D> <06440627>\n"), std::string::npos);
    EXPECT_EQ(cmap.find("<012E>"), std::string::npos);
    EXPECT_NE(cmap.find("1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange"), std::string::npos);
}

TEST(PdfFontSubset, KeepsGlyphIdsAndOnlyTheOutlinesUsed) {
    std::string font = test::read_file(kUnicodeFont);
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(font.data()), font.size());
    auto components = glyph_components(bytes);
    ASSERT_GT(components.size(), 1000u);
    // A composite glyph and nothing else: its parts come along, the glyph count stays.
    std::size_t composite = 0;
    while (composite < components.size() && components[composite].empty()) {
        ++composite;
    }
    ASSERT_LT(composite, components.size());
    std::vector<std::uint8_t> used(components.size(), 0);
    used[composite] = 1;
    std::string subset = subset_truetype(bytes, used);
    ASSERT_FALSE(subset.empty());
    EXPECT_LT(subset.size(), font.size() / 4);
    std::span<const std::uint8_t> sub(reinterpret_cast<const std::uint8_t*>(subset.data()), subset.size());
    auto kept = glyph_components(sub);
    ASSERT_EQ(kept.size(), components.size());
    EXPECT_EQ(kept[composite], components[composite]);
    EXPECT_TRUE(subset_truetype(std::vector<std::uint8_t>(100, 0x41), used).empty());
}

TEST(PdfText, Utf8DecodingAndWinAnsiMapping) {
    struct Case {
        std::string text;
        std::vector<char32_t> code_points;
    };
    for (const Case& c :
         {Case{"aØ²", {U'a', 0xD8, 0xB2}}, Case{"€Ω😀", {0x20AC, 0x3A9, 0x1F600}},
          Case{"\xC3", {kReplacementChar}}, Case{"\xC0\xAF!", {kReplacementChar, kReplacementChar, U'!'}},
          Case{"\xED\xA0\x80", {kReplacementChar, kReplacementChar, kReplacementChar}},
          Case{"\xF4\x90\x80\x80",
               {kReplacementChar, kReplacementChar, kReplacementChar, kReplacementChar}}}) {
        SCOPED_TRACE(c.text);
        std::vector<char32_t> got;
        for (std::size_t pos = 0; pos < c.text.size();) {
            got.push_back(next_code_point(c.text, pos));
        }
        EXPECT_EQ(got, c.code_points);
    }
    EXPECT_EQ(winansi_byte(U'A'), 'A');
    EXPECT_EQ(winansi_byte(0xD8), 0xD8);    // Ø
    EXPECT_EQ(winansi_byte(0xB2), 0xB2);    // ²
    EXPECT_EQ(winansi_byte(0x20AC), 0x80);  // €
    EXPECT_EQ(winansi_byte(0x2014), 0x97);  // em dash
    EXPECT_EQ(winansi_byte(0x81), std::nullopt);
    EXPECT_EQ(winansi_byte(0x3A9), std::nullopt);
    std::string round;
    for (char32_t c : {U'a', char32_t{0xD8}, char32_t{0x20AC}, char32_t{0x1F600}}) {
        append_utf8(round, c);
    }
    EXPECT_EQ(round, "aØ€😀");
}

}  // namespace
}  // namespace sarvik::pdf
