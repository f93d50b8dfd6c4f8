/*
 * Implements the parts of the value tree that need more than a variant access: reading and
 * printing integers of any length, member lookup and update, comparison, and naming kinds. Objects
 * are vectors searched in order, which keeps members in their original sequence.
 */
#include "common/value.h"

#include <charconv>
#include <system_error>

#include "common/decimal.h"

namespace sarvik {

Value Value::integer(std::string_view digits) {
    std::int64_t n = 0;
    auto res = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // Both checks matter: the text must fit int64 and be consumed whole. 9223372036854775808 is
    // one too large, so its digits are kept.
    if (res.ec == std::errc() && res.ptr == digits.data() + digits.size()) {
        return Value(n);
    }
    return Value(BigInteger{std::string(digits)});
}

double Value::as_number() const {
    switch (kind()) {
        case Kind::Int:
            return static_cast<double>(as_int());
        case Kind::BigInt:
            return decimal_to_double(big_int_digits());
        default:
            // A value that is not a number makes std::get throw std::bad_variant_access.
            return std::get<double>(data_);
    }
}

std::string Value::integer_text() const {
    if (is_big_int()) {
        return big_int_digits();
    }
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, as_int());
    return std::string(buf, res.ptr);
}

const Value* Value::find(std::string_view key) const {
    if (!is_object()) {
        return nullptr;
    }
    // With duplicate keys the first member wins.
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
    // On a value that is not an object, find gave null and as_object throws here. Appending may
    // move the members, so pointers from earlier find calls do not survive it.
    as_object().push_back(Member{std::string(key), std::move(value)});
}

bool operator==(const Value& a, const Value& b) {
    // The kinds must match too, so integer 1 differs from 1.0, and objects with the same members
    // in another order are unequal.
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
        case Value::Kind::BigInt:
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
