#include "update/http.h"

#include <curl/curl.h>
#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace sarvik::update {

namespace {

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

struct FileCloser {
    // Closes a download abandoned on an error; a finished one is closed, and checked, at its end.
    void operator()(std::FILE* f) const { (void)std::fclose(f); }
};

// A handle with the settings every transfer of the updater shares. errors must outlive the handle.
Result<CurlHandle> make_handle(const std::string& url, const HttpOptions& o, char* errors) {
    CurlHandle curl(curl_easy_init());
    if (!curl) {
        return make_error("cannot start an HTTPS transfer");
    }
    CURL* c = curl.get();
    bool ok = curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errors) == CURLE_OK;
    ok = ok && curl_easy_setopt(c, CURLOPT_URL, url.c_str()) == CURLE_OK;
    // Only HTTPS, for the first request and for every redirect, so the server is always authenticated.
    ok = ok && curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK;
    ok = ok && curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK;
    ok = ok && curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(c, CURLOPT_MAXREDIRS, o.max_redirects) == CURLE_OK;
    ok = ok && curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    // Signals cannot time out name look-ups on worker threads; without this libcurl would use them.
    ok = ok && curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, o.connect_timeout_s) == CURLE_OK;
    ok = ok && curl_easy_setopt(c, CURLOPT_TIMEOUT, o.total_timeout_s) == CURLE_OK;
    if (o.stall_timeout_s > 0) {
        ok = ok &&
             curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, std::max(1L, o.stall_min_bytes_per_s)) == CURLE_OK;
        ok = ok && curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, o.stall_timeout_s) == CURLE_OK;
    }
    if (!o.ca_file.empty()) {
        ok = ok && curl_easy_setopt(c, CURLOPT_CAINFO, o.ca_file.c_str()) == CURLE_OK;
    }
#ifdef _WIN32
    // Without this, libcurl on Windows knows no trust anchors of its own and every transfer fails.
    ok = ok && curl_easy_setopt(c, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA)) == CURLE_OK;
#endif
    if (!o.user_agent.empty()) {
        ok = ok && curl_easy_setopt(c, CURLOPT_USERAGENT, o.user_agent.c_str()) == CURLE_OK;
    }
    if (!ok) {
        return make_error(std::string("cannot set up the HTTPS transfer: ") + errors);
    }
    return curl;
}

std::string transfer_error(CURLcode code, const char* errors) {
    return errors[0] != '\0' ? std::string(errors) : std::string(curl_easy_strerror(code));
}

struct FetchState {
    std::string body;
    std::size_t limit = 0;
    bool too_long = false;
};

std::size_t on_fetch_data(char* data, std::size_t, std::size_t n, void* user) {
    auto* s = static_cast<FetchState*>(user);
    if (s->body.size() + n > s->limit) {
        s->too_long = true;
        return 0;
    }
    s->body.append(data, n);
    return n;
}

std::FILE* open_for_writing(const std::filesystem::path& path) {
#ifdef _WIN32
    return _wfopen(path.c_str(), L"wb");
#else
    return std::fopen(path.c_str(), "wb");
#endif
}

struct DownloadState {
    CURL* curl = nullptr;
    std::FILE* file = nullptr;
    const ProgressCallback* on_chunk = nullptr;
    std::uint64_t count = 0;
    std::uint64_t limit = 0;
    std::string error;  // our own failure, which takes precedence over libcurl's "write error"
};

std::size_t on_download_data(char* data, std::size_t, std::size_t n, void* user) {
    auto* s = static_cast<DownloadState*>(user);
    curl_off_t length = -1;
    if (curl_easy_getinfo(s->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) {
        length = -1;
    }
    const std::uint64_t total = length > 0 ? static_cast<std::uint64_t>(length) : 0;
    if (n > s->limit - std::min(s->limit, s->count)) {
        s->error = "the update is larger than the limit of " + std::to_string(s->limit) + " bytes";
        return 0;
    }
    // libcurl is asked for reads of at most kChunkBytes; splitting here keeps the promise regardless.
    for (std::size_t done = 0; done < n;) {
        const std::size_t piece = std::min(kChunkBytes, n - done);
        if (std::fwrite(data + done, 1, piece, s->file) != piece) {
            s->error = std::string("cannot write the download: ") + std::strerror(errno);
            return 0;
        }
        done += piece;
        s->count += piece;
        if (*s->on_chunk) {
            try {
                (*s->on_chunk)(s->count, total);
            } catch (const std::exception& e) {
                s->error = e.what();
                return 0;
            } catch (...) {
                s->error = "the progress report failed";
                return 0;
            }
        }
    }
    return n;
}

}  // namespace

Result<void> global_init() {
    if (const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
        return make_error(std::string("cannot start libcurl: ") + curl_easy_strerror(code));
    }
    if (sodium_init() < 0) {
        return make_error("cannot start libsodium");
    }
    return {};
}

Result<HttpResponse> fetch(const std::string& url, const HttpOptions& options) {
    char errors[CURL_ERROR_SIZE] = {};
    auto curl = make_handle(url, options, errors);
    if (!curl) {
        return make_error(curl.error());
    }
    FetchState state;
    state.limit = options.max_body_bytes;
    CURL* c = curl->get();
    if (curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_fetch_data) != CURLE_OK ||
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &state) != CURLE_OK) {
        return make_error("cannot set up the HTTPS transfer");
    }
    const CURLcode code = curl_easy_perform(c);
    if (state.too_long) {
        return make_error("the response from " + url + " is longer than " +
                          std::to_string(options.max_body_bytes) + " bytes");
    }
    if (code != CURLE_OK) {
        return make_error(transfer_error(code, errors));
    }
    HttpResponse response;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
    response.body = std::move(state.body);
    return response;
}

namespace {

Result<void> download_into(const std::string& url, const std::filesystem::path& path,
                           const HttpOptions& options, const ProgressCallback& on_chunk) {
    char errors[CURL_ERROR_SIZE] = {};
    auto curl = make_handle(url, options, errors);
    if (!curl) {
        return make_error(curl.error());
    }
    std::unique_ptr<std::FILE, FileCloser> file(open_for_writing(path));
    if (!file) {
        return make_error("cannot create " + path.string() + ": " + std::strerror(errno));
    }
    DownloadState state;
    state.curl = curl->get();
    state.file = file.get();
    state.on_chunk = &on_chunk;
    state.limit = options.max_download_bytes;
    CURL* c = curl->get();
    // The announced size is checked by libcurl before the body starts; the streamed count by us.
    const auto announced_limit =
        static_cast<curl_off_t>(std::min<std::uint64_t>(options.max_download_bytes, INT64_MAX));
    if (curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_download_data) != CURLE_OK ||
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &state) != CURLE_OK ||
        curl_easy_setopt(c, CURLOPT_BUFFERSIZE, static_cast<long>(kChunkBytes)) != CURLE_OK ||
        curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, announced_limit) != CURLE_OK ||
        curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L) != CURLE_OK) {
        return make_error("cannot set up the HTTPS transfer");
    }
    const CURLcode code = curl_easy_perform(c);
    if (!state.error.empty()) {
        return make_error(state.error);
    }
    if (code == CURLE_FILESIZE_EXCEEDED) {
        return make_error("the update is larger than the limit of " +
                          std::to_string(options.max_download_bytes) + " bytes");
    }
    if (code == CURLE_HTTP_RETURNED_ERROR) {
        long status = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        return make_error("the server answered " + url + " with HTTP status " + std::to_string(status));
    }
    if (code != CURLE_OK) {
        return make_error(transfer_error(code, errors));
    }
    if (std::fclose(file.release()) != 0) {
        return make_error("cannot write " + path.string() + ": " + std::strerror(errno));
    }
    return {};
}

}  // namespace

Result<void> download_to_file(const std::string& url, const std::filesystem::path& path,
                              const HttpOptions& options, const ProgressCallback& on_chunk) {
    auto downloaded = download_into(url, path, options, on_chunk);
    if (!downloaded) {
        // A partial or refused download is never left behind to be taken for a whole one.
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
    return downloaded;
}

}  // namespace sarvik::update
