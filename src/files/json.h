// JSON text to and from the ordered value tree: a strict reader (UTF-8 only, no byte-order mark, bounded
// nesting) and the writer that gives project files their fixed one-line layout.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/result.h"
#include "model/value.h"

namespace sarvik {

// Containers may nest this deep; deeper text is refused rather than risking the stack.
inline constexpr std::size_t kMaxJsonDepth = 256;

// Reads one JSON value. Besides standard JSON it accepts the bare words NaN, Infinity and -Infinity.
// Member order is kept; a repeated key keeps its first place and takes the last value. Integers in the
// int64 range stay integers, larger ones become floating values. Errors name the fault and its byte offset
// and begin with `subject` ("the file is not valid JSON: ...").
Result<Value> parse_json(std::string_view text, std::string_view subject = "the text");

// One line, ", " and ": " separators, ASCII only (lower-case \u escapes, surrogate pairs beyond the
// 16-bit range), integers as digits, floating values in shortest round-trip form with a fraction or an
// exponent, and the bare words Infinity, -Infinity and NaN. Bytes that are not UTF-8 are written as
// U+FFFD.
std::string write_json(const Value& value);

}  // namespace sarvik
