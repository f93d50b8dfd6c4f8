// The start-up question to the update host: is a newer version than this one published?
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "update/http.h"
#include "update/manifest.h"

namespace sarvik::update {

inline constexpr long kCheckTimeoutSeconds = 10;

// Fetches and reads the manifest and returns it only when its version is strictly newer than
// current_version. Every failure (no connection, the time-out, TLS, not JSON, a missing member, a text
// that is not a version, an archive address that is not https://) gives nullopt: the check is silent. The
// HTTP status is not examined. The whole exchange is bounded by kCheckTimeoutSeconds, or by
// options.total_timeout_s when that is shorter.
std::optional<Manifest> check_for_update(const std::string& manifest_url, std::string_view current_version,
                                         HttpOptions options = {});

}  // namespace sarvik::update
