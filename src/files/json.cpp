/*
 * Turns JSON text into a Value tree and a Value tree back into JSON text. For reading, parse_json
 * first checks the raw bytes, then lets the RapidJSON reader send its events to TreeBuilder, which
 * assembles the tree on its own stack and can stop the reader. A stop reason kept in the builder
 * is then combined with the reader's error code and offset to form the message. Writing is a
 * recursive walk that appends to one string, with every non-ASCII character in a string escaped.
 * Both directions use the same UTF-8 sequence check.
 */
#include "files/json.h"

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/number_format.h"

namespace sarvik {
namespace {

constexpr std::size_t kNotFound = std::string_view::npos;

// Length of the well-formed UTF-8 sequence at `pos` (RFC 3629: no overlong forms, no surrogates, nothing
// beyond U+10FFFF), or 0 when the bytes there do not form one.
std::size_t utf8_sequence_length(std::string_view s, std::size_t pos) {
    // Does no bounds check of its own: the caller guarantees pos < s.size() for at(0), and each
    // later byte is read only after the test of `left` in front of it has passed.
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[pos + i]); };
    auto in = [](unsigned char b, unsigned char lo, unsigned char hi) { return b >= lo && b <= hi; };
    unsigned char b0 = at(0);
    std::size_t left = s.size() - pos;
    if (b0 < 0x80) {
        return 1;
    }
    // C0 and C1 are left out because they could only start overlong forms of ASCII characters;
    // they fall through to the final 0, as do stray continuation bytes 80 to BF.
    if (in(b0, 0xC2, 0xDF)) {
        return left >= 2 && in(at(1), 0x80, 0xBF) ? 2 : 0;
    }
    if (in(b0, 0xE0, 0xEF)) {
        // After E0 a second byte below A0 would be an overlong form, and after ED one above 9F
        // would encode a surrogate (ED A0 80 is U+D800), so only these two lead bytes narrow the
        // range.
        unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80;
        unsigned char hi = b0 == 0xED ? 0x9F : 0xBF;
        return left >= 3 && in(at(1), lo, hi) && in(at(2), 0x80, 0xBF) ? 3 : 0;
    }
    if (in(b0, 0xF0, 0xF4)) {
        // The same narrowing for four bytes: F0 needs at least 90 to reach U+10000, and F4 allows
        // at most 8F because F4 90 80 80 would already be U+110000.
        unsigned char lo = b0 == 0xF0 ? 0x90 : 0x80;
        unsigned char hi = b0 == 0xF4 ? 0x8F : 0xBF;
        return left >= 4 && in(at(1), lo, hi) && in(at(2), 0x80, 0xBF) && in(at(3), 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

// Offset of the first byte that is not part of well-formed UTF-8, or kNotFound.
std::size_t first_invalid_utf8(std::string_view s) {
    std::size_t pos = 0;
    while (pos < s.size()) {
        // Plain ASCII dominates project files; skip it eight bytes at a time.
        while (pos + 8 <= s.size()) {
            // Copied with memcpy because the position need not be aligned for a 64-bit load. The
            // mask picks the top bit of each of the eight bytes, so the test does not depend on
            // byte order.
            std::uint64_t word;
            std::memcpy(&word, s.data() + pos, sizeof word);
            if ((word & 0x8080808080808080ull) != 0) {
                break;
            }
            pos += 8;
        }
        if (pos >= s.size()) {
            break;
        }
        // Reached with a non-ASCII byte in the next eight or with fewer than eight bytes left. One
        // sequence is checked, possibly a single ASCII byte, and then the loop tries the
        // eight-byte step again.
        std::size_t len = utf8_sequence_length(s, pos);
        if (len == 0) {
            return pos;
        }
        pos += len;
    }
    return kNotFound;
}

// Two lower-case digits, high half first: byte 0xC3 gives "0xc3".
std::string hex_byte(unsigned char b) {
    static constexpr char kHex[] = "0123456789abcdef";
    return std::string("0x") + kHex[b >> 4] + kHex[b & 0x0F];
}

const char* parse_error_text(rapidjson::ParseErrorCode code) {
    using namespace rapidjson;
    switch (code) {
        case kParseErrorDocumentRootNotSingular:
            return "more text follows the JSON value";
        case kParseErrorValueInvalid:
            return "a JSON value is expected here";
        case kParseErrorObjectMissName:
            return "a member name in double quotes is expected";
        case kParseErrorObjectMissColon:
            return "a ':' is expected after the member name";
        case kParseErrorObjectMissCommaOrCurlyBracket:
            return "a ',' or '}' is expected after the object member";
        case kParseErrorArrayMissCommaOrSquareBracket:
            return "a ',' or ']' is expected after the list element";
        case kParseErrorStringUnicodeEscapeInvalidHex:
            return "a \\u escape needs four hexadecimal digits";
        case kParseErrorStringUnicodeSurrogateInvalid:
            return "a \\u escape holds an unpaired surrogate";
        case kParseErrorStringEscapeInvalid:
            return "a string holds an invalid escape or an unescaped control character";
        case kParseErrorStringMissQuotationMark:
            return "a string has no closing quotation mark";
        case kParseErrorStringInvalidEncoding:
            return "a string is not valid UTF-8";
        case kParseErrorNumberTooBig:
            return "a number is too large for a double";
        case kParseErrorNumberMissFraction:
            return "a number has no digits after its decimal point";
        case kParseErrorNumberMissExponent:
            return "a number has no digits in its exponent";
        default:
            return "the text is not JSON";
    }
}

// Builds the value tree from the reader's events. Each open container is a frame on an explicit stack;
// returning false stops the reader, which is how the nesting bound and the string check take effect.
class TreeBuilder {
public:
    // Why the builder itself ended the parse. The reader reports only that its handler refused an
    // event, so parse_json needs this value to tell the two causes apart.
    enum class Stop { None, TooDeep, LoneSurrogate };

    bool Null() { return add(Value()); }
    bool Bool(bool b) { return add(Value(b)); }
    bool Int(int i) { return add(Value(static_cast<std::int64_t>(i))); }
    bool Uint(unsigned u) { return add(Value(static_cast<std::int64_t>(u))); }
    bool Int64(std::int64_t i) { return add(Value(i)); }
    // The integer kind is signed 64-bit. A value up to 9223372036854775807 stays exact; from
    // 9223372036854775808 on it becomes a double and may lose its low digits.
    bool Uint64(std::uint64_t u) {
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return add(Value(static_cast<std::int64_t>(u)));
        }
        return add(Value(static_cast<double>(u)));
    }
    bool Double(double d) { return add(Value(d)); }
    // Only called when numbers are read as text, which these flags do not ask for.
    bool RawNumber(const char*, rapidjson::SizeType, bool) { return false; }
    bool String(const char* s, rapidjson::SizeType len, bool) {
        std::string_view text(s, len);
        // The reader turns a lone low-surrogate escape into bytes that are not UTF-8; refuse those.
        if (first_invalid_utf8(text) != kNotFound) {
            stop_ = Stop::LoneSurrogate;
            return false;
        }
        return add(Value(std::string(text)));
    }
    // The name waits in the frame of its object until the value is complete. A nested container
    // gets a frame of its own, so the waiting name is not overwritten by the names inside it.
    bool Key(const char* s, rapidjson::SizeType len, bool) {
        std::string_view text(s, len);
        if (first_invalid_utf8(text) != kNotFound) {
            stop_ = Stop::LoneSurrogate;
            return false;
        }
        stack_.back().key.assign(text);
        return true;
    }
    bool StartObject() { return open(Value(Value::Object{})); }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool StartArray() { return open(Value(Value::Array{})); }
    bool EndArray(rapidjson::SizeType) { return close(); }

    Stop stop() const { return stop_; }
    Value take_root() { return std::move(root_); }

private:
    // Objects with many members ("rows" of a large job) look up repeated keys through a hash index
    // instead of a linear scan.
    static constexpr std::size_t kIndexFrom = 16;

    // One open container. `key` is the latest member name and means nothing for an array; `index`
    // stays null until an object has grown to kIndexFrom members, and then maps each name to its
    // position in the member list.
    struct Frame {
        Value value;
        std::string key;
        std::unique_ptr<std::unordered_map<std::string, std::size_t>> index;
    };

    // The stack size before the push is the number of containers already open, so exactly
    // kMaxJsonDepth levels are accepted and the next bracket stops the reader.
    bool open(Value container) {
        if (stack_.size() >= kMaxJsonDepth) {
            stop_ = Stop::TooDeep;
            return false;
        }
        stack_.push_back(Frame{std::move(container), {}, nullptr});
        return true;
    }

    // The finished container must be taken off the stack before add runs, since add attaches to
    // whatever frame is then on top, the parent, or sets the root when no frame is left.
    bool close() {
        Value done = std::move(stack_.back().value);
        stack_.pop_back();
        return add(std::move(done));
    }

    // Every finished value passes through here, scalars directly and containers by way of close.
    // With no open container the value is the whole document.
    bool add(Value v) {
        if (stack_.empty()) {
            root_ = std::move(v);
            return true;
        }
        Frame& top = stack_.back();
        if (top.value.is_array()) {
            top.value.as_array().push_back(std::move(v));
            return true;
        }
        add_member(top, std::move(v));
        return true;
    }

    // A repeated name replaces the earlier value but keeps the earlier position:
    // {"a":1,"b":2,"a":3} gives a = 3, then b = 2. Both the linear and the indexed path must keep
    // this rule, or the result would depend on the object's size.
    static void add_member(Frame& f, Value v) {
        Value::Object& members = f.value.as_object();
        if (f.index) {
            // The index copies the name, so it can still be moved into the member list below. The
            // position stored is the size before the push, which is where the new member lands.
            auto [it, inserted] = f.index->try_emplace(f.key, members.size());
            if (inserted) {
                members.push_back(Member{std::move(f.key), std::move(v)});
            } else {
                members[it->second].value = std::move(v);
            }
            return;
        }
        for (Member& m : members) {
            if (m.key == f.key) {
                m.value = std::move(v);
                return;
            }
        }
        members.push_back(Member{std::move(f.key), std::move(v)});
        // Built once, when the sixteenth member has been added, and covering all the members so
        // far. From then on each insertion must update the index as well. Positions rather than
        // pointers are stored because the member vector moves its elements as it grows.
        if (members.size() >= kIndexFrom) {
            f.index = std::make_unique<std::unordered_map<std::string, std::size_t>>();
            f.index->reserve(members.size() * 2);
            for (std::size_t i = 0; i < members.size(); ++i) {
                f.index->emplace(members[i].key, i);
            }
        }
    }

    std::vector<Frame> stack_;
    Value root_;
    Stop stop_ = Stop::None;
};

// Appends `s` as a quoted JSON string in pure ASCII, apart from the quotes and backslashes that
// need a backslash. DEL (0x7F) counts as plain here and is copied unchanged.
void write_string(std::string_view s, std::string& out) {
    static constexpr char kHex[] = "0123456789abcdef";
    auto escape_unit = [&](unsigned unit) {
        out += "\\u";
        out += kHex[(unit >> 12) & 0xF];
        out += kHex[(unit >> 8) & 0xF];
        out += kHex[(unit >> 4) & 0xF];
        out += kHex[unit & 0xF];
    };
    out += '"';
    std::size_t pos = 0;
    while (pos < s.size()) {
        auto c = static_cast<unsigned char>(s[pos]);
        if (c >= 0x20 && c < 0x80) {
            if (c == '"' || c == '\\') {
                out += '\\';
            }
            out += static_cast<char>(c);
            ++pos;
            continue;
        }
        if (c < 0x20) {
            switch (c) {
                case '\b':
                    out += "\\b";
                    break;
                case '\f':
                    out += "\\f";
                    break;
                case '\n':
                    out += "\\n";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                default:
                    escape_unit(c);
            }
            ++pos;
            continue;
        }
        std::size_t len = utf8_sequence_length(s, pos);
        // A byte that starts no well-formed sequence is written as the replacement character
        // U+FFFD, and only that one byte is skipped, so the text after it is still decoded.
        if (len == 0) {
            escape_unit(0xFFFD);
            ++pos;
            continue;
        }
        unsigned cp = len == 2 ? (c & 0x1Fu) : len == 3 ? (c & 0x0Fu) : (c & 0x07u);
        for (std::size_t i = 1; i < len; ++i) {
            cp = (cp << 6) | (static_cast<unsigned char>(s[pos + i]) & 0x3Fu);
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            escape_unit(0xD800 + (cp >> 10));
            escape_unit(0xDC00 + (cp & 0x3FF));
        } else {
            escape_unit(cp);
        }
        pos += len;
    }
    out += '"';
}

// Members and elements are written in stored order on one line. The recursion goes as deep as the
// value is nested.
void write_value(const Value& v, std::string& out) {
    switch (v.kind()) {
        case Value::Kind::Null:
            out += "null";
            return;
        case Value::Kind::Bool:
            out += v.as_bool() ? "true" : "false";
            return;
        case Value::Kind::Int: {
            // The longest 64-bit integer, -9223372036854775808, takes 20 characters, so the buffer
            // is large enough; to_chars adds no terminator, hence the append up to res.ptr.
            char buf[24];
            auto res = std::to_chars(buf, buf + sizeof buf, v.as_int());
            out.append(buf, res.ptr);
            return;
        }
        case Value::Kind::Double: {
            double d = v.as_number();
            // These three spellings are not standard JSON, but parse_json reads them back because
            // it sets the reader's NaN and infinity flag.
            if (std::isnan(d)) {
                out += "NaN";
            } else if (std::isinf(d)) {
                out += d < 0 ? "-Infinity" : "Infinity";
            } else {
                out += format_shortest(d);
            }
            return;
        }
        case Value::Kind::String:
            write_string(v.as_string(), out);
            return;
        case Value::Kind::Array: {
            out += '[';
            bool first = true;
            for (const Value& item : v.as_array()) {
                if (!first) {
                    out += ", ";
                }
                first = false;
                write_value(item, out);
            }
            out += ']';
            return;
        }
        case Value::Kind::Object: {
            out += '{';
            bool first = true;
            for (const Member& m : v.as_object()) {
                if (!first) {
                    out += ", ";
                }
                first = false;
                write_string(m.key, out);
                out += ": ";
                write_value(m.value, out);
            }
            out += '}';
            return;
        }
    }
}

}  // namespace

// Byte-order marks are tested before the general UTF-8 check: EF BB BF is itself well-formed and
// would pass it, while FF FE would fail it with a less telling message. `subject` names the text
// at the start of each error. Offsets are in bytes, from 0.
Result<Value> parse_json(std::string_view text, std::string_view subject) {
    const std::string who(subject);
    if (text.starts_with("\xEF\xBB\xBF")) {
        return make_error(who +
                          " starts with a byte-order mark (EF BB BF at offset 0); UTF-8 without one "
                          "is expected");
    }
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
        return make_error(who + " starts with a UTF-16 byte-order mark (offset 0): it is not UTF-8 text");
    }
    if (std::size_t bad = first_invalid_utf8(text); bad != kNotFound) {
        return make_error(who + " is not UTF-8 text: invalid byte " +
                          hex_byte(static_cast<unsigned char>(text[bad])) + " at offset " +
                          std::to_string(bad));
    }
    // The reader takes a NUL byte for the end of the text, so one would hide whatever follows it.
    if (std::size_t nul = text.find('\0'); nul != kNotFound) {
        return make_error(who + " is not valid JSON at offset " + std::to_string(nul) + ": a NUL byte");
    }

    constexpr unsigned kFlags = rapidjson::kParseNanAndInfFlag | rapidjson::kParseFullPrecisionFlag |
                                rapidjson::kParseValidateEncodingFlag;
    // The stream is given an explicit length because a string_view need not end in a NUL.
    rapidjson::MemoryStream stream(text.data(), text.size());
    rapidjson::Reader reader;
    TreeBuilder builder;
    rapidjson::ParseResult res = reader.Parse<kFlags>(stream, builder);
    if (res.IsError()) {
        std::string where = std::to_string(res.Offset());
        // The builder's own reason comes first, since the reader's code for a refused event would
        // only lead to the general message.
        switch (builder.stop()) {
            case TreeBuilder::Stop::TooDeep:
                // The reader stops just past the bracket that opened one level too many; name the bracket.
                return make_error(who + " nests lists and objects deeper than " +
                                  std::to_string(kMaxJsonDepth) + " levels (at offset " +
                                  std::to_string(res.Offset() - 1) + ")");
            case TreeBuilder::Stop::LoneSurrogate:
                return make_error(who + " is not valid JSON at offset " + where +
                                  ": a \\u escape holds an unpaired surrogate");
            case TreeBuilder::Stop::None:
                break;
        }
        if (res.Code() == rapidjson::kParseErrorDocumentEmpty) {
            return make_error(who + " is empty: it holds no JSON value");
        }
        return make_error(who + " is not valid JSON at offset " + where + ": " +
                          parse_error_text(res.Code()));
    }
    return builder.take_root();
}

std::string write_json(const Value& value) {
    std::string out;
    write_value(value, out);
    return out;
}

}  // namespace sarvik
