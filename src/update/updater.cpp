#include "update/updater.h"

#include "update/signature.h"
#include "update/unpack.h"

namespace sarvik::update {

namespace {

constexpr std::size_t kMaxSignatureBytes = std::size_t{16} * 1024;

Result<std::string> fetch_signature(const std::string& url, HttpOptions options) {
    options.max_body_bytes = kMaxSignatureBytes;
    auto response = fetch(url, options);
    if (!response) {
        return make_error("cannot fetch the update signature: " + response.error());
    }
    if (response->status < 200 || response->status >= 300) {
        return make_error("cannot fetch the update signature: the server answered " + url +
                          " with HTTP status " + std::to_string(response->status));
    }
    return std::move(response->body);
}

}  // namespace

Result<void> download_and_prepare(const std::string& url, std::string_view announced_version,
                                  const std::filesystem::path& workdir, const UpdateOptions& options,
                                  const ProgressCallback& on_progress) {
    if (auto key = parse_public_key(options.public_key); !key) {
        return make_error(key.error());
    }
    const auto signature = fetch_signature(url + std::string(kSignatureSuffix), options.http);
    if (!signature) {
        return make_error(signature.error());
    }
    const std::filesystem::path archive = workdir / std::string(kArchiveName);
    if (auto downloaded = download_to_file(url, archive, options.http, on_progress); !downloaded) {
        return downloaded;
    }
    std::error_code ec;
    if (auto verified = verify_archive(archive, *signature, options.public_key, announced_version,
                                       options.current_version);
        !verified) {
        std::filesystem::remove(archive, ec);
        return verified;
    }
    const std::filesystem::path unpacked = workdir / std::string(kUnpackDirName);
    auto done = safe_unpack(archive, unpacked, options.unpack);
    if (done && !options.exe_name.empty() &&
        !std::filesystem::is_regular_file(unpacked / options.exe_name, ec)) {
        done = make_error("the update archive holds no " + options.exe_name);
    }
    if (!done) {
        std::filesystem::remove_all(unpacked, ec);
        std::filesystem::remove(archive, ec);
        return done;
    }
    return {};
}

}  // namespace sarvik::update
