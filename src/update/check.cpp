#include "update/check.h"

#include "update/version.h"

namespace sarvik::update {

std::optional<Manifest> check_for_update(const std::string& manifest_url, std::string_view current_version,
                                         HttpOptions options) {
    if (options.total_timeout_s <= 0 || options.total_timeout_s > kCheckTimeoutSeconds) {
        options.total_timeout_s = kCheckTimeoutSeconds;
    }
    try {
        const auto response = fetch(manifest_url, options);
        if (!response) {
            return std::nullopt;
        }
        auto manifest = parse_manifest(response->body);
        // An archive address the download would refuse is no update: nothing is announced.
        if (!manifest || !is_https_url(manifest->url) || !is_newer(manifest->version, current_version)) {
            return std::nullopt;
        }
        return std::move(manifest).value();
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace sarvik::update
