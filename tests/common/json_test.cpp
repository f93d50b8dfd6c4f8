#include "common/json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#ifndef _WIN32
#include "support/run_process.h"
#endif
#include "support/temp_dir.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace sarvik {
namespace {

std::string reparse(std::string_view text) {
    auto v = parse_json(text);
    EXPECT_TRUE(v.ok()) << text << ": " << (v.ok() ? "" : v.error());
    return v.ok() ? write_json(*v) : std::string();
}

TEST(JsonText, CanonicalTextReadsAndWritesBackUnchanged) {
    for (
        std::string_view text : {
            R"({"a": 1, "b": [1.5, -2, "x"], "c": {}, "d": [], "e": null, "f": true, "g": false})",
            R"([500.0, 0.0, -0.0, 0.5, 317.5, 90.0, 0.1, 1e-05, 0.0001, 1e+16, 9999999999999998.0])",
            R"([5e-324, 2.2250738585072014e-308, 1.7976931348623157e+308, 123456.789, 1.5e-07])",
            R"([Infinity, -Infinity, NaN])",
            R"([9223372036854775807, -9223372036854775808, 0, -1])",
            R"([9007199254740993, 9223372036854775808, -9223372036854775809, 123456789012345678901234567890])",
            R"(["\u00d8 300.0", "\ud83d\ude00", "a\"b\\c", "\n\r\t\b\f\u0001\u001f", "~"])",
            R"({"z": 1, "a": 2, "m": {"y": [], "b": {}}})",
            R"("just text")",
            "[]",
            "{}",
        }) {
        EXPECT_EQ(reparse(text), text);
    }
}

TEST(JsonText, OtherSpellingsAreWrittenInTheOneLayout) {
    struct Case {
        std::string_view in;
        std::string_view out;
    };
    for (const Case& c : {
             Case{" { \"a\" :\n1 ,\t\"b\":[ ] } ", R"({"a": 1, "b": []})"},
             Case{"1E2", "100.0"},
             Case{"1.0e-5", "1e-05"},
             Case{"-0", "0"},
             Case{"0.30000000000000004441", "0.30000000000000004"},
             Case{"1e-400", "0.0"},
             Case{"-Infinity", "-Infinity"},
             Case{"\"\x7f\"", R"("\u007f")"},
             Case{"\"\\/\\u00E9\"", R"("/\u00e9")"},
             Case{"\"\xC3\x98 \xE2\x82\xAC \xF0\x9F\x98\x80\"", R"("\u00d8 \u20ac \ud83d\ude00")"},
             Case{R"({"a": 1, "b": 2, "a": 3})", R"({"a": 3, "b": 2})"},
         }) {
        EXPECT_EQ(reparse(c.in), c.out) << c.in;
    }
}

TEST(JsonText, IntegersAndFloatingValuesKeepTheirKind) {
    auto v = parse_json("[1, 1.0, -7, 9223372036854775807, 9223372036854775808, 1e2]");
    ASSERT_TRUE(v.ok());
    const Value::Array& a = v->as_array();
    ASSERT_EQ(a.size(), 6u);
    EXPECT_TRUE(a[0].is_int());
    EXPECT_TRUE(a[1].is_double());
    EXPECT_EQ(a[2].as_int(), -7);
    EXPECT_EQ(a[3].as_int(), std::numeric_limits<std::int64_t>::max());
    EXPECT_TRUE(a[4].is_big_int());
    EXPECT_EQ(a[4].big_int_digits(), "9223372036854775808");
    EXPECT_EQ(a[4].as_number(), 9223372036854775808.0);
    EXPECT_TRUE(a[5].is_double());
}

TEST(JsonText, NumbersReadAsPythonReadsThem) {
    struct Case {
        std::string in;
        std::string out;  // what Python's json.dumps(json.loads(in)) writes
    };
    const std::string long_tiny = "0." + std::string(339, '0') + "451432122";
    for (const Case& c : {
             // Texts that crashed or were misread by a full-precision conversion.
             Case{"1.0000000000000000001e-340", "0.0"},
             Case{"1.79769310738585072014e-345", "0.0"},
             Case{long_tiny, "0.0"},
             Case{"-" + long_tiny, "-0.0"},
             Case{"100e307", "Infinity"},
             Case{"1.8e308", "Infinity"},
             Case{"0.5e309", "Infinity"},
             Case{"1e309", "Infinity"},
             Case{"-1e309", "-Infinity"},
             Case{"1e99999999999999999999999", "Infinity"},
             Case{"15.879049e-330", "0.0"},
             Case{"2.4e-324", "0.0"},
             Case{"2.5e-324", "5e-324"},
             Case{"4.9406564584124654e-324", "5e-324"},
             Case{"2.2250738585072011e-308", "2.225073858507201e-308"},
             Case{"1.7976931348623158e308", "1.7976931348623157e+308"},
             Case{"1.7976931348623159e308", "Infinity"},
             Case{"-1e-400", "-0.0"},
             Case{"-1e-99999999999999999999999", "-0.0"},
             Case{"-0.0", "-0.0"},
             Case{"0e5", "0.0"},
             Case{"123.456E-2", "1.23456"},
             // Integers keep every digit, however long.
             Case{"9007199254740993", "9007199254740993"},
             Case{"-9223372036854775809", "-9223372036854775809"},
             Case{"1" + std::string(400, '0'), "1" + std::string(400, '0')},
         }) {
        EXPECT_EQ(reparse(c.in), c.out) << c.in.substr(0, 60);
    }
    auto negative_zero = parse_json("-1e-400");
    ASSERT_TRUE(negative_zero.ok());
    EXPECT_TRUE(std::signbit(negative_zero->as_number()));
    auto huge = parse_json("-1" + std::string(400, '0'));
    ASSERT_TRUE(huge.ok());
    EXPECT_EQ(huge->as_number(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(parse_json("9007199254740993")->as_number(), 9007199254740992.0);
}

#ifndef _WIN32  // Python runs on the build machine, not under wine.
// Decimal texts of 25 digits within a hair of the midpoint between two neighbouring doubles: the cases a
// conversion without exact arithmetic gets wrong. Python's float() is the reference.
TEST(JsonText, DecimalsNearARoundingTieMatchPython) {
    std::mt19937_64 rng(7);
    std::vector<std::string> texts;
    for (int i = 0; i < 20000; ++i) {
        double d = 0;
        do {
            d = std::bit_cast<double>(rng() & 0x7FFFFFFFFFFFFFFFull);
        } while (!std::isfinite(d) || std::isinf(std::nextafter(d, INFINITY)));
        long double mid = (static_cast<long double>(d) + std::nextafter(d, INFINITY)) / 2;
        char buf[64];
        auto res = std::to_chars(buf, buf + sizeof buf, mid, std::chars_format::scientific, 24);
        texts.emplace_back(buf, res.ptr);
    }
    test::TempDir dir;
    std::ofstream(dir / "in.txt") << [&] {
        std::string all;
        for (const std::string& t : texts) {
            all += t + "\n";
        }
        return all;
    }();
    test::write_file(dir / "read.py",
                     "import json, sys\n"
                     "for line in open(sys.argv[1]):\n"
                     "    print(json.dumps(json.loads(line)))\n");
    auto python =
        test::run_process("/usr/bin/env", {"python3", (dir / "read.py").string(), (dir / "in.txt").string()});
    ASSERT_EQ(python.status, 0) << python.err;
    std::istringstream expected(python.out);
    int wrong = 0;
    for (const std::string& t : texts) {
        std::string want;
        std::getline(expected, want);
        if (reparse(t) != want && ++wrong <= 5) {
            ADD_FAILURE() << t << " reads as " << reparse(t) << ", Python reads " << want;
        }
    }
    EXPECT_EQ(wrong, 0);
}
#endif

TEST(JsonText, EveryDoubleReadsBackExactly) {
    std::mt19937_64 rng(20240611);
    for (int i = 0; i < 200000; ++i) {
        auto d = std::bit_cast<double>(rng());
        if (!std::isfinite(d)) {
            continue;
        }
        std::string text = write_json(Value(d));
        auto back = parse_json(text);
        ASSERT_TRUE(back.ok()) << text;
        ASSERT_TRUE(back->is_double()) << text;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(back->as_number()), std::bit_cast<std::uint64_t>(d)) << text;
    }
    // Values a takeoff is made of: millimetres with up to two decimals, divided and rounded.
    for (int i = 0; i < 100000; ++i) {
        double d = static_cast<double>(rng() % 100000000) / 100.0;
        auto back = parse_json(write_json(Value(d)));
        ASSERT_TRUE(back.ok());
        ASSERT_EQ(back->as_number(), d);
    }
}

TEST(JsonText, RepeatedKeysInLargeObjectsKeepFirstPlaceAndLastValue) {
    std::string text = "{";
    for (int i = 0; i < 100; ++i) {
        text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
    }
    text += R"("k5": "five", "k50": "fifty", "k5": "FIVE"})";
    auto v = parse_json(text);
    ASSERT_TRUE(v.ok());
    const Value::Object& o = v->as_object();
    ASSERT_EQ(o.size(), 100u);
    EXPECT_EQ(o[5].key, "k5");
    EXPECT_EQ(o[5].value, Value("FIVE"));
    EXPECT_EQ(o[50].value, Value("fifty"));
    EXPECT_EQ(o[99].key, "k99");
}

TEST(JsonText, FaultyTextIsRefusedWithWhatAndWhere) {
    struct Case {
        std::string_view in;
        std::string_view error;
    };
    using namespace std::string_view_literals;
    for (const Case& c : {
             Case{"", "the text is empty"},
             Case{" \n\t", "the text is empty"},
             Case{"\xEF\xBB\xBF{}", "the text starts with a byte-order mark (EF BB BF at offset 0)"},
             Case{"\xFF\xFE{\0}\0"sv, "UTF-16 byte-order mark"},
             Case{"{\"a\": \"caf\xE9\"}", "the text is not UTF-8 text: invalid byte 0xe9 at offset 10"},
             Case{"[\"\xC0\xAF\"]", "invalid byte 0xc0 at offset 2"},
             Case{"[\"\xED\xA0\x80\"]", "invalid byte 0xed at offset 2"},
             Case{"[\"\xF4\x90\x80\x80\"]", "invalid byte 0xf4 at offset 2"},
             Case{"[\"\xE2\x82\"]", "invalid byte 0xe2 at offset 2"},
             Case{"{}\0{\"x\": 1}"sv, "not valid JSON at offset 2: a NUL byte"},
             Case{"{", "not valid JSON at offset 1: a member name in double quotes is expected"},
             Case{"[1,]", "not valid JSON at offset 3: a JSON value is expected here"},
             Case{R"({"a" 1})", "not valid JSON at offset 5: a ':' is expected after the member name"},
             Case{R"({"a": 1 "b": 2})", "at offset 8: a ',' or '}' is expected"},
             Case{"[1 2]", "at offset 3: a ',' or ']' is expected"},
             Case{"{} []", "at offset 3: more text follows the JSON value"},
             Case{"hello", "at offset 0: a JSON value is expected here"},
             Case{"'a'", "a JSON value is expected here"},
             Case{"\"abc", "a string has no closing quotation mark"},
             Case{"\"a\tb\"", "an unescaped control character"},
             Case{R"("\x")", "an invalid escape"},
             Case{R"("\u12g4")", "four hexadecimal digits"},
             Case{R"(["\ud800"])", "unpaired surrogate"},
             Case{R"(["\udc00"])", "unpaired surrogate"},
             Case{R"({"\udfff": 1})", "unpaired surrogate"},
             Case{"-", "at offset 1: a number has no digits after its sign"},
             Case{"-x", "at offset 1: a number has no digits after its sign"},
             Case{"+1", "at offset 0: a JSON value is expected here"},
             Case{".5", "at offset 0: a JSON value is expected here"},
             // Only the whole words NaN, Infinity and -Infinity are read beyond JSON.
             Case{"[Infe80]", "at offset 1: a JSON value is expected here"},
             Case{"[Inf]", "at offset 1: a JSON value is expected here"},
             Case{"[NaN.5]", "at offset 4: a ',' or ']' is expected"},
             Case{"[Infinity.5]", "at offset 9: a ',' or ']' is expected"},
             Case{"[Infinitye5]", "at offset 9: a ',' or ']' is expected"},
             Case{"Infinityx", "at offset 8: more text follows the JSON value"},
             Case{"[-NaN]", "at offset 2: a number has no digits after its sign"},
             Case{"[+Infinity]", "at offset 1: a JSON value is expected here"},
             Case{"[-Inf]", "at offset 1: a JSON value is expected here"},
             Case{"[nul]", "at offset 1: a JSON value is expected here"},
             Case{"[truex]", "at offset 5: a ',' or ']' is expected"},
             Case{"[1.]", "no digits after its decimal point"},
             Case{"[1e]", "no digits in its exponent"},
             Case{"[01]", "at offset 2: a ',' or ']' is expected"},
             Case{"nan", "a JSON value is expected here"},
             Case{"Infinit", "a JSON value is expected here"},
         }) {
        auto v = parse_json(c.in);
        ASSERT_FALSE(v.ok()) << c.in;
        EXPECT_NE(v.error().find(c.error), std::string::npos) << c.in << " gave: " << v.error();
    }
    auto named = parse_json("[", "the manifest");
    ASSERT_FALSE(named.ok());
    EXPECT_EQ(named.error().rfind("the manifest is not valid JSON at offset 1", 0), 0u) << named.error();
}

TEST(JsonText, NestingIsBoundedWithoutExhaustingTheStack) {
    auto nested = [](std::size_t depth, std::string_view open, std::string_view close) {
        std::string s;
        for (std::size_t i = 0; i < depth; ++i) {
            s += open;
        }
        s += "1";
        for (std::size_t i = 0; i < depth; ++i) {
            s += close;
        }
        return s;
    };
    EXPECT_TRUE(parse_json(nested(kMaxJsonDepth, "[", "]")).ok());
    EXPECT_TRUE(parse_json(nested(kMaxJsonDepth, "{\"a\": ", "}")).ok());

    auto over = parse_json(nested(kMaxJsonDepth + 1, "[", "]"));
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error(), "the text nests lists and objects deeper than 256 levels (at offset 256)");

    // Far deeper than any stack would survive if each level recursed.
    std::string deep(2'000'000, '[');
    auto refused = parse_json(deep);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("deeper than 256 levels"), std::string::npos);
    std::string deep_objects;
    for (int i = 0; i < 500000; ++i) {
        deep_objects += "{\"a\":";
    }
    EXPECT_FALSE(parse_json(deep_objects).ok());
}

// The event interface on its own, as a streaming consumer uses it: events in document order, number
// texts as written, and a consumer that stops the reading gets its own reason back.
class Recorder final : public JsonEvents {
public:
    std::string log;
    std::string stop_at;
    bool note(std::string e) {
        log += e + " ";
        return e != stop_at;
    }
    bool null_value() override { return note("null"); }
    bool boolean(bool b) override { return note(b ? "true" : "false"); }
    bool integer(std::string_view digits) override { return note("int:" + std::string(digits)); }
    bool floating(double d) override { return note("float:" + write_json(Value(d))); }
    bool string(std::string_view s) override { return note("str:" + std::string(s)); }
    bool key(std::string_view s) override { return note("key:" + std::string(s)); }
    bool begin_object() override { return note("{"); }
    bool end_object() override { return note("}"); }
    bool begin_array() override { return note("["); }
    bool end_array() override { return note("]"); }
    std::string stop_reason() const override { return "row limit reached"; }
};

TEST(JsonEvents, ReportsEveryTokenInOrderAndStopsWhenAsked) {
    Recorder r;
    ASSERT_TRUE(
        read_json(R"({"a": [1, -0, 2.50, -Infinity, "x\n"], "b": {}, "c": [[]], "d": null, "e": true})", r)
            .ok());
    EXPECT_EQ(r.log,
              "{ key:a [ int:1 int:0 float:2.5 float:-Infinity str:x\n ] key:b { } key:c [ [ ] ] key:d null "
              "key:e true } ");

    Recorder stopper;
    stopper.stop_at = "int:2";
    auto stopped = read_json("[1, 2, 3]", stopper, "the file");
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.error(), "the file could not be read at offset 5: row limit reached");
    EXPECT_EQ(stopper.log, "[ int:1 int:2 ");
}

// Hands out a text in pieces of the given sizes in turn, as a file read through a small buffer does.
class PieceSource final : public JsonSource {
public:
    PieceSource(std::string_view text, std::vector<std::size_t> sizes)
        : text_(text), sizes_(std::move(sizes)) {}
    Result<std::size_t> read(char* into, std::size_t size) override {
        std::size_t n = std::min({size, sizes_[turn_++ % sizes_.size()], text_.size() - at_});
        std::copy_n(text_.data() + at_, n, into);
        at_ += n;
        return n;
    }

private:
    std::string_view text_;
    std::vector<std::size_t> sizes_;
    std::size_t turn_ = 0;
    std::size_t at_ = 0;
};

// A document of several windows' size, with values of every kind and multi-byte texts, so pieces cut
// tokens and UTF-8 sequences everywhere.
std::string large_document() {
    std::string text = "{\"rows\": [";
    for (int i = 0; i < 12000; ++i) {
        text += (i == 0 ? "" : ", ") + std::string("{\"id\": ") + std::to_string(i * 7919) +
                ", \"w\": " + std::to_string(i % 977) + "." + std::to_string(i % 10) +
                ", \"tag\": \"K\xC3\xBChlraum-S\xC3\xBC" + "d \xF0\x9D\x84\x9E " + std::to_string(i % 13) +
                "\\n\", \"ok\": " + (i % 3 == 0 ? "true" : "null") + ", \"e\": -1.5e-7, \"n\": [NaN, []]}";
    }
    return text + "],\n  \"end\": -Infinity}  \n";
}

TEST(JsonPieces, ReadsAsTheWholeTextReadsWhereverThePiecesEnd) {
    const std::string doc = large_document();
    ASSERT_GT(doc.size(), 4 * kJsonWindowBytes);
    Recorder whole;
    ASSERT_TRUE(read_json(doc, whole).ok());
    for (const std::vector<std::size_t>& sizes : std::vector<std::vector<std::size_t>>{
             {1 << 20}, {1}, {7, 4093, 1, 65536}, {kJsonWindowBytes - 1, 3, 2}}) {
        PieceSource source(doc, sizes);
        Recorder pieces;
        auto read = read_json_pieces(source, pieces);
        ASSERT_TRUE(read.ok()) << read.error();
        EXPECT_TRUE(pieces.log == whole.log) << "pieces of " << sizes[0];
    }
    for (std::string_view small : {"[]", " {\"a\": \"\xC3\xA9\"} ", "0.5", "\"x\""}) {
        PieceSource source(small, {1});
        Recorder a;
        Recorder b;
        EXPECT_TRUE(read_json_pieces(source, a).ok()) << small;
        EXPECT_TRUE(read_json(small, b).ok());
        EXPECT_EQ(a.log, b.log);
    }
}

TEST(JsonPieces, RefusesWhatTheWholeReadingRefusesAndOverlongTokens) {
    const std::string doc = large_document();
    std::string cut_sequence = doc;
    cut_sequence.insert(cut_sequence.size() / 2 + 3, "\xC3");  // a lead byte without its continuation
    const std::string long_text = "[\"" + std::string(2 * kJsonWindowBytes + 10, 'x') + "\"]";
    for (const std::string& text : {
             std::string("\xEF\xBB\xBF{}"),
             std::string("\xFF\xFE{}"),
             std::string("{\"a\": \"\xC3\"}"),
             std::string("{\"a\": 1") + "\xE2\x82",  // cut at the very end
             cut_sequence,
             doc.substr(0, doc.size() - 5),
             doc + "x",
             std::string(""),
             std::string("   "),
             std::string(300, '[') + std::string(300, ']'),
             long_text,
         }) {
        PieceSource source(text, {4096});
        Recorder r;
        EXPECT_FALSE(read_json_pieces(source, r).ok()) << text.substr(0, 40);
    }
    // The long token is whole-text JSON all the same: a caller reads it whole.
    Recorder whole;
    EXPECT_TRUE(read_json(long_text, whole).ok());
}

// A source that fails part way stops the reading with the source's own fault.
TEST(JsonPieces, SourceFaultStopsTheReading) {
    class Failing final : public JsonSource {
    public:
        Result<std::size_t> read(char* into, std::size_t) override {
            if (calls_++ > 0) {
                return make_error("the disk went away");
            }
            into[0] = '[';
            return std::size_t{1};
        }

    private:
        int calls_ = 0;
    };
    Failing source;
    Recorder r;
    auto read = read_json_pieces(source, r);
    ASSERT_FALSE(read.ok());
    EXPECT_NE(read.error().find("the disk went away"), std::string::npos) << read.error();
}

// Numbers short enough for the quick conversion are the same doubles the full conversion gives.
TEST(JsonText, ShortDecimalsMatchTheFullConversion) {
    std::mt19937_64 rng(99);
    for (int i = 0; i < 300000; ++i) {
        const int digits = 1 + static_cast<int>(rng() % 19);
        std::string mantissa;
        for (int d = 0; d < digits; ++d) {
            mantissa += static_cast<char>('0' + rng() % 10);
        }
        if (i % 7 == 0) {
            mantissa = std::to_string((std::uint64_t{1} << 53) - 2 + rng() % 5);  // around 2^53
        }
        // Digits before the point without leading zeros (JSON has none), at least one after it.
        const std::size_t point = rng() % (mantissa.size() + 1);
        std::string whole = mantissa.substr(0, point);
        whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
        std::string fraction = mantissa.substr(point);
        std::string text = (rng() % 2 ? "-" : "") + (whole.empty() ? "0" : whole) + "." +
                           (fraction.empty() ? "0" : fraction);
        if (rng() % 3 == 0) {
            text += "e" + std::to_string(static_cast<int>(rng() % 61) - 30);
        }
        double want = 0;
        std::from_chars(text.data(), text.data() + text.size(), want);
        auto got = parse_json(text);
        ASSERT_TRUE(got.ok()) << text;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(got->as_number()), std::bit_cast<std::uint64_t>(want)) << text;
    }
}

TEST(JsonWriter, WritesAsciiOnly) {
    Value v(Value::Object{{"Ø", Value("AHU-\xC3\xA9\xF0\x9D\x84\x9E")},
                          {"bad", Value(std::string("a\xFF"
                                                    "b\xE2\x82"))},
                          {"nul", Value(std::string("x\0y", 3))}});
    EXPECT_EQ(write_json(v),
              R"({"\u00d8": "AHU-\u00e9\ud834\udd1e", "bad": "a\ufffdb\ufffd\ufffd", "nul": "x\u0000y"})");
    auto back = parse_json(write_json(v));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->find("Ø")->as_string(), "AHU-\xC3\xA9\xF0\x9D\x84\x9E");
    EXPECT_EQ(back->find("nul")->as_string(), std::string("x\0y", 3));
}

TEST(JsonWriter, NonFiniteValuesAreBareWordsThatReadBack) {
    Value v(Value::Array{Value(std::numeric_limits<double>::infinity()),
                         Value(-std::numeric_limits<double>::infinity()),
                         Value(std::numeric_limits<double>::quiet_NaN())});
    ASSERT_EQ(write_json(v), "[Infinity, -Infinity, NaN]");
    auto back = parse_json(write_json(v));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->as_array()[0].as_number(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(back->as_array()[1].as_number(), -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(back->as_array()[2].as_number()));
}

}  // namespace
}  // namespace sarvik
