#include "files/project_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/decimal.h"
#include "common/json.h"
#include "common/shortest.h"
#include "common/utf8.h"
#include "files/atomic_write.h"
#include "files/bounded_read.h"
#include "model/duct.h"

namespace sarvik {
namespace {

constexpr std::array<std::string_view, 4> kRecordKeys = {"type", "vals", "input_unit", "tag"};

bool is_record_key(std::string_view key) {
    for (std::string_view k : kRecordKeys) {
        if (k == key) {
            return true;
        }
    }
    return false;
}

std::string in_quotes(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    out += '"';
    out += s;
    out += '"';
    return out;
}

// The number as the file wrote it, for error texts.
std::string written_number(const Value& v) {
    if (v.is_integer()) {
        return v.integer_text();
    }
    return write_json(v);
}

// Why the item's values cannot stand together (a tee's branch that does not fit), or nothing.
std::optional<std::string> values_clash(const RowRecord& r) {
    const DuctType* type = find_duct_type(r.type);
    if (type == nullptr || type->clash == nullptr) {
        return std::nullopt;
    }
    return clash_text(*type, catalogue_values_of(*type, r.vals).data());
}

// Why the dimension form would refuse this value, or nothing when it could have been entered: the
// catalogue's rule for the field.
std::optional<std::string> refused_dimension(std::string_view field, double v) {
    if (accepted_value(field, v)) {
        return std::nullopt;
    }
    return refused_value_text(field, v);
}

// An integer read from a file is exact in the double holding it when it converts back unchanged; any
// other integer keeps its digits beside the double.
bool exact_in_double(std::int64_t n) {
    auto d = static_cast<double>(n);
    return d < 9223372036854775808.0 && static_cast<std::int64_t>(d) == n;
}

Value dimension_value(const Dimension& d) {
    if (std::string_view digits = d.exact_digits(); !digits.empty()) {
        return Value::integer(digits);
    }
    if (d.integral && std::isfinite(d.value) && d.value == std::trunc(d.value) &&
        d.value >= -9223372036854775808.0 && d.value < 9223372036854775808.0) {
        return Value(static_cast<std::int64_t>(d.value));
    }
    return Value(d.value);
}

// Appends one of the four record members, when the record has it.
void append_known(const RowRecord& r, std::string_view key, Value::Object& out) {
    if (key == "type") {
        out.push_back(Member{"type", Value(r.type.str())});
    } else if (key == "vals") {
        Value::Object vals;
        vals.reserve(r.vals.size());
        for (const Dimension& d : r.vals) {
            vals.push_back(Member{d.field.str(), dimension_value(d)});
        }
        out.push_back(Member{"vals", Value(std::move(vals))});
    } else if (key == "input_unit" && r.input_unit) {
        out.push_back(Member{"input_unit", Value(r.input_unit->str())});
    } else if (key == "tag" && r.tag) {
        out.push_back(Member{"tag", Value(r.tag->str())});
    }
}

// True when the members read are exactly those a record made in the window has, in its order; such a
// record then needs no remembered order and compares equal to one made in the window.
bool in_window_order(const std::vector<std::string>& order, const RowRecord& r) {
    std::vector<std::string_view> expected = {"type", "vals"};
    if (r.input_unit) {
        expected.push_back("input_unit");
    }
    if (r.tag) {
        expected.push_back("tag");
    }
    return r.extra().empty() && std::equal(order.begin(), order.end(), expected.begin(), expected.end());
}

Result<std::string> read_setting(const Value* settings, std::string_view key, std::string_view fallback) {
    const Value* v = settings != nullptr ? settings->find(key) : nullptr;
    if (v == nullptr) {
        return std::string(fallback);
    }
    // Files made by hand or by other programs may hold the factor as a number; the entry shows it as
    // Python's str() writes it ("15", "12.5").
    if (key == "wastage" && v->is_number()) {
        return v->is_integer() ? v->integer_text() : format_shortest(v->as_number());
    }
    if (!v->is_string()) {
        return make_error("the setting " + in_quotes(key) + " is " + kind_name(*v) + ", not text");
    }
    return v->as_string();
}

// The Names of the texts a load meets, looked up once each: items come in runs of one type and tag, so
// the last one is tried first.
class NameCache {
public:
    Name get(std::string_view text) {
        if (has_last_ && last_text_ == text) {
            return last_;
        }
        auto it = names_.find(text);
        if (it == names_.end()) {
            Name n(text);
            it = names_.emplace(n.view(), n).first;
        }
        last_ = it->second;
        last_text_ = it->first;
        has_last_ = true;
        return last_;
    }

private:
    std::unordered_map<std::string_view, Name> names_;  // the views are the Names' own texts
    Name last_;
    std::string_view last_text_;
    bool has_last_ = false;
};

// The catalogue's field Names of a type, in catalogue order; null for a type not in the catalogue.
const std::vector<Name>* catalogue_fields(Name type) {
    static const std::vector<std::pair<Name, std::vector<Name>>> table = [] {
        std::vector<std::pair<Name, std::vector<Name>>> out;
        for (const DuctType& t : DUCT_TYPES) {
            out.emplace_back(Name(t.name), std::vector<Name>(t.fields.begin(), t.fields.end()));
        }
        return out;
    }();
    for (const auto& [name, fields] : table) {
        if (name == type) {
            return &fields;
        }
    }
    return nullptr;
}

// The catalogue as the plain record reading below matches it: each type's Name and its fields' Names,
// texts and the most the form accepts of each.
struct PlainType {
    const DuctType* type = nullptr;
    Name name;
    std::vector<Name> fields;
    std::vector<double> most;
};

const std::vector<PlainType>& plain_types() {
    static const std::vector<PlainType> table = [] {
        std::vector<PlainType> out;
        for (const DuctType& t : DUCT_TYPES) {
            PlainType p{&t, Name(t.name), {}, {}};
            for (std::string_view f : t.fields) {
                p.fields.emplace_back(f);
                p.most.push_back(field_most(f));
            }
            out.push_back(std::move(p));
        }
        return out;
    }();
    return table;
}

bool is_space(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// A record of the usual kind read straight from its text, as the program writes it: "type" a type of
// the catalogue, "vals" that type's fields in its order (all of them or the first ones), then
// "input_unit" and "tag" when it has them, strings without escapes and numbers without exponents. Any
// other text is left to the reading by events, which gives the same record or the same refusal.
class PlainRecord {
public:
    // The length of the record's text at `text`, with `record` and its catalogue type (null when it
    // lacks fields) made; 0 when the text is not of that kind.
    std::size_t read(std::string_view text, NameCache& types, NameCache& tags, RowRecord& record,
                     const DuctType*& catalogue_type) {
        p_ = text.data();
        end_ = p_ + text.size();
        if (!take('{') || !word("\"type\"") || !take(':')) {
            return 0;
        }
        std::string_view type_text;
        if (!string(type_text)) {
            return 0;
        }
        const Name type = types.get(type_text);
        const PlainType* plain = find(type);
        if (plain == nullptr || !take(',') || !word("\"vals\"") || !take(':') || !take('{')) {
            return 0;
        }
        Vals vals;
        vals.reserve(plain->fields.size());
        space();
        if (p_ < end_ && *p_ == '}') {
            ++p_;
        } else {
            for (std::size_t i = 0;; ++i) {
                if (i == plain->fields.size() || !field(plain->fields[i]) || !take(':')) {
                    return 0;
                }
                space();
                double v = 0;
                bool integral = false;
                if (!number(v, integral) || !(v >= 0 && v <= plain->most[i])) {
                    return 0;
                }
                vals.emplace_back(plain->fields[i], v, integral);
                space();
                if (p_ == end_) {
                    return 0;
                }
                if (*p_++ == '}') {
                    break;
                }
                if (p_[-1] != ',') {
                    return 0;
                }
            }
        }
        OptionalName unit;
        OptionalName tag;
        space();
        if (p_ < end_ && *p_ == ',') {
            ++p_;
            space();
            if (word("\"input_unit\"")) {
                std::string_view u;
                if (!take(':') || !string(u) || (u != "mm" && u != "Inch")) {
                    return 0;
                }
                unit = Name(u == "mm" ? mm_ : inch_);
                space();
                if (p_ < end_ && *p_ == ',') {
                    ++p_;
                    space();
                    if (!word("\"tag\"")) {
                        return 0;
                    }
                    if (!tag_value(tags, tag)) {
                        return 0;
                    }
                }
            } else if (!word("\"tag\"") || !tag_value(tags, tag)) {
                return 0;
            }
        }
        if (!take('}')) {
            return 0;
        }
        const DuctType& t = *plain->type;
        if (t.clash != nullptr && t.clash(catalogue_values_of(t, vals).data())) {
            return 0;
        }
        catalogue_type = vals.size() == plain->fields.size() ? &t : nullptr;
        record.type = type;
        record.input_unit = unit;
        record.tag = tag;
        record.vals = std::move(vals);
        return static_cast<std::size_t>(p_ - text.data());
    }

private:
    const PlainType* find(Name type) {
        if (last_ != nullptr && last_->name == type) {
            return last_;
        }
        for (const PlainType& t : plain_types()) {
            if (t.name == type) {
                last_ = &t;
                return last_;
            }
        }
        return nullptr;
    }

    void space() {
        while (p_ < end_ && is_space(*p_)) {
            ++p_;
        }
    }
    // The character after any white space.
    bool take(char c) {
        space();
        if (p_ < end_ && *p_ == c) {
            ++p_;
            return true;
        }
        return false;
    }
    // The exact text at the place (white space before it skipped).
    bool word(std::string_view w) {
        space();
        if (static_cast<std::size_t>(end_ - p_) >= w.size() && std::memcmp(p_, w.data(), w.size()) == 0) {
            p_ += w.size();
            return true;
        }
        return false;
    }
    // A member name in quotes that is the field's own text.
    bool field(Name name) {
        space();
        const std::string& f = name.str();
        if (static_cast<std::size_t>(end_ - p_) < f.size() + 2 || p_[0] != '"' ||
            std::memcmp(p_ + 1, f.data(), f.size()) != 0 || p_[f.size() + 1] != '"') {
            return false;
        }
        p_ += f.size() + 2;
        return true;
    }
    // A string without control characters (white space before it skipped), its escapes decoded as the
    // reader decodes them; one with an escaped surrogate is left to the reader.
    bool string(std::string_view& out) {
        space();
        if (p_ == end_ || *p_ != '"') {
            return false;
        }
        const char* start = ++p_;
        while (p_ < end_) {
            auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                out = std::string_view(start, static_cast<std::size_t>(p_ - start));
                ++p_;
                return true;
            }
            if (c == '\\') {
                return escaped_string(start, out);
            }
            if (c < 0x20) {
                return false;
            }
            ++p_;
        }
        return false;
    }
    // The rest of a string from its first escape at p_; `start` is where its text begins.
    bool escaped_string(const char* start, std::string_view& out) {
        scratch_.assign(start, static_cast<std::size_t>(p_ - start));
        while (p_ < end_) {
            auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                out = scratch_;
                ++p_;
                return true;
            }
            if (c < 0x20) {
                return false;
            }
            if (c != '\\') {
                scratch_ += static_cast<char>(c);
                ++p_;
                continue;
            }
            if (end_ - p_ < 2) {
                return false;
            }
            char simple = 0;
            switch (p_[1]) {
                case '"':
                case '\\':
                case '/':
                    simple = p_[1];
                    break;
                case 'b':
                    simple = '\b';
                    break;
                case 'f':
                    simple = '\f';
                    break;
                case 'n':
                    simple = '\n';
                    break;
                case 'r':
                    simple = '\r';
                    break;
                case 't':
                    simple = '\t';
                    break;
                case 'u':
                    break;
                default:
                    return false;
            }
            if (simple != 0) {
                scratch_ += simple;
                p_ += 2;
                continue;
            }
            if (end_ - p_ < 6) {
                return false;
            }
            unsigned cp = 0;
            for (int i = 2; i < 6; ++i) {
                const char h = p_[i];
                const int digit = h >= '0' && h <= '9'   ? h - '0'
                                  : h >= 'a' && h <= 'f' ? h - 'a' + 10
                                  : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                         : -1;
                if (digit < 0) {
                    return false;
                }
                cp = cp * 16 + static_cast<unsigned>(digit);
            }
            if (cp >= 0xD800 && cp <= 0xDFFF) {
                return false;
            }
            append_utf8(scratch_, static_cast<char32_t>(cp));
            p_ += 6;
        }
        return false;
    }
    bool tag_value(NameCache& tags, OptionalName& tag) {
        std::string_view t;
        if (!take(':') || !string(t)) {
            return false;
        }
        tag = tags.get(t);
        return true;
    }
    // A number without an exponent, converted as the reader and the reading by events convert it: an
    // integer exact in a double, or a decimal as decimal_to_double gives it.
    bool number(double& value, bool& integral) {
        static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        const char* start = p_;
        const bool negative = p_ < end_ && *p_ == '-';
        p_ += negative ? 1 : 0;
        if (p_ == end_ || !is_digit(*p_)) {
            return false;
        }
        std::uint64_t m = 0;
        int digits = 0;
        if (*p_ == '0') {
            ++p_;
            digits = 1;
        } else {
            for (; p_ < end_ && is_digit(*p_); ++p_, ++digits) {
                m = m * 10 + static_cast<unsigned>(*p_ - '0');
            }
        }
        int fraction = 0;
        integral = true;
        if (p_ < end_ && *p_ == '.') {
            integral = false;
            ++p_;
            for (; p_ < end_ && is_digit(*p_); ++p_, ++fraction) {
                m = m * 10 + static_cast<unsigned>(*p_ - '0');
            }
            if (fraction == 0) {
                return false;
            }
        }
        if (p_ == end_ || *p_ == 'e' || *p_ == 'E' || is_digit(*p_)) {
            return false;
        }
        const std::string_view text(start, static_cast<std::size_t>(p_ - start));
        if (integral) {
            if (digits > 18) {
                std::int64_t n = 0;
                auto res = std::from_chars(text.data(), text.data() + text.size(), n);
                if (res.ec != std::errc() || res.ptr != text.data() + text.size() || !exact_in_double(n)) {
                    return false;
                }
                value = static_cast<double>(n);
                return true;
            }
            const auto n = static_cast<std::int64_t>(m);
            if (!exact_in_double(negative ? -n : n)) {
                return false;
            }
            value = static_cast<double>(negative ? -n : n);
            return true;
        }
        if (digits + fraction > 19 || m > (std::uint64_t{1} << 53) || fraction > 22) {
            value = decimal_to_double(text);
            return true;
        }
        const double r = static_cast<double>(m) / kPowers[fraction];
        value = negative ? -r : r;
        return true;
    }

    const char* p_ = nullptr;
    const char* end_ = nullptr;
    std::string scratch_;
    const PlainType* last_ = nullptr;
    const Name mm_{"mm"};
    const Name inch_{"Inch"};
};

// Builds a value from the reader's events, for the parts of a project that stay values (the schedule,
// the settings, a record's extra members). A repeated key makes it give up: the general reading decides
// which value such a key keeps.
class ValueCapture {
public:
    bool active() const { return !stack_.empty(); }
    void open(Value container) { stack_.push_back(Frame{std::move(container), {}}); }
    void key(std::string_view k) { stack_.back().key.assign(k); }
    // Adds a finished value to the open container; false on a repeated key.
    bool add(Value v) {
        Frame& top = stack_.back();
        if (top.value.is_array()) {
            top.value.as_array().push_back(std::move(v));
            return true;
        }
        Value::Object& members = top.value.as_object();
        for (const Member& m : members) {
            if (m.key == top.key) {
                return false;
            }
        }
        members.push_back(Member{std::move(top.key), std::move(v)});
        return true;
    }
    // Closes the innermost container: true and `done` set when that was the outermost one.
    bool close(Value& done, bool& ok) {
        Value v = std::move(stack_.back().value);
        stack_.pop_back();
        if (stack_.empty()) {
            done = std::move(v);
            ok = true;
            return true;
        }
        ok = add(std::move(v));
        return false;
    }

private:
    struct Frame {
        Value value;
        std::string key;
    };
    std::vector<Frame> stack_;
};

// Reads a project straight from the reader's events into records, with no value tree for the rows: the
// usual file, as the program writes it, in one pass. Anything out of the ordinary (a repeated key or row
// id, a member of an unexpected kind, a record the checks refuse, an integer beyond 64 bits) stops it,
// and the load reads the file again the general way, which decides and names every such case.
class ProjectEvents final : public JsonEvents {
public:
    explicit ProjectEvents(std::size_t text_size) {
        // About 170 bytes a record in a saved file; fewer records only leave the reserve unused.
        store_.reserve(text_size / 128);
    }

    RowStore& store() { return store_; }
    Value* schedule() { return has_[kSchedule] ? &schedule_ : nullptr; }
    const Value* settings() const { return has_[kSettings] ? &settings_ : nullptr; }
    Value* estimate() { return has_[kEstimate] ? &estimate_ : nullptr; }

    // A record's text in the usual layout is read at once, with no events.
    std::size_t member_value(std::string_view ahead) override {
        if (place_ != Place::Rows || capture_.active()) {
            return 0;
        }
        RowRecord record;
        const DuctType* type = nullptr;
        const std::size_t taken = plain_.read(ahead, type_names_, tag_names_, record, type);
        // A repeated id is left to the events too, which refuse it.
        return taken != 0 && store_.add(id_, std::move(record), type) ? taken : 0;
    }

    bool null_value() override { return scalar(Value()); }
    bool boolean(bool b) override { return scalar(Value(b)); }
    bool integer(std::string_view digits) override {
        if (place_ == Place::Vals) {
            std::int64_t n = 0;
            auto res = std::from_chars(digits.data(), digits.data() + digits.size(), n);
            if (res.ec != std::errc() || res.ptr != digits.data() + digits.size() || !exact_in_double(n)) {
                return false;  // kept by its digits: the general reading
            }
            return add_dimension(static_cast<double>(n), true);
        }
        return scalar(Value::integer(digits));
    }
    bool floating(double d) override {
        if (place_ == Place::Vals) {
            return add_dimension(d, false);
        }
        return scalar(Value(d));
    }
    bool string(std::string_view text) override {
        if (capture_.active() || place_ != Place::RecordMember) {
            return scalar(Value(std::string(text)));
        }
        switch (member_) {
            case Slot::Type:
                record_.type = type_names_.get(text);
                place_ = Place::Record;
                return true;
            case Slot::InputUnit:
                if (text != "mm" && text != "Inch") {
                    return false;
                }
                record_.input_unit = Name(text == "mm" ? mm_ : inch_);
                place_ = Place::Record;
                return true;
            case Slot::Tag:
                record_.tag = tag_names_.get(text);
                place_ = Place::Record;
                return true;
            default:
                return scalar(Value(std::string(text)));
        }
    }
    bool key(std::string_view k) override {
        if (capture_.active()) {
            capture_.key(k);
            return true;
        }
        switch (place_) {
            case Place::Top:
                top_key_ = k == "rows"       ? kRows
                           : k == "schedule" ? kSchedule
                           : k == "settings" ? kSettings
                           : k == "estimate" ? kEstimate
                                             : kOther;
                if (top_key_ != kOther && has_[top_key_]) {
                    return false;
                }
                return true;
            case Place::Rows:
                id_.assign(k);  // a repeated id is found when its record is added
                store_.prefetch(id_);
                return true;
            case Place::Record:
                return record_key(k);
            case Place::Vals:
                // The usual record holds its type's fields in the catalogue's order, each once.
                if (type_ != nullptr && record_.vals.size() < type_->size() &&
                    (*type_)[record_.vals.size()].view() == k) {
                    field_ = (*type_)[record_.vals.size()];
                    if (std::none_of(record_.vals.begin(), record_.vals.end(),
                                     [&](const Dimension& d) { return d.field == field_; })) {
                        return true;
                    }
                    return false;
                }
                for (const Dimension& d : record_.vals) {
                    if (d.field == k) {
                        return false;
                    }
                }
                field_ = field_names_.get(k);
                return true;
            default:
                return false;
        }
    }
    bool begin_object() override { return begin(true); }
    bool begin_array() override { return begin(false); }
    bool end_array() override { return end_capture(); }
    bool end_object() override {
        if (capture_.active()) {
            return end_capture();
        }
        switch (place_) {
            case Place::Vals:
                place_ = Place::Record;
                return true;
            case Place::Record:
                place_ = Place::Rows;
                return finish_record();
            case Place::Rows:
                place_ = Place::Top;
                has_[kRows] = true;
                return true;
            case Place::Top:
                place_ = Place::Done;
                return true;
            default:
                return false;
        }
    }

private:
    enum class Place { Start, Top, Rows, Record, RecordMember, Vals, Done };
    enum class Slot { Type, Vals, InputUnit, Tag, Extra };
    enum TopKey { kRows, kSchedule, kSettings, kEstimate, kOther };

    // An object or a list opens; the value of a captured one is made only when it is captured.
    bool begin(bool object) {
        if (capture_.active()) {
            capture_.open(object ? Value(Value::Object{}) : Value(Value::Array{}));
            return true;
        }
        switch (place_) {
            case Place::Start:
                if (!object) {
                    return false;
                }
                place_ = Place::Top;
                return true;
            case Place::Top:
                if (top_key_ == kRows) {
                    if (!object) {
                        return false;
                    }
                    place_ = Place::Rows;
                    return true;
                }
                capture_.open(object ? Value(Value::Object{}) : Value(Value::Array{}));
                return true;
            case Place::Rows:
                if (!object) {
                    return false;
                }
                record_ = RowRecord{};
                type_ = nullptr;
                order_.clear();
                seen_ = 0;
                place_ = Place::Record;
                return true;
            case Place::RecordMember:
                if (member_ == Slot::Vals) {
                    if (!object) {
                        return false;
                    }
                    // The usual record holds its type's fields: room for them at once.
                    type_ = catalogue_fields(record_.type);
                    if (type_ != nullptr) {
                        record_.vals.reserve(type_->size());
                    }
                    place_ = Place::Vals;
                    return true;
                }
                if (member_ != Slot::Extra) {
                    return false;
                }
                capture_.open(object ? Value(Value::Object{}) : Value(Value::Array{}));
                return true;
            default:
                return false;
        }
    }

    bool end_capture() {
        if (!capture_.active()) {
            return false;
        }
        Value done;
        bool ok = true;
        if (!capture_.close(done, ok)) {
            return ok;  // an inner container closed
        }
        return deliver(std::move(done));
    }

    // A finished value outside the records' own members: a scalar, or a captured container.
    bool scalar(Value v) {
        if (capture_.active()) {
            return capture_.add(std::move(v));
        }
        return deliver(std::move(v));
    }

    bool deliver(Value v) {
        if (place_ == Place::Top) {
            if (top_key_ == kSchedule) {
                schedule_ = std::move(v);
                has_[kSchedule] = true;
            } else if (top_key_ == kSettings) {
                settings_ = std::move(v);
                has_[kSettings] = true;
            } else if (top_key_ == kEstimate) {
                estimate_ = std::move(v);
                has_[kEstimate] = true;
            }
            // Other members of the top level are read and left; "rows" that is no object is refused.
            return top_key_ != kRows;
        }
        if (place_ == Place::RecordMember && member_ == Slot::Extra) {
            record_.mutable_extra().push_back(Member{std::move(extra_key_), std::move(v)});
            place_ = Place::Record;
            return true;
        }
        return false;
    }

    bool record_key(std::string_view k) {
        Slot m = k == "type"         ? Slot::Type
                 : k == "vals"       ? Slot::Vals
                 : k == "input_unit" ? Slot::InputUnit
                 : k == "tag"        ? Slot::Tag
                                     : Slot::Extra;
        if (m != Slot::Extra) {
            unsigned bit = 1u << static_cast<unsigned>(m);
            if ((seen_ & bit) != 0) {
                return false;
            }
            seen_ |= bit;
        } else {
            for (const Member& e : record_.extra()) {
                if (e.key == k) {
                    return false;
                }
            }
            extra_key_.assign(k);
        }
        order_.push_back(m);
        member_ = m;
        place_ = Place::RecordMember;
        return true;
    }

    bool add_dimension(double value, bool integral) {
        if (refused_dimension(field_, value)) {
            return false;
        }
        record_.vals.push_back(Dimension{field_, value, integral});
        return true;
    }

    bool finish_record() {
        constexpr unsigned kTypeBit = 1u << static_cast<unsigned>(Slot::Type);
        constexpr unsigned kValsBit = 1u << static_cast<unsigned>(Slot::Vals);
        if ((seen_ & kTypeBit) == 0 || (seen_ & kValsBit) == 0 || values_clash(record_)) {
            return false;
        }
        // A record in the window's member order needs no remembered order.
        std::array<Slot, 4> window{Slot::Type, Slot::Vals, Slot::InputUnit, Slot::Tag};
        std::size_t n = 2;
        if (!record_.input_unit) {
            window[2] = Slot::Tag;
        } else {
            ++n;
        }
        n += record_.tag ? 1 : 0;
        bool window_order =
            record_.extra().empty() && std::equal(order_.begin(), order_.end(), window.begin(),
                                                  window.begin() + static_cast<std::ptrdiff_t>(n));
        if (!window_order) {
            static constexpr std::array<std::string_view, 4> kNames = {"type", "vals", "input_unit", "tag"};
            std::size_t extra = 0;
            std::vector<std::string>& order = record_.mutable_member_order();
            for (Slot m : order_) {
                order.emplace_back(m == Slot::Extra ? std::string_view(record_.extra()[extra++].key)
                                                    : kNames[static_cast<std::size_t>(m)]);
            }
        }
        return store_.add(id_, std::move(record_));
    }
    RowStore store_;
    Value schedule_;
    Value settings_;
    Value estimate_;
    std::array<bool, 4> has_{};
    Place place_ = Place::Start;
    TopKey top_key_ = kOther;
    ValueCapture capture_;
    // The record being read.
    std::string id_;
    RowRecord record_;
    std::vector<Slot> order_;
    unsigned seen_ = 0;
    Slot member_ = Slot::Extra;
    Name field_;
    std::string extra_key_;
    // The field Names of the record's type in catalogue order, while its values are read; null for a
    // type the catalogue does not have.
    const std::vector<Name>* type_ = nullptr;
    NameCache type_names_;
    NameCache tag_names_;
    NameCache field_names_;
    PlainRecord plain_;
    const Name mm_{"mm"};
    const Name inch_{"Inch"};
};

// The schedule (or the one in force when the file has none), the four settings with their defaults and
// the rates, checked in this order after the records were read. `schedule` and `estimate` are taken from.
Result<void> take_schedule_and_settings(LoadedJob& job, Value* schedule, const Value* settings,
                                        Value* estimate, const GaugeSchedule& current) {
    if (schedule != nullptr) {
        if (!schedule->is_object()) {
            return make_error("\"schedule\" is " + std::string(kind_name(*schedule)) +
                              ", not a set of pressure classes");
        }
        job.schedule = std::move(*schedule);
    } else {
        job.schedule = current;
    }

    if (settings != nullptr && !settings->is_object()) {
        return make_error("\"settings\" is " + std::string(kind_name(*settings)) + ", not an object");
    }
    struct Setting {
        std::string_view key;
        std::string_view fallback;
        std::string* into;
    };
    for (const Setting& s :
         {Setting{"project_name", "New Project", &job.settings.project_name},
          Setting{"pressure", "Low Pressure", &job.settings.pressure},
          Setting{"unit", "mm", &job.settings.unit}, Setting{"wastage", "10", &job.settings.wastage}}) {
        auto v = read_setting(settings, s.key, s.fallback);
        if (!v) {
            return Error{v.error()};
        }
        *s.into = std::move(*v);
    }
    // The window's selectors hold only these values; a job priced in anything else could not be shown
    // as it was computed.
    if (std::find(PRESSURE_CLASSES.begin(), PRESSURE_CLASSES.end(), job.settings.pressure) ==
        PRESSURE_CLASSES.end()) {
        return make_error("the setting \"pressure\" is " + in_quotes(job.settings.pressure) +
                          ", not \"Low Pressure\", \"Medium Pressure\" or \"High Pressure\"");
    }
    if (job.settings.unit != "mm" && job.settings.unit != "Inch") {
        return make_error("the setting \"unit\" is " + in_quotes(job.settings.unit) +
                          ", not \"mm\" or \"Inch\"");
    }
    if (estimate != nullptr) {
        auto rates = JobRates::read(std::move(*estimate));
        if (!rates) {
            return Error{rates.error()};
        }
        job.rates = std::move(*rates);
    }

    return {};
}

// The general reading: the whole file as a value tree, then the records from it. It decides every case
// the direct reading leaves to it and names every fault.
Result<LoadedJob> read_project_tree(std::string_view text, const GaugeSchedule& current) {
    auto parsed = parse_json(text, "the file");
    if (!parsed) {
        return Error{parsed.error()};
    }
    Value& top = *parsed;
    if (!top.is_object()) {
        return make_error("the file holds " + std::string(kind_name(top)) +
                          ", not a project (an object of \"rows\", \"schedule\" and \"settings\")");
    }

    LoadedJob job;
    // The settings come before the records, as their faults are named first.
    Value* schedule = top.find("schedule");
    if (auto taken =
            take_schedule_and_settings(job, schedule, top.find("settings"), top.find("estimate"), current);
        !taken) {
        return Error{taken.error()};
    }
    if (Value* rows = top.find("rows")) {
        if (!rows->is_object()) {
            return make_error("\"rows\" is " + std::string(kind_name(*rows)) + ", not an object of records");
        }
        for (Member& m : rows->as_object()) {
            auto record = record_from_value(m.key, std::move(m.value));
            if (!record) {
                return Error{record.error()};
            }
            job.store.put(m.key, std::move(*record));
        }
    }

    if (auto priced = check_job_prices(job.store, job.schedule, job.settings); !priced) {
        return Error{priced.error()};
    }
    return job;
}

}  // namespace

Value record_to_value(const RowRecord& record) {
    Value::Object out;
    const Value::Object& extra = record.extra();
    out.reserve(kRecordKeys.size() + extra.size());
    std::array<bool, kRecordKeys.size()> known_done{};
    std::vector<bool> extra_done(extra.size(), false);
    auto emit_known = [&](std::size_t k) {
        if (!known_done[k]) {
            known_done[k] = true;
            append_known(record, kRecordKeys[k], out);
        }
    };
    for (const std::string& key : record.member_order()) {
        bool matched = false;
        for (std::size_t k = 0; k < kRecordKeys.size() && !matched; ++k) {
            if (kRecordKeys[k] == key) {
                emit_known(k);
                matched = true;
            }
        }
        for (std::size_t i = 0; i < extra.size() && !matched; ++i) {
            if (!extra_done[i] && extra[i].key == key) {
                out.push_back(extra[i]);
                extra_done[i] = true;
                matched = true;
            }
        }
    }
    // Members the remembered order does not mention follow in the window's order, extras last.
    for (std::size_t k = 0; k < kRecordKeys.size(); ++k) {
        emit_known(k);
    }
    for (std::size_t i = 0; i < extra.size(); ++i) {
        if (!extra_done[i] && !is_record_key(extra[i].key)) {
            out.push_back(extra[i]);
        }
    }
    return Value(std::move(out));
}

Result<RowRecord> record_from_value(std::string_view id, Value value) {
    const std::string where = "row " + in_quotes(id);
    if (!value.is_object()) {
        return make_error(where + " is " + kind_name(value) + ", not a record");
    }
    RowRecord r;
    bool has_type = false;
    bool has_vals = false;
    std::vector<std::string> order;
    order.reserve(value.as_object().size());
    for (Member& m : value.as_object()) {
        order.push_back(m.key);
        if (m.key == "type") {
            if (!m.value.is_string()) {
                return make_error(where + ": \"type\" is " + kind_name(m.value) + ", not text");
            }
            r.type = m.value.as_string();
            has_type = true;
        } else if (m.key == "vals") {
            if (!m.value.is_object()) {
                return make_error(where + ": \"vals\" is " + kind_name(m.value) +
                                  ", not an object of numbers");
            }
            r.vals.reserve(m.value.as_object().size());
            for (Member& field : m.value.as_object()) {
                if (!field.value.is_number()) {
                    return make_error(where + ": " + in_quotes(field.key) + " in \"vals\" is " +
                                      kind_name(field.value) + ", not a number");
                }
                const double number = field.value.as_number();
                if (auto refused = refused_dimension(field.key, number)) {
                    return make_error(where + ": " + in_quotes(field.key) + " in \"vals\" is " +
                                      written_number(field.value) + *refused);
                }
                Dimension d{field.key, number, field.value.is_integer()};
                if (d.integral && !(field.value.is_int() && exact_in_double(field.value.as_int()))) {
                    d.set_exact_digits(field.value.integer_text());
                }
                r.vals.push_back(std::move(d));
            }
            has_vals = true;
        } else if (m.key == "input_unit" || m.key == "tag") {
            if (!m.value.is_string()) {
                return make_error(where + ": " + in_quotes(m.key) + " is " + kind_name(m.value) +
                                  ", not text");
            }
            if (m.key == "input_unit" && m.value.as_string() != "mm" && m.value.as_string() != "Inch") {
                // Loaded into the form, a unit the selector cannot show would have its values read in
                // the wrong unit at the next commit.
                return make_error(where + ": \"input_unit\" is " + in_quotes(m.value.as_string()) +
                                  ", not \"mm\" or \"Inch\"");
            }
            (m.key == "tag" ? r.tag : r.input_unit) = m.value.as_string();
        } else {
            r.mutable_extra().push_back(std::move(m));
        }
    }
    if (!has_type) {
        return make_error(where + " has no \"type\"");
    }
    if (!has_vals) {
        return make_error(where + " has no \"vals\"");
    }
    if (auto clash = values_clash(r)) {
        return make_error(where + ": " + *clash);
    }
    if (!in_window_order(order, r)) {
        r.mutable_member_order() = std::move(order);
    }
    return r;
}

namespace {

// dimension_value(d) as the writer writes it.
void append_dimension(const Dimension& d, std::string& out) {
    if (std::string_view digits = d.exact_digits(); !digits.empty()) {
        out += digits;
    } else if (d.integral && std::isfinite(d.value) && d.value == std::trunc(d.value) &&
               d.value >= -9223372036854775808.0 && d.value < 9223372036854775808.0) {
        char buf[24];
        out.append(buf, std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(d.value)).ptr);
    } else if (std::isnan(d.value)) {
        out += "NaN";
    } else if (std::isinf(d.value)) {
        out += d.value < 0 ? "-Infinity" : "Infinity";
    } else {
        out += format_shortest(d.value);
    }
}

// A record in the file's layout. The usual record (no extra members, no order of its own) is written
// straight from its fields; any other goes through its value, which places every member.
void append_record(const RowRecord& r, std::string& out) {
    if (!r.extra().empty() || !r.member_order().empty()) {
        append_json(record_to_value(r), out);
        return;
    }
    out += "{\"type\": ";
    append_json_string(r.type, out);
    out += ", \"vals\": {";
    bool first = true;
    for (const Dimension& d : r.vals) {
        if (!first) {
            out += ", ";
        }
        first = false;
        append_json_string(d.field, out);
        out += ": ";
        append_dimension(d, out);
    }
    out += '}';
    if (r.input_unit) {
        out += ", \"input_unit\": ";
        append_json_string(*r.input_unit, out);
    }
    if (r.tag) {
        out += ", \"tag\": ";
        append_json_string(*r.tag, out);
    }
    out += '}';
}

}  // namespace

ProjectPieces::ProjectPieces(const RowStore& store, const GaugeSchedule& schedule,
                             const JobSettings& settings, const JobRates* rates, Progress* progress)
    : store_(store), schedule_(schedule), settings_(settings), rates_(rates), progress_(progress) {}

std::string_view ProjectPieces::next() {
    piece_.clear();
    if (next_ == kDone) {
        return {};
    }
    progress_step(progress_, next_, store_.size());
    if (next_ == 0) {
        piece_ += "{\"rows\": {";
    }
    const auto& entries = store_.entries();
    while (next_ < entries.size() && piece_.size() < kPieceBytes) {
        if (next_ != 0) {
            piece_ += ", ";
        }
        append_json_string(entries[next_].first, piece_);
        piece_ += ": ";
        append_record(entries[next_].second, piece_);
        ++next_;
    }
    if (next_ == entries.size()) {
        piece_ += "}, \"schedule\": ";
        append_json(schedule_, piece_);
        piece_ += ", \"settings\": ";
        append_json(Value(Value::Object{{"project_name", Value(settings_.project_name)},
                                        {"pressure", Value(settings_.pressure)},
                                        {"unit", Value(settings_.unit)},
                                        {"wastage", Value(settings_.wastage)}}),
                    piece_);
        if (rates_ != nullptr) {
            piece_ += ", \"estimate\": ";
            append_json(rates_->value(), piece_);
        }
        piece_ += '}';
        next_ = kDone;
    }
    return piece_;
}

std::string project_text(const RowStore& store, const GaugeSchedule& schedule, const JobSettings& settings,
                         const JobRates* rates) {
    ProjectPieces pieces(store, schedule, settings, rates);
    std::string out;
    for (std::string_view piece = pieces.next(); !piece.empty(); piece = pieces.next()) {
        out += piece;
    }
    return out;
}

namespace {

// A job read straight into records, finished as every load finishes it: the schedule and the settings
// taken, and the pricing checked.
Result<LoadedJob> finish_direct_read(ProjectEvents& events, const GaugeSchedule& current) {
    LoadedJob job;
    job.store = std::move(events.store());
    if (auto taken =
            take_schedule_and_settings(job, events.schedule(), events.settings(), events.estimate(), current);
        !taken) {
        return Error{taken.error()};
    }
    if (auto priced = check_job_prices(job.store, job.schedule, job.settings); !priced) {
        return Error{priced.error()};
    }
    return job;
}

// The file's bytes as the reader asks for them; each piece read is reported as progress.
class FileSource final : public JsonSource {
public:
    FileSource(RegularFileReader& file, Progress* progress) : file_(file), progress_(progress) {}
    Result<std::size_t> read(char* into, std::size_t size) override {
        progress_step(progress_, read_, file_.size_at_open());
        auto got = file_.read(into, size);
        if (got) {
            read_ += *got;
        }
        return got;
    }

private:
    RegularFileReader& file_;
    Progress* progress_;
    std::uint64_t read_ = 0;
};

}  // namespace

Result<LoadedJob> read_project_text(std::string_view text, const GaugeSchedule& current) {
    try {
        ProjectEvents events(text.size());
        if (read_json(text, events, "the file")) {
            return finish_direct_read(events, current);
        }
    } catch (const std::bad_alloc&) {
        // As the reading into a value tree reports it.
        return make_error("the file is too large to read: the memory ran out");
    }
    return read_project_tree(text, current);
}

Result<LoadedJob> read_project_text_general(std::string_view text, const GaugeSchedule& current) {
    try {
        return read_project_tree(text, current);
    } catch (const std::bad_alloc&) {
        return make_error("the file is too large to read: the memory ran out");
    }
}

Result<LoadedJob> load_project_file(const std::filesystem::path& path, const GaugeSchedule& current,
                                    Progress* progress) {
    // The usual file is read in pieces straight into records, so it is never held whole. Anything else,
    // a fault included, is read again whole, the way that decides and names every case.
    try {
        if (auto file = RegularFileReader::open(path, kMaxProjectFileBytes)) {
            FileSource source(*file, progress);
            ProjectEvents events(file->size_at_open());
            if (read_json_pieces(source, events)) {
                return finish_direct_read(events, current);
            }
        }
    } catch (const std::bad_alloc&) {
        return make_error("the file is too large to read: the memory ran out");
    }
    progress_step(progress, 0, 1);
    auto bytes = read_regular_file(path, kMaxProjectFileBytes);
    if (!bytes) {
        return Error{bytes.error()};
    }
    // Every allocation of the load happens before anything is handed over, so running out of memory
    // leaves the job that is open as it was.
    try {
        return read_project_text(*bytes, current);
    } catch (const std::bad_alloc&) {
        return make_error("cannot load " + path.string() + ": the memory ran out");
    }
}

Result<void> save_project_file(const std::filesystem::path& path, const RowStore& store,
                               const GaugeSchedule& schedule, const JobSettings& settings,
                               const JobRates* rates) {
    ProjectPieces pieces(store, schedule, settings, rates);
    return write_file_atomic(path, pieces);
}

std::string default_project_file_name(std::string_view project_name) {
    return "Sarvik Sheet " + std::string(project_name) + ".sarvik";
}

}  // namespace sarvik
