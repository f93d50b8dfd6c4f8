// The one JSON reader for outside input (project files, the update manifest) and the writer that gives
// project files their fixed one-line layout. The reader is iterative: its stack is a bounded vector, so
// no input can exhaust the call stack.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/result.h"
#include "common/value.h"

namespace sarvik {

// Containers may nest this deep; deeper text is refused.
inline constexpr std::size_t kMaxJsonDepth = 256;

// What the reader reports, in document order. Every callback returns false to stop the reading; the
// reader then fails with `stop_reason()`. Texts are valid UTF-8 with their escapes decoded; a view is
// valid only during its call.
class JsonEvents {
public:
    virtual ~JsonEvents() = default;
    virtual bool null_value() = 0;
    virtual bool boolean(bool b) = 0;
    // An integer literal's digits ("-" and digits, no leading zeros; "-0" arrives as "0").
    virtual bool integer(std::string_view digits) = 0;
    // A literal with a fraction or an exponent, converted from its exact text, or NaN, Infinity,
    // -Infinity.
    virtual bool floating(double d) = 0;
    virtual bool string(std::string_view s) = 0;
    virtual bool key(std::string_view s) = 0;
    virtual bool begin_object() = 0;
    virtual bool end_object() = 0;
    virtual bool begin_array() = 0;
    virtual bool end_array() = 0;
    // At the value of an object's member, white space before it skipped: `ahead` is the text from there on,
    // as far as the reader holds it. An events object with a faster reading of its own for such a value
    // may take it whole: it returns the value's length, having done what that value's events would have
    // done. It may take only a value the reader reads without a fault. 0 leaves the value to the reader.
    virtual std::size_t member_value(std::string_view ahead) {
        (void)ahead;
        return 0;
    }
    // Why a callback returned false, for the error text.
    virtual std::string stop_reason() const { return "the reading was stopped"; }
};

// Reads one JSON value and reports it to `events`. Besides standard JSON it accepts only the whole words
// NaN, Infinity and -Infinity. The text must be UTF-8 without a byte-order mark. Errors name the fault
// and its byte offset and begin with `subject` ("the file is not valid JSON at offset 7: ...").
Result<void> read_json(std::string_view text, JsonEvents& events, std::string_view subject = "the text");

// Where a reading in pieces takes its text from.
class JsonSource {
public:
    virtual ~JsonSource() = default;
    // Up to `size` bytes into `into`: how many (0 at the end), or the source's fault.
    virtual Result<std::size_t> read(char* into, std::size_t size) = 0;
};

// How far ahead of the reading place a reading in pieces holds the text.
inline constexpr std::size_t kJsonWindowBytes = std::size_t{256} << 10;

// read_json over text that arrives in pieces, holding only a window of it, for input too large to hold
// twice. It accepts the texts read_json accepts, with the same events, except that it may refuse one
// whose single tokens, with the white space around them, run longer than kJsonWindowBytes. Its errors
// are not worded for people: a caller that must explain a refusal reads the whole text with read_json.
Result<void> read_json_pieces(JsonSource& source, JsonEvents& events);

// read_json into the ordered value tree. Member order is kept; a repeated key keeps its first place and
// takes the last value. Integers of any length keep their digits.
Result<Value> parse_json(std::string_view text, std::string_view subject = "the text");

// One line, ", " and ": " separators, ASCII only (lower-case \u escapes for control characters, U+007F
// and everything beyond ASCII, surrogate pairs beyond the 16-bit range), integers as their digits,
// floating values in shortest round-trip form with a fraction or an exponent, and the bare words
// Infinity, -Infinity and NaN: the layout of Python's json.dumps with its defaults. Bytes that are not
// UTF-8 are written as U+FFFD.
std::string write_json(const Value& value);

// The same layout appended to `out`, for a document written in parts: a value, and a text in quotes.
void append_json(const Value& value, std::string& out);
void append_json_string(std::string_view text, std::string& out);

}  // namespace sarvik
