// An ordered, typed value tree: what a project file or a manifest holds, kept exactly as read (member
// order, integer versus floating numbers, an integer's every digit, unknown members), so a document can be
// written back unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace sarvik {

struct Member;

// An integer outside the int64 range, kept as its decimal digits with an optional leading '-'.
struct BigInteger {
    std::string digits;
    friend bool operator==(const BigInteger&, const BigInteger&) = default;
};

class Value {
public:
    using Array = std::vector<Value>;
    using Object = std::vector<Member>;
    enum class Kind { Null, Bool, Int, Double, String, Array, Object, BigInt };

    // The constructors and special members are defined below `Member`: each of them may destroy the
    // variant, which needs `Member` complete.
    Value();
    Value(std::nullptr_t);
    Value(bool b);
    Value(int i);
    Value(std::int64_t i);
    Value(double d);
    Value(const char* s);
    Value(std::string s);
    Value(Array a);
    Value(Object o);
    Value(BigInteger n);
    Value(const Value&);
    Value(Value&&) noexcept;
    Value& operator=(const Value&);
    Value& operator=(Value&&) noexcept;
    ~Value();

    // An integer from its decimal text ("-" and digits without leading zeros): an int64 when it fits,
    // otherwise the digits themselves.
    static Value integer(std::string_view digits);

    Kind kind() const { return static_cast<Kind>(data_.index()); }
    bool is_null() const { return kind() == Kind::Null; }
    bool is_bool() const { return kind() == Kind::Bool; }
    // An integer that fits int64; is_big_int() for any other integer.
    bool is_int() const { return kind() == Kind::Int; }
    bool is_big_int() const { return kind() == Kind::BigInt; }
    bool is_integer() const { return is_int() || is_big_int(); }
    bool is_double() const { return kind() == Kind::Double; }
    bool is_number() const { return is_integer() || is_double(); }
    bool is_string() const { return kind() == Kind::String; }
    bool is_array() const { return kind() == Kind::Array; }
    bool is_object() const { return kind() == Kind::Object; }

    bool as_bool() const { return std::get<bool>(data_); }
    std::int64_t as_int() const { return std::get<std::int64_t>(data_); }
    const std::string& big_int_digits() const { return std::get<BigInteger>(data_).digits; }
    // A number of any kind as a double, correctly rounded (an integer beyond the double range gives
    // ±infinity).
    double as_number() const;
    // An integer's decimal digits, exactly as they read back.
    std::string integer_text() const;
    const std::string& as_string() const { return std::get<std::string>(data_); }
    const Array& as_array() const { return std::get<Array>(data_); }
    Array& as_array() { return std::get<Array>(data_); }
    const Object& as_object() const { return std::get<Object>(data_); }
    Object& as_object() { return std::get<Object>(data_); }

    // Member lookup on an object; nullptr when absent or when this is not an object.
    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);
    // Sets a member, keeping its place when it exists and appending it otherwise.
    void set(std::string_view key, Value value);

    friend bool operator==(const Value& a, const Value& b);

private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, Array, Object, BigInteger> data_;
};

struct Member {
    std::string key;
    Value value;
    friend bool operator==(const Member& a, const Member& b) = default;
};

inline Value::Value() = default;
inline Value::Value(std::nullptr_t) {}
inline Value::Value(bool b) : data_(b) {}
inline Value::Value(int i) : data_(static_cast<std::int64_t>(i)) {}
inline Value::Value(std::int64_t i) : data_(i) {}
inline Value::Value(double d) : data_(d) {}
inline Value::Value(const char* s) : data_(std::string(s)) {}
inline Value::Value(std::string s) : data_(std::move(s)) {}
inline Value::Value(Array a) : data_(std::move(a)) {}
inline Value::Value(Object o) : data_(std::move(o)) {}
inline Value::Value(BigInteger n) : data_(std::move(n)) {}
inline Value::Value(const Value&) = default;
inline Value::Value(Value&&) noexcept = default;
inline Value& Value::operator=(const Value&) = default;
inline Value& Value::operator=(Value&&) noexcept = default;
inline Value::~Value() = default;

// The name of a value's kind, for error texts ("text", "a number", ...).
const char* kind_name(const Value& v);

}  // namespace sarvik
