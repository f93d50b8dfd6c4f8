// The download worker's whole task: fetch the announced archive and its signature, prove the archive
// authentic, and unpack it for the install script. Safe to run on a worker thread; touches no shared state.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"
#include "update/http.h"
#include "update/signature.h"
#include "update/unpack.h"

namespace sarvik::update {

inline constexpr std::string_view kArchiveName = "update.zip";
inline constexpr std::string_view kUnpackDirName = "temp_update";
inline constexpr std::string_view kSignatureSuffix = ".minisig";

struct UpdateOptions {
    std::string public_key;                             // publisher's minisign public key, base64
    std::string current_version;                        // the installed version; the signed one must be newer
    std::string exe_name;                               // must be in the archive's root; empty: not checked
    std::string platform = std::string(kThisPlatform);  // the platform the signature must name
    HttpOptions http;                                   // ca_file empty: the system trust store
    UnpackLimits unpack;
};

// In workdir (the program's folder; any folder, not necessarily the working directory):
// 1. refuses at once when options.public_key is not a usable key;
// 2. fetches the signature at url + ".minisig" (an HTTP error status fails);
// 3. streams the archive at url into "update.zip", calling on_progress once per chunk;
// 4. verifies the archive against the signature, the announced version, the current one and the
//    platform;
// 5. removes any "temp_update" and unpacks the archive into it, then checks that exe_name is there.
// The error text is the failing step's own message. The signature comes first so that an update without
// one fails before a large download. A failure leaves no "update.zip"; a failed unpack leaves no
// "temp_update" either.
Result<void> download_and_prepare(const std::string& url, std::string_view announced_version,
                                  const std::filesystem::path& workdir, const UpdateOptions& options,
                                  const ProgressCallback& on_progress);

}  // namespace sarvik::update
