// Short texts a job repeats on every item (duct types, field names, unit tags, the unit of entry) held
// once for the whole process and referred to by a 4-byte number, so a record carries no text of its own
// for them and two of them compare as numbers. A text is never given back: the names a process meets
// are the catalogue's and those of the files it opens, a small set.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace sarvik {

class Name {
public:
    // The empty text.
    Name() = default;
    // The one Name of this text; the same text always gives the same number. Safe on any thread.
    Name(std::string_view text) : id_(intern(text)) {}               // NOLINT(google-explicit-constructor)
    Name(const char* text) : Name(std::string_view(text)) {}         // NOLINT(google-explicit-constructor)
    Name(const std::string& text) : Name(std::string_view(text)) {}  // NOLINT(google-explicit-constructor)

    const std::string& str() const { return text_of(id_); }
    std::string_view view() const { return str(); }
    operator std::string_view() const { return view(); }   // NOLINT(google-explicit-constructor)
    operator const std::string&() const { return str(); }  // NOLINT(google-explicit-constructor)
    bool empty() const { return id_ == 0; }
    std::size_t size() const { return str().size(); }
    const char* data() const { return str().data(); }
    std::uint32_t id() const { return id_; }
    // The Name of a number id() gave.
    static Name from_id(std::uint32_t id) {
        Name n;
        n.id_ = id;
        return n;
    }

    friend bool operator==(Name a, Name b) { return a.id_ == b.id_; }
    friend bool operator==(Name a, std::string_view b) { return a.view() == b; }
    friend bool operator==(Name a, const char* b) { return a.view() == b; }
    friend bool operator==(Name a, const std::string& b) { return a.view() == b; }
    friend std::string operator+(const std::string& a, Name b) { return a + b.str(); }
    friend std::string operator+(std::string&& a, Name b) { return std::move(a) + b.str(); }
    friend std::string operator+(const char* a, Name b) { return a + b.str(); }
    friend std::string operator+(Name a, const std::string& b) { return a.str() + b; }
    friend std::string operator+(Name a, const char* b) { return a.str() + b; }

private:
    friend class OptionalName;
    static constexpr std::uint32_t kAbsent = 0xFFFFFFFFu;  // no text: an OptionalName without a value
    static Name absent() {
        Name n;
        n.id_ = kAbsent;
        return n;
    }
    static std::uint32_t intern(std::string_view text);
    static const std::string& text_of(std::uint32_t id);
    std::uint32_t id_ = 0;
};

std::ostream& operator<<(std::ostream& os, Name n);

// A Name that may be absent, in the same 4 bytes: the members of std::optional that records use.
class OptionalName {
public:
    OptionalName() = default;
    OptionalName(std::nullopt_t) {}                         // NOLINT(google-explicit-constructor)
    OptionalName(Name n) : name_(n) {}                      // NOLINT(google-explicit-constructor)
    OptionalName(std::string_view text) : name_(text) {}    // NOLINT(google-explicit-constructor)
    OptionalName(const char* text) : name_(text) {}         // NOLINT(google-explicit-constructor)
    OptionalName(const std::string& text) : name_(text) {}  // NOLINT(google-explicit-constructor)
    OptionalName(const std::optional<std::string>& text)    // NOLINT(google-explicit-constructor)
        : name_(text ? Name(*text) : Name::absent()) {}

    bool has_value() const { return name_.id_ != Name::kAbsent; }
    explicit operator bool() const { return has_value(); }
    const Name& operator*() const { return name_; }
    const Name* operator->() const { return &name_; }
    std::string_view value_or(std::string_view fallback) const {
        return has_value() ? name_.view() : fallback;
    }
    void reset() { name_.id_ = Name::kAbsent; }
    template <typename T>
    Name& emplace(T&& text) {
        name_ = Name(std::forward<T>(text));
        return name_;
    }

    friend bool operator==(const OptionalName& a, const OptionalName& b) { return a.name_ == b.name_; }

private:
    Name name_ = Name::absent();
};

}  // namespace sarvik

template <>
struct std::hash<sarvik::Name> {
    std::size_t operator()(sarvik::Name n) const noexcept { return std::hash<std::uint32_t>{}(n.id()); }
};
