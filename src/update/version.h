// Version numbers of the program and of announced updates: parsing and ordering.
// A version is dotted release numbers, optionally followed by "-pre.release" and "+build" parts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sarvik::update {

struct Version {
    std::vector<std::uint64_t> release;    // "1.0.10" -> {1, 0, 10}
    std::vector<std::string> pre_release;  // "1.1-beta.2" -> {"beta", "2"}; empty for a release
};

// Accepts N(.N)*(-ID(.ID)*)?(+ID(.ID)*)? with N a run of ASCII digits and ID a run of [0-9A-Za-z-].
// Anything else (spaces, a leading "v", empty parts, numbers beyond 64 bits) is not a version.
std::optional<Version> parse_version(std::string_view text);

// Negative, zero or positive as a is older than, equal to or newer than b.
// Release numbers compare as integers from the left, missing trailing numbers counting as 0, so 1.0 equals
// 1.0.0 and 1.0.10 is newer than 1.0.9. A pre-release is older than its release (1.1-rc.1 < 1.1) and
// pre-releases order as in Semantic Versioning: identifier by identifier, numbers numerically and below
// words, words by ASCII, a longer list newer when the shorter is its prefix. Build parts are ignored.
int compare_versions(const Version& a, const Version& b);

// True only when both texts are versions and the announced one is strictly newer.
bool is_newer(std::string_view announced, std::string_view current);

}  // namespace sarvik::update
