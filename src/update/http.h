// HTTPS transfers of the updater: a small fetch for the manifest and the signature, and a streamed
// download of the archive to a file. Each call uses its own handle, so both workers may call at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "common/result.h"

namespace sarvik::update {

// The largest update archive, and the largest unpacked update, unless a build says otherwise.
inline constexpr std::uint64_t kDefaultMaxUpdateBytes = std::uint64_t{1} << 30;

struct HttpOptions {
    std::string ca_file;          // PEM trust anchors to use instead of the system store
    long connect_timeout_s = 10;  // 0: libcurl's default
    long total_timeout_s = 0;     // 0: no limit on the whole transfer
    // A transfer slower than stall_min_bytes_per_s for stall_timeout_s seconds fails; 0 seconds: never.
    long stall_min_bytes_per_s = 1024;
    long stall_timeout_s = 30;
    long max_redirects = 5;                // redirects followed, each to HTTPS only
    std::size_t max_body_bytes = 1 << 20;  // fetch only: a longer body is a failure
    // download_to_file only: a larger announced size fails before any byte is written, a longer body
    // fails as soon as it passes the limit.
    std::uint64_t max_download_bytes = kDefaultMaxUpdateBytes;
    std::string user_agent = "Sarvik";
};

struct HttpResponse {
    long status = 0;
    std::string body;
};

// Once per process, before any other call of this library and before threads start.
Result<void> global_init();

// GET of an HTTPS address; the body is returned whatever the status.
Result<HttpResponse> fetch(const std::string& url, const HttpOptions& options);

// count: bytes received so far, total: the Content-Length or 0 when the server sent none.
using ProgressCallback = std::function<void(std::uint64_t count, std::uint64_t total)>;

// Streams the body of an HTTPS GET into path (created or replaced) in chunks of at most 8192 bytes,
// calling on_chunk once per non-empty chunk after it is written. An HTTP error status fails. On any
// failure the partial file is removed.
Result<void> download_to_file(const std::string& url, const std::filesystem::path& path,
                              const HttpOptions& options, const ProgressCallback& on_chunk);

inline constexpr std::size_t kChunkBytes = 8192;

}  // namespace sarvik::update
