/*
 * Gives object values ordered access by key: lookup scans the members in order and yields the
 * first match or nullptr, and replacement reuses that lookup, so member order stays as it was
 * built.
 */
#include "model/value.h"

namespace sarvik {

const Value* Value::find(std::string_view key) const {
    if (!is_object()) {
        return nullptr;
    }
    for (const Member& m : as_object()) {
        if (m.key == key) {
            return &m.value;
        }
    }
    return nullptr;
}

Value* Value::find(std::string_view key) {
    return const_cast<Value*>(static_cast<const Value&>(*this).find(key));
}

void Value::set(std::string_view key, Value value) {
    if (Value* existing = find(key)) {
        *existing = std::move(value);
        return;
    }
    // Reached only when no member has the key, so set() adds no duplicate; the new member goes
    // last, while a replaced one keeps its place.
    as_object().push_back(Member{std::string(key), std::move(value)});
}

bool operator==(const Value& a, const Value& b) {
    return a.data_ == b.data_;
}

const char* kind_name(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Null:
            return "null";
        case Value::Kind::Bool:
            return "true or false";
        case Value::Kind::Int:
        case Value::Kind::Double:
            return "a number";
        case Value::Kind::String:
            return "text";
        case Value::Kind::Array:
            return "a list";
        case Value::Kind::Object:
            return "an object";
    }
    return "unknown";
}

}  // namespace sarvik
