/*
 * Reads JSON text into events and writes value trees back as text. Reader walks the grammar with
 * its own stack of open brackets and calls a JsonEvents handler for what it finds; TreeBuilder is
 * the handler that turns those calls into a Value for parse_json(). read_json() checks the
 * encoding of the whole text before the first event, while read_json_pieces() has each piece
 * checked as it enters a moving window. Both look at the Reader's flags after run(), because the
 * returned message alone does not show every fault. Writing walks the tree recursively and escapes
 * strings down to ASCII.
 */
#include "common/json.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/decimal.h"
#include "common/shortest.h"
#include "common/utf8.h"

namespace sarvik {
namespace {

constexpr std::size_t kNotFound = std::string_view::npos;

// Length of the well-formed UTF-8 sequence at `pos` (RFC 3629: no overlong forms, no surrogates, nothing
// beyond U+10FFFF), or 0 when the bytes there do not form one.
std::size_t utf8_sequence_length(std::string_view s, std::size_t pos) {
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[pos + i]); };
    auto in = [](unsigned char b, unsigned char lo, unsigned char hi) { return b >= lo && b <= hi; };
    // This byte is read before any length check, so pos must lie inside the text; the further
    // bytes are read only once left allows it.
    unsigned char b0 = at(0);
    std::size_t left = s.size() - pos;
    if (b0 < 0x80) {
        return 1;
    }
    // C0 and C1 are left out because they could only start overlong forms of ASCII characters.
    if (in(b0, 0xC2, 0xDF)) {
        return left >= 2 && in(at(1), 0x80, 0xBF) ? 2 : 0;
    }
    if (in(b0, 0xE0, 0xEF)) {
        // After E0 a second byte below A0 would be an overlong form, and after ED one above 9F
        // would be a surrogate, D800 to DFFF.
        unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80;
        unsigned char hi = b0 == 0xED ? 0x9F : 0xBF;
        return left >= 3 && in(at(1), lo, hi) && in(at(2), 0x80, 0xBF) ? 3 : 0;
    }
    if (in(b0, 0xF0, 0xF4)) {
        // After F0 a second byte below 90 would encode a value that fits three bytes; after F4 the
        // limit is 8F, since F4 8F BF BF is U+10FFFF.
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
        // Plain ASCII dominates project files; skip it 32 bytes at a time, then eight.
        while (pos + 32 <= s.size()) {
            // The words are copied with memcpy because the text need not be aligned. A byte
            // outside ASCII has its top bit set, so one mask over the combined words tells whether
            // the block holds any.
            std::uint64_t words[4];
            std::memcpy(words, s.data() + pos, sizeof words);
            if (((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080ull) != 0) {
                break;
            }
            pos += 32;
        }
        while (pos + 8 <= s.size()) {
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
        std::size_t len = utf8_sequence_length(s, pos);
        if (len == 0) {
            return pos;
        }
        pos += len;
    }
    return kNotFound;
}

std::string hex_byte(unsigned char b) {
    static constexpr char kHex[] = "0123456789abcdef";
    return std::string("0x") + kHex[b >> 4] + kHex[b & 0x0F];
}

bool is_json_space(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The reader proper: a loop over the text with an explicit stack of open containers. Texts reach it
// already checked as UTF-8, so it only looks at the JSON grammar.
class Reader {
public:
    // The text is whole from the start: source_done_ stays true and refill() returns at once. Only
    // a view is kept, so the text has to outlive the Reader.
    Reader(std::string_view text, JsonEvents& events) : s_(text), events_(events) {}
    // A reading in pieces: the text comes from `source` and is checked as UTF-8 as it arrives.
    Reader(JsonSource& source, JsonEvents& events) : events_(events), source_(&source) {
        source_done_ = false;
    }

    // Empty on success; otherwise the fault, and offset() says where.
    std::string run() {
        if (!refill()) {
            return std::move(error_);
        }
        skip_space();
        // White space may fill all that is loaded, so pieces are read and skipped until something
        // else appears or the source ends.
        while (pos_ == s_.size() && !source_done_) {
            if (!refill()) {
                return std::move(error_);
            }
            skip_space();
        }
        if (pos_ == s_.size()) {
            empty_ = true;
            return "it holds no JSON value";
        }
        // Each round reads one value. When value() has opened a container that is not empty,
        // want_value_ sends control straight back for its first item. For [1] that means value()
        // for the bracket, value() for the 1, then the inner loop for the closing bracket.
        for (;;) {
            if (!refill() || !value()) {
                // error_ is still empty when value() gave up at the depth limit, so an empty
                // return means success only if too_deep() is false.
                return std::move(error_);
            }
            if (want_value_) {
                want_value_ = false;
                continue;
            }
            // After a value: close containers and find the next element or member.
            for (;;) {
                if (!refill()) {
                    return std::move(error_);
                }
                skip_space();
                if (stack_.empty()) {
                    // After the outermost value only white space may follow, up to the very end of
                    // the source, so further pieces are loaded until it ends.
                    while (pos_ == s_.size() && !source_done_) {
                        if (!refill()) {
                            return std::move(error_);
                        }
                        skip_space();
                    }
                    if (pos_ != s_.size()) {
                        return fail(s_[pos_] == '\0' ? "a NUL byte" : "more text follows the JSON value");
                    }
                    return {};
                }
                bool in_object = stack_.back() == '{';
                // The end of the text reads as NUL here as well; the test on pos_ further down
                // tells a real NUL byte from it.
                char c = pos_ < s_.size() ? s_[pos_] : '\0';
                if (c == ',') {
                    ++pos_;
                    if (in_object && !member_name()) {
                        return std::move(error_);
                    }
                    break;  // to the element's or member's value
                }
                if (c == (in_object ? '}' : ']')) {
                    ++pos_;
                    stack_.pop_back();
                    if (!(in_object ? events_.end_object() : events_.end_array())) {
                        return stopped();
                    }
                    continue;
                }
                if (pos_ < s_.size() && c == '\0') {
                    return fail("a NUL byte");
                }
                return fail(in_object ? "a ',' or '}' is expected after the object member"
                                      : "a ',' or ']' is expected after the list element");
            }
        }
    }

    // Counted from the start of the whole text: base_ is what has already left the window, and it
    // stays 0 when the text was given whole.
    std::size_t offset() const { return base_ + pos_; }
    bool empty() const { return empty_; }
    bool too_deep() const { return too_deep_; }
    bool stopped_by_events() const { return stopped_; }

private:
    std::string fail(std::string message) {
        error_ = std::move(message);
        return error_;
    }
    bool failed(std::string message) {
        error_ = std::move(message);
        return false;
    }
    std::string stopped() {
        stopped_ = true;
        error_ = events_.stop_reason();
        return error_;
    }
    bool stop() {
        stopped_ = true;
        error_ = events_.stop_reason();
        return false;
    }

    // In a reading in pieces: when less than a window's worth of text is ahead, drops what was read and
    // reads on until two windows are held or the source ends. Only whole UTF-8 sequences are handed to
    // the reader; the bytes of one cut at the end wait for the rest. False on a fault of the source or
    // of the text's encoding.
    bool refill() {
        // The steps of the grammar read from s_ alone, so run() calls this between them and never
        // in the middle of a token. Views into the window are lost once its bytes move.
        if (source_ == nullptr || source_done_ || s_.size() - pos_ >= kJsonWindowBytes) {
            return true;
        }
        constexpr std::size_t kCapacity = 2 * kJsonWindowBytes;
        if (!window_) {
            window_ = std::make_unique<char[]>(kCapacity);
        }
        char* w = window_.get();
        // Two ends matter: s_ stops after the checked bytes, held_ after all loaded ones. The move
        // keeps the checked rest together with an unchecked tail of up to three bytes, and visible
        // then marks where the checked part ends.
        std::size_t visible = s_.size() - pos_;
        std::memmove(w, w + pos_, held_ - pos_);
        held_ -= pos_;
        base_ += pos_;
        pos_ = 0;
        // A source may hand out less than it was asked for, so reading goes on until the window is
        // full; a read of 0 bytes is the end.
        while (held_ < kCapacity && !source_done_) {
            auto got = source_->read(w + held_, kCapacity - held_);
            if (!got) {
                return failed(got.error());
            }
            held_ += *got;
            source_done_ = *got == 0;
        }
        // Only the first load holds the start of the text, and it is filled as far as possible
        // before this test, so the mark cannot be split between reads. EF BB BF needs a test of
        // its own because it is well-formed UTF-8.
        if (base_ == 0 && visible == 0) {
            std::string_view start(w, held_);
            if (start.starts_with("\xEF\xBB\xBF") || start.starts_with("\xFF\xFE") ||
                start.starts_with("\xFE\xFF")) {
                return failed("the text starts with a byte-order mark");
            }
        }
        std::string_view fresh(w + visible, held_ - visible);
        // A sequence has at most four bytes, so one that is cut leaves at most three at the end.
        // Such a tail stays out of s_ and is checked again with the next load: E2 82 waits for its
        // AC. If the source has ended, nothing can complete it and it is a fault.
        std::size_t bad = first_invalid_utf8(fresh);
        if (bad == kNotFound) {
            visible = held_;
        } else if (!source_done_ && fresh.size() - bad < 4) {
            visible += bad;  // a sequence cut by the end of what was read so far
        } else {
            return failed("the text is not UTF-8 at offset " + std::to_string(base_ + visible + bad));
        }
        s_ = std::string_view(w, visible);
        return true;
    }

    void skip_space() {
        while (pos_ < s_.size() && is_json_space(s_[pos_])) {
            ++pos_;
        }
    }

    // Nothing is consumed unless the whole word is there, so a fault points at its first letter.
    // "nullx" passes here, and run() then reports the x.
    bool word(std::string_view w) {
        if (s_.substr(pos_, w.size()) == w) {
            pos_ += w.size();
            return true;
        }
        return false;
    }

    // One value at the current place. An opening bracket only opens its container (and reads the first
    // member name); the caller's loop reads what it holds, so nesting never deepens the call stack.
    bool value() {
        skip_space();
        if (pos_ == s_.size()) {
            return failed("a JSON value is expected here");
        }
        if (!stack_.empty() && stack_.back() == '{') {
            // The handler may take a member's value as raw text: it sees what is loaded from here
            // on and returns the number of bytes it used, which the reader skips without looking
            // at them. With 0 the value is read as usual. List elements and the outermost value
            // are not offered.
            if (std::size_t taken = events_.member_value(s_.substr(pos_)); taken != 0) {
                pos_ += taken;
                return true;
            }
        }
        switch (s_[pos_]) {
            case '{':
            case '[': {
                char open = s_[pos_];
                // The limit counts the containers already open. No message is set, so too_deep_
                // alone carries this fault, and pos_ stays on the bracket for the offset.
                if (stack_.size() >= kMaxJsonDepth) {
                    too_deep_ = true;
                    return false;
                }
                ++pos_;
                stack_.push_back(open);
                if (!(open == '{' ? events_.begin_object() : events_.begin_array())) {
                    return stop();
                }
                skip_space();
                char close = open == '{' ? '}' : ']';
                if (pos_ < s_.size() && s_[pos_] == close) {
                    // The empty container is a complete value; the caller's loop closes it.
                    return true;
                }
                // The first element or member value follows, read by the caller's loop.
                want_value_ = true;
                // For an object the first name and its colon are read here, so that run() finds a
                // value next, just as it does after a comma.
                return open == '[' || member_name();
            }
            case '"':
                // Two failures are kept apart here and below: a grammar fault sets its own
                // message, while a handler that returns false goes through stop(), which marks the
                // reading as stopped.
                return string_token() && (events_.string(text_) || stop());
            case 't':
                return (word("true") || failed("a JSON value is expected here")) &&
                       (events_.boolean(true) || stop());
            case 'f':
                return (word("false") || failed("a JSON value is expected here")) &&
                       (events_.boolean(false) || stop());
            case 'n':
                return (word("null") || failed("a JSON value is expected here")) &&
                       (events_.null_value() || stop());
            // NaN, Infinity and -Infinity are outside the JSON standard; write_value() writes the
            // same three words, so a tree that holds them can be read back.
            case 'N':
                return (word("NaN") || failed("a JSON value is expected here")) &&
                       (events_.floating(std::numeric_limits<double>::quiet_NaN()) || stop());
            case 'I':
                return (word("Infinity") || failed("a JSON value is expected here")) &&
                       (events_.floating(std::numeric_limits<double>::infinity()) || stop());
            case '-':
                if (pos_ + 1 < s_.size() && s_[pos_ + 1] == 'I') {
                    return (word("-Infinity") || failed("a JSON value is expected here")) &&
                           (events_.floating(-std::numeric_limits<double>::infinity()) || stop());
                }
                return number();
            case '\0':
                return failed("a NUL byte");
            default:
                if (is_digit(s_[pos_])) {
                    return number();
                }
                return failed("a JSON value is expected here");
        }
    }

    // At '{' or ',' inside an object: the member name and its colon, reported as a key.
    bool member_name() {
        skip_space();
        if (pos_ == s_.size() || s_[pos_] != '"') {
            return failed("a member name in double quotes is expected");
        }
        if (!string_token()) {
            return false;
        }
        // The view is good only until the next string or refill(), so a handler that keeps the
        // name has to copy it.
        if (!events_.key(text_)) {
            return stop();
        }
        skip_space();
        if (pos_ == s_.size() || s_[pos_] != ':') {
            return failed("a ':' is expected after the member name");
        }
        ++pos_;
        return true;
    }

    bool number() {
        const std::size_t start = pos_;
        if (s_[pos_] == '-') {
            ++pos_;
        }
        if (pos_ == s_.size() || !is_digit(s_[pos_])) {
            return failed("a number has no digits after its sign");
        }
        // A leading zero stands alone: in "012" the number ends after the 0, and run() then
        // reports the 1 as unexpected.
        if (s_[pos_] == '0') {
            ++pos_;
        } else {
            while (pos_ < s_.size() && is_digit(s_[pos_])) {
                ++pos_;
            }
        }
        bool integer = true;
        if (pos_ < s_.size() && s_[pos_] == '.') {
            integer = false;
            ++pos_;
            if (pos_ == s_.size() || !is_digit(s_[pos_])) {
                return failed("a number has no digits after its decimal point");
            }
            while (pos_ < s_.size() && is_digit(s_[pos_])) {
                ++pos_;
            }
        }
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            integer = false;
            ++pos_;
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) {
                ++pos_;
            }
            if (pos_ == s_.size() || !is_digit(s_[pos_])) {
                return failed("a number has no digits in its exponent");
            }
            while (pos_ < s_.size() && is_digit(s_[pos_])) {
                ++pos_;
            }
        }
        std::string_view text = s_.substr(start, pos_ - start);
        // Integers go on as digits, so their size is not limited here. Anything with a point or an
        // exponent becomes a double, 1e2 included, and "-0.0" keeps its sign that way.
        if (integer) {
            // An integer has no negative zero.
            return events_.integer(text == "-0" ? std::string_view("0") : text) || stop();
        }
        return events_.floating(decimal_to_double(text)) || stop();
    }

    // At an opening quotation mark: the string's text, decoded, in text_.
    bool string_token() {
        const std::size_t start = ++pos_;
        // Most strings have no escape: hand out the text itself. Eight bytes at a time while none of
        // them is a quotation mark, a backslash or a control character.
        while (pos_ + 8 <= s_.size()) {
            std::uint64_t w;
            std::memcpy(&w, s_.data() + pos_, sizeof w);
            constexpr std::uint64_t kOnes = 0x0101010101010101ull;
            constexpr std::uint64_t kHigh = 0x8080808080808080ull;
            // The XOR turns a wanted byte into zero. For a byte x, (x - 1) & ~x has its top bit
            // set when x is zero, and (x - 0x20) & ~x when x is below 0x20; bytes from 0x80 up are
            // masked out by ~x. A borrow may also mark a neighbour of a true hit, but a hit only
            // ends this loop and the byte loop below finds the exact place.
            const std::uint64_t quote = w ^ (kOnes * '"');
            const std::uint64_t backslash = w ^ (kOnes * '\\');
            const std::uint64_t special =
                ((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) | ((w - kOnes * 0x20) & ~w);
            if ((special & kHigh) != 0) {
                break;
            }
            pos_ += 8;
        }
        while (pos_ < s_.size()) {
            auto c = static_cast<unsigned char>(s_[pos_]);
            if (c == '"') {
                text_ = s_.substr(start, pos_ - start);
                ++pos_;
                return true;
            }
            if (c == '\\' || c < 0x20) {
                break;
            }
            ++pos_;
        }
        // The string has an escape or a fault: the plain part before it is copied in one go, and
        // the rest is decoded behind it. scratch_ is reused from string to string.
        scratch_.assign(s_.data() + start, pos_ - start);
        while (pos_ < s_.size()) {
            auto c = static_cast<unsigned char>(s_[pos_]);
            if (c == '"') {
                text_ = scratch_;
                ++pos_;
                return true;
            }
            if (c < 0x20) {
                return failed("a string holds an unescaped control character");
            }
            if (c != '\\') {
                scratch_ += static_cast<char>(c);
                ++pos_;
                continue;
            }
            if (pos_ + 1 == s_.size()) {
                break;
            }
            char e = s_[pos_ + 1];
            const char* simple = nullptr;
            switch (e) {
                case '"':
                    simple = "\"";
                    break;
                case '\\':
                    simple = "\\";
                    break;
                case '/':
                    simple = "/";
                    break;
                case 'b':
                    simple = "\b";
                    break;
                case 'f':
                    simple = "\f";
                    break;
                case 'n':
                    simple = "\n";
                    break;
                case 'r':
                    simple = "\r";
                    break;
                case 't':
                    simple = "\t";
                    break;
                case 'u':
                    break;
                default:
                    ++pos_;
                    return failed("a string holds an invalid escape");
            }
            if (simple != nullptr) {
                scratch_ += simple;
                pos_ += 2;
                continue;
            }
            int unit = hex4(pos_ + 2);
            if (unit < 0) {
                return failed("a \\u escape needs four hexadecimal digits");
            }
            auto cp = static_cast<unsigned>(unit);
            if (cp >= 0xDC00 && cp <= 0xDFFF) {
                return failed("a \\u escape holds an unpaired surrogate");
            }
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                // A high surrogate needs its partner right behind it. hex4() succeeded before, so
                // pos_ + 6 is at most the text's size and substr() cannot throw. In hex, D83D
                // followed by DE00 gives 10000 + (3D << 10) + 200 = 1F600. The 6 added here and
                // the 6 added below step over both escapes.
                int low = s_.substr(pos_ + 6, 2) == "\\u" ? hex4(pos_ + 8) : -1;
                if (low < 0xDC00 || low > 0xDFFF) {
                    return failed("a \\u escape holds an unpaired surrogate");
                }
                cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<unsigned>(low) - 0xDC00);
                pos_ += 6;
            }
            append_utf8(scratch_, static_cast<char32_t>(cp));
            pos_ += 6;
        }
        // An unclosed string is reported at its opening quotation mark, not at the end of the text
        // where the search ran out.
        pos_ = start - 1;
        return failed("a string has no closing quotation mark");
    }

    // The value of four hexadecimal digits at `at`, or -1.
    int hex4(std::size_t at) const {
        if (at + 4 > s_.size()) {
            return -1;
        }
        int v = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            int h = hex_value(s_[at + i]);
            if (h < 0) {
                return -1;
            }
            v = v * 16 + h;
        }
        return v;
    }

    std::string_view s_;
    JsonEvents& events_;
    std::size_t pos_ = 0;
    // A reading in pieces: the source, the window that holds the text from offset base_ (s_ is its
    // checked part, held_ bytes in all) and whether the source has ended.
    JsonSource* source_ = nullptr;
    std::unique_ptr<char[]> window_;
    std::size_t held_ = 0;
    std::size_t base_ = 0;
    // True for a text given whole, so that the loops that wait for more input end at once.
    bool source_done_ = true;
    // The opening bracket of each container that is still open, outermost first.
    std::vector<char> stack_;
    std::string scratch_;
    // The last string read: a view into s_ when it had no escape, otherwise into scratch_.
    std::string_view text_;
    std::string error_;
    bool empty_ = false;
    bool too_deep_ = false;
    bool want_value_ = false;  // a container was opened and its first value is due
    bool stopped_ = false;
};

// Builds the value tree from the reader's events. Each open container is a frame on an explicit stack.
class TreeBuilder final : public JsonEvents {
public:
    bool null_value() override { return add(Value()); }
    bool boolean(bool b) override { return add(Value(b)); }
    bool integer(std::string_view digits) override { return add(Value::integer(digits)); }
    bool floating(double d) override { return add(Value(d)); }
    bool string(std::string_view s) override { return add(Value(std::string(s))); }
    bool key(std::string_view s) override {
        // The name waits in the innermost frame for its value. A nested container gets a frame of
        // its own, so the name is still there when that container closes.
        stack_.back().key.assign(s);
        return true;
    }
    bool begin_object() override { return open(Value(Value::Object{})); }
    bool end_object() override { return close(); }
    bool begin_array() override { return open(Value(Value::Array{})); }
    bool end_array() override { return close(); }

    Value take_root() { return std::move(root_); }

private:
    // Objects with many members ("rows" of a large job) look up repeated keys through a hash index
    // instead of a linear scan.
    static constexpr std::size_t kIndexFrom = 16;

    struct Frame {
        Value value;
        std::string key;
        std::unique_ptr<std::unordered_map<std::string, std::size_t>> index;
    };

    bool open(Value container) {
        stack_.push_back(Frame{std::move(container), {}, nullptr});
        return true;
    }

    bool close() {
        // The frame is popped before add(), so the finished container goes to its parent, or
        // becomes the root when no frame is left.
        Value done = std::move(stack_.back().value);
        stack_.pop_back();
        return add(std::move(done));
    }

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

    static void add_member(Frame& f, Value v) {
        Value::Object& members = f.value.as_object();
        if (f.index) {
            // The index maps a name to a position, not to an address, so it stays right when the
            // vector grows. members.size() is the place the new member is about to get, and the
            // map copies the name before it is moved into the member.
            auto [it, inserted] = f.index->try_emplace(f.key, members.size());
            if (inserted) {
                members.push_back(Member{std::move(f.key), std::move(v)});
            } else {
                members[it->second].value = std::move(v);
            }
            return;
        }
        // A repeated name replaces the value but keeps the first one's place: {"a": 1, "b": 2,
        // "a": 3} gives a = 3, then b = 2. The indexed branch above does the same.
        for (Member& m : members) {
            if (m.key == f.key) {
                m.value = std::move(v);
                return;
            }
        }
        members.push_back(Member{std::move(f.key), std::move(v)});
        // On reaching 16 members the object is indexed once as a whole; later additions take the
        // branch above and keep the index up to date.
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
};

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
        if (c >= 0x20 && c < 0x7F) {
            if (c == '"' || c == '\\') {
                out += '\\';
            }
            out += static_cast<char>(c);
            ++pos;
            continue;
        }
        if (c < 0x20 || c == 0x7F) {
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
        if (len == 0) {
            // A byte that starts no well-formed sequence becomes U+FFFD, and only that one byte is
            // passed over, so the text behind it is kept.
            escape_unit(0xFFFD);
            ++pos;
            continue;
        }
        // The first byte holds 5, 4 or 3 bits of the code point for a length of 2, 3 or 4, and
        // each further byte adds six. A length of 1 does not occur, as ASCII was handled above.
        unsigned cp = len == 2 ? (c & 0x1Fu) : len == 3 ? (c & 0x0Fu) : (c & 0x07u);
        for (std::size_t i = 1; i < len; ++i) {
            cp = (cp << 6) | (static_cast<unsigned char>(s[pos + i]) & 0x3Fu);
        }
        if (cp >= 0x10000) {
            // The reverse of the pairing in string_token(), in hex: 1F600 less 10000 is F600,
            // whose upper bits 3D give D83D and whose lower ten bits 200 give DE00.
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

// Calls itself for each level, so the call stack grows with the depth of the tree. A tree from
// parse_json() is bounded by kMaxJsonDepth; one built in code is not bounded here.
void write_value(const Value& v, std::string& out) {
    switch (v.kind()) {
        case Value::Kind::Null:
            out += "null";
            return;
        case Value::Kind::Bool:
            out += v.as_bool() ? "true" : "false";
            return;
        case Value::Kind::Int: {
            char buf[24];
            auto res = std::to_chars(buf, buf + sizeof buf, v.as_int());
            out.append(buf, res.ptr);
            return;
        }
        case Value::Kind::BigInt:
            out += v.big_int_digits();
            return;
        case Value::Kind::Double: {
            double d = v.as_number();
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

Result<void> read_json(std::string_view text, JsonEvents& events, std::string_view subject) {
    const std::string who(subject);
    // Tested before the encoding, since these three bytes are well-formed UTF-8 and would
    // otherwise reach the reader as an unexpected character.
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
    Reader reader(text, events);
    std::string fault = reader.run();
    // The order matters. A text that is too deep leaves fault empty, and a handler's reason may be
    // empty too, so both flags are asked before fault is. An empty text has a fault message as
    // well and is picked out first for its own wording.
    if (reader.too_deep()) {
        return make_error(who + " nests lists and objects deeper than " + std::to_string(kMaxJsonDepth) +
                          " levels (at offset " + std::to_string(reader.offset()) + ")");
    }
    if (reader.stopped_by_events()) {
        return make_error(who + " could not be read at offset " + std::to_string(reader.offset()) + ": " +
                          fault);
    }
    if (reader.empty()) {
        return make_error(who + " is empty: " + fault);
    }
    if (!fault.empty()) {
        return make_error(who + " is not valid JSON at offset " + std::to_string(reader.offset()) + ": " +
                          fault);
    }
    return {};
}

Result<void> read_json_pieces(JsonSource& source, JsonEvents& events) {
    // Here an encoding fault can turn up after events were already delivered, so a handler must be
    // ready to drop what it has built when an error comes back.
    Reader reader(source, events);
    std::string fault = reader.run();
    if (reader.too_deep()) {
        return make_error("the text nests lists and objects deeper than " + std::to_string(kMaxJsonDepth) +
                          " levels");
    }
    if (!fault.empty()) {
        return make_error("the text could not be read at offset " + std::to_string(reader.offset()) + ": " +
                          fault);
    }
    return {};
}

Result<Value> parse_json(std::string_view text, std::string_view subject) {
    // The tree can need far more memory than the text. Running out of it ends here as an ordinary
    // error, and the half-built tree is released with builder.
    try {
        TreeBuilder builder;
        auto read = read_json(text, builder, subject);
        if (!read) {
            return Error{read.error()};
        }
        return builder.take_root();
    } catch (const std::bad_alloc&) {
        return make_error(std::string(subject) + " is too large to read: the memory ran out");
    }
}

std::string write_json(const Value& value) {
    std::string out;
    write_value(value, out);
    return out;
}

void append_json(const Value& value, std::string& out) {
    write_value(value, out);
}

void append_json_string(std::string_view text, std::string& out) {
    // Quoted and escaped exactly like a string inside a tree, and added behind what out already
    // holds.
    write_string(text, out);
}

}  // namespace sarvik
