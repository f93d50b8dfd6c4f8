// The commit of the dimension form into a row record: inch input becomes millimetres, empty fields take
// their defaults, and any text that is not a number refuses the whole commit.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "takeoff/row_record.h"

namespace sarvik {

inline constexpr std::string_view kNotNumbersMessage = "Please make sure all inputs are numbers.";

struct FormField {
    std::string field;
    std::string text;
};

// A record of `type` from the form's fields in form order, committed in `unit` under the Unit Tag text.
Result<RowRecord> commit_form(std::string_view type, std::string_view unit, std::string_view tag_text,
                              const std::vector<FormField>& fields);

}  // namespace sarvik
