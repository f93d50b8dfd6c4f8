#include "takeoff/commit.h"

#include "model/number_text.h"

namespace sarvik {

Result<RowRecord> commit_form(std::string_view type, std::string_view unit, std::string_view tag_text,
                              const std::vector<FormField>& fields) {
    RowRecord record;
    record.type = std::string(type);
    record.input_unit = std::string(unit);
    std::string_view tag = trim_space(tag_text);
    record.tag = std::string(tag.empty() ? kDefaultTag : tag);
    double factor = unit == "Inch" ? kInchFactor : 1.0;
    for (const FormField& f : fields) {
        bool unconverted = f.field == "Angle" || f.field == "Vanes (Qty)";
        std::string_view text = trim_space(f.text);
        double value;
        if (text.empty()) {
            value = f.field == "Angle" ? 90.0 : 0.0;
        } else {
            auto parsed = parse_number_text(text);
            if (!parsed) {
                return make_error(std::string(kNotNumbersMessage));
            }
            value = unconverted ? *parsed : *parsed * factor;
        }
        record.vals.push_back(Dimension{f.field, value, false});
    }
    return record;
}

}  // namespace sarvik
