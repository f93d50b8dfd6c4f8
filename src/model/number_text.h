// The one reading of typed text as a number, shared by the entry validators, the commit of the dimension
// form, the schedule editor and the totals recount: optional sign, a decimal numeral (digits of any script,
// single underscores between digits, an optional exponent) or the words inf, infinity and nan.
#pragma once

#include <optional>
#include <string_view>

namespace sarvik {

// The value of `text` (UTF-8) when it is number text, surrounding white space ignored; nullopt otherwise.
std::optional<double> parse_number_text(std::string_view text);

// Removes the white space at both ends of a UTF-8 text (Unicode white space, as typed text may hold it).
std::string_view trim_space(std::string_view text);

}  // namespace sarvik
