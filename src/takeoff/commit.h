// The commit of the dimension form into a row record: inch input becomes millimetres, empty fields take
// their defaults, and any text that is not a number refuses the whole commit; and its reverse, the form
// texts that load a record back.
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

// The reverse of the commit: each stored value in stored order as form text in the unit it was entered in
// (millimetres divided by 25 for "Inch", not rounded), in its shortest form with whole numbers keeping one
// decimal (500.0).
std::vector<FormField> record_form_fields(const RowRecord& record);

}  // namespace sarvik
