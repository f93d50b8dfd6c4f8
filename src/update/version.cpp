#include "update/version.h"

#include <algorithm>
#include <charconv>

namespace sarvik::update {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), is_digit);
}

// Splits on '.', refusing empty pieces.
std::optional<std::vector<std::string_view>> split_dots(std::string_view text) {
    std::vector<std::string_view> parts;
    while (true) {
        const std::size_t dot = text.find('.');
        const std::string_view part = text.substr(0, dot);
        if (part.empty()) {
            return std::nullopt;
        }
        parts.push_back(part);
        if (dot == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(dot + 1);
    }
}

std::optional<std::vector<std::string_view>> split_identifiers(std::string_view text) {
    auto parts = split_dots(text);
    if (!parts) {
        return std::nullopt;
    }
    for (std::string_view part : *parts) {
        if (!std::all_of(part.begin(), part.end(), is_identifier_char)) {
            return std::nullopt;
        }
    }
    return parts;
}

// Numeric identifiers of any length, compared without converting them.
int compare_numeric_text(std::string_view a, std::string_view b) {
    a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
    b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    const int c = a.compare(b);
    return (c > 0) - (c < 0);
}

int compare_identifiers(std::string_view a, std::string_view b) {
    const bool a_num = all_digits(a);
    const bool b_num = all_digits(b);
    if (a_num && b_num) {
        return compare_numeric_text(a, b);
    }
    if (a_num != b_num) {
        return a_num ? -1 : 1;
    }
    const int c = a.compare(b);
    return (c > 0) - (c < 0);
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
    std::string_view build;
    if (const std::size_t plus = text.find('+'); plus != std::string_view::npos) {
        build = text.substr(plus + 1);
        text = text.substr(0, plus);
        if (!split_identifiers(build)) {
            return std::nullopt;
        }
    }
    std::string_view pre;
    bool has_pre = false;
    if (const std::size_t dash = text.find('-'); dash != std::string_view::npos) {
        pre = text.substr(dash + 1);
        text = text.substr(0, dash);
        has_pre = true;
    }

    Version version;
    const auto numbers = split_dots(text);
    if (!numbers) {
        return std::nullopt;
    }
    for (std::string_view number : *numbers) {
        if (!all_digits(number)) {
            return std::nullopt;
        }
        std::uint64_t value = 0;
        const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
        if (ec != std::errc() || end != number.data() + number.size()) {
            return std::nullopt;
        }
        version.release.push_back(value);
    }
    if (has_pre) {
        const auto ids = split_identifiers(pre);
        if (!ids) {
            return std::nullopt;
        }
        version.pre_release.assign(ids->begin(), ids->end());
    }
    return version;
}

int compare_versions(const Version& a, const Version& b) {
    const std::size_t n = std::max(a.release.size(), b.release.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t x = i < a.release.size() ? a.release[i] : 0;
        const std::uint64_t y = i < b.release.size() ? b.release[i] : 0;
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    if (a.pre_release.empty() || b.pre_release.empty()) {
        return static_cast<int>(a.pre_release.empty()) - static_cast<int>(b.pre_release.empty());
    }
    const std::size_t m = std::min(a.pre_release.size(), b.pre_release.size());
    for (std::size_t i = 0; i < m; ++i) {
        if (const int c = compare_identifiers(a.pre_release[i], b.pre_release[i]); c != 0) {
            return c;
        }
    }
    if (a.pre_release.size() != b.pre_release.size()) {
        return a.pre_release.size() < b.pre_release.size() ? -1 : 1;
    }
    return 0;
}

bool is_newer(std::string_view announced, std::string_view current) {
    const auto a = parse_version(announced);
    const auto c = parse_version(current);
    return a && c && compare_versions(*a, *c) > 0;
}

}  // namespace sarvik::update
