/*
 * Turns the job's rates between JSON and typed fields: material prices by gauge, labour and
 * accessories by item type, insulation by tag, and markup percentages. rates_from_value checks and
 * reads a value section by section and stops at the first fault, naming its dotted path, while
 * rates_value builds the same layout from the fields. JobRates keeps the JSON value and the typed
 * rates together: read starts from the value, of starts from the rates. Numbers are held as exact
 * decimals, so prices do not pick up binary rounding in later sums.
 */
#include "takeoff/rates.h"

#include <algorithm>
#include <cmath>

#include "common/json.h"

namespace sarvik {
namespace {

// An empty path stands for the top level, so "labour" there stays "labour", while "labour" and
// "by_type" give "labour.by_type".
std::string joined(std::string_view path, std::string_view key) {
    std::string out(path);
    if (!out.empty()) {
        out += '.';
    }
    out += key;
    return out;
}

// Gives messages of one form, such as "rates: labour.shop_rate must be a number ≥ 0".
Error fault(std::string_view path, std::string_view must) {
    return make_error("rates: " + std::string(path) + " must be " + std::string(must));
}

// A rate: a finite number not below 0, exactly as written (an integer by its digits, a fraction by its
// shortest text). Missing, it is 0.
Result<void> read_number(const Value& object, std::string_view key, std::string_view path,
                         ExactDecimal& into) {
    const Value* v = object.find(key);
    if (v == nullptr) {
        into = ExactDecimal();
        return {};
    }
    std::optional<ExactDecimal> n;
    // Integers go through their digits because a double cannot hold every integer beyond 2^53.
    // Text, objects and non-finite doubles leave n empty and meet the same refusal below.
    if (v->is_integer()) {
        n = ExactDecimal::parse(v->integer_text());
    } else if (v->is_double() && std::isfinite(v->as_number())) {
        n = ExactDecimal::of_shortest(v->as_number());
    }
    if (!n || !n->is_finite() || n->is_negative()) {
        return fault(joined(path, key), "a number ≥ 0");
    }
    into = *n;
    return {};
}

// A member that must be an object when present; null when absent.
Result<const Value*> read_object(const Value& object, std::string_view key, std::string_view path) {
    // Success can carry a null pointer, so callers test twice: first for an error, then for an
    // absent member. The pointer leads into the given object and is good only while that object
    // lives.
    const Value* v = object.find(key);
    if (v != nullptr && !v->is_object()) {
        return fault(joined(path, key), "an object");
    }
    return v;
}

// Each member of an object-valued member, read by `read_one`, in the file's order.
template <class T, class ReadOne>
Result<void> read_keyed(const Value& object, std::string_view key, std::string_view path, KeyedRates<T>& into,
                        ReadOne read_one) {
    auto obj = read_object(object, key, path);
    if (!obj) {
        return Error{obj.error()};
    }
    // The list is emptied first, so it ends up with this object's members alone. After a fault it
    // holds the members read before it; rates_from_value then returns the error and drops its
    // half-filled rates.
    into.clear();
    if (*obj == nullptr) {
        return {};
    }
    const std::string here = joined(path, key);
    for (const Member& m : (*obj)->as_object()) {
        T one{};
        // The reader gets the parent object and the key, not the member's value, because
        // read_number looks its member up by name. The path passed along already ends in that key.
        if (auto r = read_one(**obj, m.key, joined(here, m.key), one); !r) {
            return r;
        }
        into.emplace_back(m.key, std::move(one));
    }
    return {};
}

// The members of a rates object of several numbers.
template <class T>
struct NumberMember {
    std::string_view key;
    // A pointer to member lets one loop in read_numbers fill different structs: a table pairs each
    // JSON name with the field it goes to.
    ExactDecimal T::*field;
};

template <class T, std::size_t N>
Result<void> read_numbers(const Value& parent, std::string_view key, std::string_view path, T& into,
                          const NumberMember<T> (&members)[N]) {
    // The lookup is used without a null test because the key comes from read_keyed, which takes it
    // from this same object's members. A caller with any other key would have to check first.
    const Value& v = *parent.find(key);
    if (!v.is_object()) {
        return fault(path, "an object");
    }
    // Names in the table that the object lacks become 0, and members the table does not list are
    // passed over without an error.
    for (const NumberMember<T>& m : members) {
        if (auto r = read_number(v, m.key, path, into.*m.field); !r) {
            return r;
        }
    }
    return {};
}

// Adding a labour rate takes a line here and one in rates_value, which spells the names out
// itself; with only one of them the rate would be lost on reading or on writing.
constexpr NumberMember<LabourRates> kLabourMembers[] = {
    {"fab_per_piece", &LabourRates::fab_per_piece},
    {"fab_per_m2", &LabourRates::fab_per_m2},
    {"install_per_piece", &LabourRates::install_per_piece},
    {"install_per_m2", &LabourRates::install_per_m2},
};
constexpr NumberMember<AccessoryRates> kAccessoryMembers[] = {
    {"per_piece", &AccessoryRates::per_piece},
    {"per_m2", &AccessoryRates::per_m2},
    {"per_m", &AccessoryRates::per_m},
};

// Chooses the plainest JSON form that keeps the number: 40 is written as an integer, 12.5 as a
// double.
Value number_value(const ExactDecimal& n) {
    if (auto i = n.to_int64()) {
        return Value(*i);
    }
    std::string text = n.text();
    // A whole number too large for 64 bits is still written by its digits, which read_number takes
    // back unchanged. If its text has an exponent it goes out as a double, since that is no
    // integer text.
    if (n.rounded(0) == n && text.find('e') == std::string::npos) {
        return Value::integer(text);
    }
    // A fraction that was read from JSON returns to the same double; one with more digits than a
    // double holds is rounded here.
    return Value(n.to_double());
}

template <class T>
const T* find_keyed(const KeyedRates<T>& rates, std::string_view key) {
    // A repeated key was read as its last value, as the JSON reader keeps it.
    for (auto it = rates.rbegin(); it != rates.rend(); ++it) {
        // The pointer leads into the list itself, so it must not be kept across a change to the
        // rates.
        if (it->first == key) {
            return &it->second;
        }
    }
    return nullptr;
}

}  // namespace

// A gauge's own price wins even when it is 0: with a default of 5 and an entry of 0 for the gauge,
// the price is 0. The default serves gauges without an entry.
const ExactDecimal& Rates::material_price(std::string_view gauge) const {
    const ExactDecimal* own = find_keyed(material_by_gauge, gauge);
    return own != nullptr ? *own : material_default;
}

// Null means the type has no entry. Unlike material there is no default to fall back on, so
// callers must test the pointer; accessories and insulation work the same way.
const LabourRates* Rates::labour(std::string_view type) const {
    return find_keyed(labour_by_type, type);
}

const AccessoryRates* Rates::accessories(std::string_view type) const {
    return find_keyed(accessories_by_type, type);
}

const InsulationRate* Rates::insulation(std::string_view tag) const {
    return find_keyed(insulation_by_tag, tag);
}

// Each section may be absent and then leaves the fields of a new Rates as they are. Within a
// section that is present, a missing number is set to 0.
Result<Rates> rates_from_value(const Value& value) {
    if (!value.is_object()) {
        return make_error("rates: the rates must be an object, not " + std::string(kind_name(value)));
    }
    Rates r;
    if (const Value* c = value.find("currency")) {
        if (!c->is_string()) {
            return fault("currency", "text");
        }
        r.currency = c->as_string();
    }

    auto material = read_object(value, "material_per_kg", "");
    if (!material) {
        return Error{material.error()};
    }
    if (*material != nullptr) {
        if (auto d = read_number(**material, "default", "material_per_kg", r.material_default); !d) {
            return Error{d.error()};
        }
        auto by_gauge =
            read_keyed(**material, "by_gauge", "material_per_kg", r.material_by_gauge,
                       [](const Value& parent, std::string_view key, const std::string&, ExactDecimal& into) {
                           // The path is written out here instead of using the one passed in,
                           // because read_number adds the key itself; the passed path would name
                           // the gauge twice in the message.
                           return read_number(parent, key, "material_per_kg.by_gauge", into);
                       });
        if (!by_gauge) {
            return Error{by_gauge.error()};
        }
    }

    auto labour = read_object(value, "labour", "");
    if (!labour) {
        return Error{labour.error()};
    }
    if (*labour != nullptr) {
        // The pairs hold pointers to the fields of r, so a number read through them lands in the
        // result although the pairs are copies.
        for (auto [key, into] :
             {std::pair{"shop_rate", &r.shop_rate}, std::pair{"field_rate", &r.field_rate}}) {
            if (auto n = read_number(**labour, key, "labour", *into); !n) {
                return Error{n.error()};
            }
        }
        auto by_type = read_keyed(
            **labour, "by_type", "labour", r.labour_by_type,
            [](const Value& parent, std::string_view key, const std::string& path, LabourRates& into) {
                // Here the passed path is right: it ends in the type, and read_numbers adds the
                // name of the rate, giving labour.by_type, then the type, then fab_per_m2.
                return read_numbers(parent, key, path, into, kLabourMembers);
            });
        if (!by_type) {
            return Error{by_type.error()};
        }
    }

    auto accessories = read_object(value, "accessories", "");
    if (!accessories) {
        return Error{accessories.error()};
    }
    if (*accessories != nullptr) {
        auto by_type = read_keyed(
            **accessories, "by_type", "accessories", r.accessories_by_type,
            [](const Value& parent, std::string_view key, const std::string& path, AccessoryRates& into) {
                return read_numbers(parent, key, path, into, kAccessoryMembers);
            });
        if (!by_type) {
            return Error{by_type.error()};
        }
    }

    auto insulation = read_object(value, "insulation", "");
    if (!insulation) {
        return Error{insulation.error()};
    }
    if (*insulation != nullptr) {
        auto by_tag =
            read_keyed(**insulation, "by_tag", "insulation", r.insulation_by_tag,
                       [](const Value& parent, std::string_view key, const std::string& path,
                          InsulationRate& into) -> Result<void> {
                           // As in read_numbers, the key comes from the parent's own members, so
                           // the lookup finds it.
                           const Value& v = *parent.find(key);
                           if (!v.is_object()) {
                               return fault(path, "an object");
                           }
                           if (const Value* kind = v.find("kind")) {
                               // The type is tested before the text is read. A missing kind keeps
                               // the one a new InsulationRate starts with. The message spells the
                               // kinds out, so a kind added to kInsulationKinds needs adding there
                               // too.
                               if (!kind->is_string() ||
                                   std::find(std::begin(kInsulationKinds), std::end(kInsulationKinds),
                                             kind->as_string()) == std::end(kInsulationKinds)) {
                                   return fault(joined(path, "kind"), "\"wrap\" or \"liner\"");
                               }
                               into.kind = kind->as_string();
                           }
                           return read_number(v, "per_m2", path, into.per_m2);
                       });
        if (!by_tag) {
            return Error{by_tag.error()};
        }
    }

    auto markup = read_object(value, "markup", "");
    if (!markup) {
        return Error{markup.error()};
    }
    if (*markup != nullptr) {
        // Percentages pass the same check as prices, so a negative one is refused: a discount
        // cannot be entered as negative profit.
        for (auto [key, into] : {std::pair{"overhead_pct", &r.overhead_pct},
                                 std::pair{"profit_pct", &r.profit_pct}, std::pair{"tax_pct", &r.tax_pct}}) {
            if (auto n = read_number(**markup, key, "markup", *into); !n) {
                return Error{n.error()};
            }
        }
    }
    return r;
}

// Writes the names and nesting that rates_from_value reads, and the two must change together.
// Empty sections and zero rates are written out as well, and keyed entries keep their order.
Value rates_value(const Rates& r) {
    Value::Object by_gauge;
    for (const auto& [gauge, price] : r.material_by_gauge) {
        by_gauge.push_back(Member{gauge, number_value(price)});
    }
    Value::Object labour_by_type;
    for (const auto& [type, l] : r.labour_by_type) {
        // These names have to match kLabourMembers letter for letter: the reader ignores a name it
        // does not know and would set the rate to 0.
        labour_by_type.push_back(Member{type, Value(Value::Object{
                                                  {"fab_per_piece", number_value(l.fab_per_piece)},
                                                  {"fab_per_m2", number_value(l.fab_per_m2)},
                                                  {"install_per_piece", number_value(l.install_per_piece)},
                                                  {"install_per_m2", number_value(l.install_per_m2)},
                                              })});
    }
    Value::Object accessories_by_type;
    for (const auto& [type, a] : r.accessories_by_type) {
        accessories_by_type.push_back(Member{type, Value(Value::Object{
                                                       {"per_piece", number_value(a.per_piece)},
                                                       {"per_m2", number_value(a.per_m2)},
                                                       {"per_m", number_value(a.per_m)},
                                                   })});
    }
    Value::Object insulation_by_tag;
    for (const auto& [tag, i] : r.insulation_by_tag) {
        insulation_by_tag.push_back(
            Member{tag, Value(Value::Object{{"kind", Value(i.kind)}, {"per_m2", number_value(i.per_m2)}})});
    }
    return Value(Value::Object{
        {"currency", Value(r.currency)},
        {"material_per_kg", Value(Value::Object{{"default", number_value(r.material_default)},
                                                {"by_gauge", Value(std::move(by_gauge))}})},
        {"labour", Value(Value::Object{{"shop_rate", number_value(r.shop_rate)},
                                       {"field_rate", number_value(r.field_rate)},
                                       {"by_type", Value(std::move(labour_by_type))}})},
        {"accessories", Value(Value::Object{{"by_type", Value(std::move(accessories_by_type))}})},
        {"insulation", Value(Value::Object{{"by_tag", Value(std::move(insulation_by_tag))}})},
        {"markup", Value(Value::Object{{"overhead_pct", number_value(r.overhead_pct)},
                                       {"profit_pct", number_value(r.profit_pct)},
                                       {"tax_pct", number_value(r.tax_pct)}})},
    });
}

// The rates are read before the value is moved, as reading needs it whole. Keeping the value
// preserves members that the reader passes over, which rates built from fields alone would lose.
Result<JobRates> JobRates::read(Value value) {
    auto rates = rates_from_value(value);
    if (!rates) {
        return Error{rates.error()};
    }
    JobRates out;
    out.value_ = std::move(value);
    out.rates_ = std::move(*rates);
    return out;
}

JobRates JobRates::of(Rates rates) {
    JobRates out;
    // The value is built first, because the next line empties the rates it is built from.
    out.value_ = rates_value(rates);
    out.rates_ = std::move(rates);
    return out;
}

// Broken JSON and a wrong rate come back through the same error result; the name given to the
// parser is for its messages.
Result<JobRates> read_rates_text(std::string_view text) {
    auto parsed = parse_json(text, "the rates file");
    if (!parsed) {
        return Error{parsed.error()};
    }
    return JobRates::read(std::move(*parsed));
}

// Writes the value kept in the job's rates and does not rebuild it from the typed fields, so text
// that was read keeps its extra members when written again.
std::string rates_text(const JobRates& rates) {
    return write_json(rates.value());
}

}  // namespace sarvik
