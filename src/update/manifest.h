// The update manifest: the JSON document at the update address that announces the latest version.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace sarvik::update {

struct Manifest {
    std::string version;  // the announced version text, as written
    std::string url;      // address of the update archive
};

// Reads {"sarvik": {"version": "...", "url": "..."}}; other members at either level are ignored.
// A leading UTF-8 byte-order mark is accepted, as JSON readers may do. The version text is not
// checked here: whether it is a version number is the caller's question.
Result<Manifest> parse_manifest(std::string_view body);

// True for an https:// address with a host: the only kind the download can fetch, and so the only kind
// an announcement may offer.
bool is_https_url(std::string_view url);

}  // namespace sarvik::update
