#include "takeoff/commit.h"

#include <cctype>

#include "model/number_format.h"
#include "model/number_text.h"
#include "takeoff/job.h"

namespace sarvik {

namespace {

// "The branch does not fit ...: W2 (30) is more than Length (20). ..." in the values as typed.
std::string clash_message(const DuctType& type, FieldClash c, const std::vector<FormField>& fields) {
    auto named = [&](std::size_t i) {
        std::string_view name = type.fields[i];
        std::string text;
        for (const FormField& f : fields) {
            if (f.field == name) {
                text = std::string(trim_space(f.text));
            }
        }
        return std::string(name) + " (" + (text.empty() ? format_shortest(field_fallback(name)) : text) + ")";
    };
    std::string reason(type.clash_reason);
    reason[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(reason[0])));
    return reason + ": " + named(c.field) + " is more than " + named(c.limit) + ". " +
           std::string(type.fields[c.field]) + " may be at most " + std::string(type.fields[c.limit]) + ".";
}

}  // namespace

Result<RowRecord> commit_form(std::string_view type, std::string_view unit, std::string_view tag_text,
                              const std::vector<FormField>& fields) {
    RowRecord record;
    record.type = std::string(type);
    record.input_unit = std::string(unit);
    std::string_view tag = trim_space(tag_text);
    record.tag = std::string(tag.empty() ? kDefaultTag : tag);
    double factor = Unit::named(unit).factor;
    for (const FormField& f : fields) {
        bool unconverted = is_unconverted_field(f.field);
        std::string_view text = trim_space(f.text);
        double value;
        if (text.empty()) {
            value = field_fallback(f.field);
        } else {
            auto parsed = parse_number_text(text);
            if (!parsed) {
                return make_error(std::string(kNotNumbersMessage));
            }
            value = unconverted ? *parsed : *parsed * factor;
        }
        record.vals.push_back(Dimension{f.field, value, false});
    }
    if (const DuctType* t = find_duct_type(type); t != nullptr) {
        auto values = catalogue_values_of(*t, record.vals);
        if (t->clash != nullptr) {
            if (std::optional<FieldClash> c = t->clash(values.data())) {
                return make_error(clash_message(*t, *c, fields));
            }
        }
    }
    return record;
}

std::vector<FormField> record_form_fields(const RowRecord& record) {
    // A record without a unit of entry was entered in millimetres; a loaded file holds no other units.
    const double factor = Unit::named(record.input_unit.value_or("mm")).factor;
    std::vector<FormField> fields;
    fields.reserve(record.vals.size());
    for (const Dimension& d : record.vals) {
        double v = !is_unconverted_field(d.field) ? d.value / factor : d.value;
        fields.push_back(FormField{d.field, format_shortest(v)});
    }
    return fields;
}

}  // namespace sarvik
