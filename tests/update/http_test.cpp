#include "update/http.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "support/https_server.h"
#include "support/temp_dir.h"

namespace sarvik::update {
namespace {

using test::HttpsServer;
using test::TempDir;

std::string random_bytes(std::size_t n) {
    std::mt19937 gen(42);
    std::string s(n, '\0');
    for (char& c : s) {
        c = static_cast<char>(gen());
    }
    return s;
}

class Http : public testing::Test {
protected:
    Http() : server(root.path()) {
        options.ca_file = server.ca_file();
        test::write_file(root / "blob.bin", blob);
        test::write_file(root / "empty.bin", "");
    }

    struct Progress {
        std::vector<std::uint64_t> counts;
        std::vector<std::uint64_t> totals;
    };

    Result<void> download(const std::string& path, Progress& progress) {
        return download_to_file(server.url(path), out, options,
                                [&](std::uint64_t count, std::uint64_t total) {
                                    progress.counts.push_back(count);
                                    progress.totals.push_back(total);
                                });
    }

    std::string error_of(const std::string& path) {
        Progress progress;
        const auto result = download(path, progress);
        return result ? std::string("(no error)") : result.error();
    }

    TempDir root;
    TempDir work;
    HttpsServer server;
    HttpOptions options;
    std::filesystem::path out = work / "update.zip";
    // Not a multiple of the chunk size, so the last chunk is a short one.
    const std::string blob = random_bytes(100'000);
};

// Every call reports the running count after a non-empty chunk of at most 8192 bytes.
void expect_chunked(const std::vector<std::uint64_t>& counts, std::uint64_t size) {
    ASSERT_FALSE(counts.empty());
    std::uint64_t previous = 0;
    for (std::uint64_t count : counts) {
        EXPECT_GT(count, previous);
        EXPECT_LE(count - previous, kChunkBytes);
        previous = count;
    }
    EXPECT_EQ(counts.back(), size);
}

TEST_F(Http, FetchReturnsTheBodyWithItsStatus) {
    test::write_file(root / "page.txt", "hello");
    const auto ok = fetch(server.url("page.txt"), options);
    ASSERT_TRUE(ok) << ok.error();
    EXPECT_EQ(ok->status, 200);
    EXPECT_EQ(ok->body, "hello");

    const auto error_status = fetch(server.url("status/503/page.txt"), options);
    ASSERT_TRUE(error_status) << error_status.error();
    EXPECT_EQ(error_status->status, 503);
    EXPECT_EQ(error_status->body, "hello");
}

TEST_F(Http, FetchRefusesABodyOverItsLimit) {
    options.max_body_bytes = 1000;
    const auto r = fetch(server.url("blob.bin"), options);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("longer than 1000 bytes"), std::string::npos) << r.error();
}

TEST_F(Http, TlsIsVerified) {
    HttpOptions system_store = options;
    system_store.ca_file.clear();
    const auto untrusted = fetch(server.url("blob.bin"), system_store);
    ASSERT_FALSE(untrusted);
    EXPECT_NE(untrusted.error().find("certificate"), std::string::npos) << untrusted.error();

    // The certificate names 127.0.0.1, not localhost.
    const auto wrong_name =
        fetch("https://localhost:" + std::to_string(server.port()) + "/blob.bin", options);
    ASSERT_FALSE(wrong_name);
}

TEST_F(Http, RedirectsAreFollowedToHttpsOnlyAndBounded) {
    test::write_file(root / "page.txt", "hello");
    const auto followed = fetch(server.url("redirect/5/page.txt"), options);
    ASSERT_TRUE(followed) << followed.error();
    EXPECT_EQ(followed->body, "hello");

    const auto too_many = fetch(server.url("redirect/6/page.txt"), options);
    ASSERT_FALSE(too_many);
    EXPECT_NE(too_many.error().find("redirect"), std::string::npos) << too_many.error();

    // The plain server answers the same page, so following the redirect would have succeeded.
    EXPECT_NE(server.plain_get("page.txt").find("hello"), std::string::npos);
    const auto to_http = fetch(server.url("to-http/page.txt"), options);
    ASSERT_FALSE(to_http);
    EXPECT_NE(to_http.error().find("http"), std::string::npos) << to_http.error();
    EXPECT_FALSE(fetch(server.plain_url("page.txt"), options));
}

TEST_F(Http, NoServerIsAnError) {
    const auto r = fetch("https://127.0.0.1:" + std::to_string(test::unused_port()) + "/x", options);
    ASSERT_FALSE(r);
    EXPECT_FALSE(r.error().empty());
}

TEST_F(Http, TotalTimeoutEndsASlowAnswer) {
    options.total_timeout_s = 1;
    test::write_file(root / "page.txt", "hello");
    const auto r = fetch(server.url("slow/4/page.txt"), options);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("timed out"), std::string::npos) << r.error();
}

TEST_F(Http, DownloadStreamsInChunksWithTheTotal) {
    Progress progress;
    const auto r = download("blob.bin", progress);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(test::read_file(out), blob);
    expect_chunked(progress.counts, blob.size());
    EXPECT_GE(progress.counts.size(), (blob.size() + kChunkBytes - 1) / kChunkBytes);
    for (std::uint64_t total : progress.totals) {
        EXPECT_EQ(total, blob.size());
    }
}

TEST_F(Http, DownloadWithoutContentLengthReportsTotalZero) {
    Progress progress;
    const auto r = download("nolength/blob.bin", progress);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(test::read_file(out), blob);
    expect_chunked(progress.counts, blob.size());
    for (std::uint64_t total : progress.totals) {
        EXPECT_EQ(total, 0u);
    }
}

TEST_F(Http, DownloadReplacesAnEarlierFile) {
    test::write_file(out, std::string(300'000, 'o'));
    Progress progress;
    ASSERT_TRUE(download("empty.bin", progress));
    EXPECT_TRUE(progress.counts.empty());
    EXPECT_EQ(std::filesystem::file_size(out), 0u);

    ASSERT_TRUE(download("redirect/2/blob.bin", progress));
    EXPECT_EQ(test::read_file(out), blob);
}

// Something planted at the download's name in the program's folder is taken away, never written
// through: a link to another file, a second name of another file, a link to nowhere.
TEST_F(Http, DownloadNeverWritesThroughWhatStandsAtItsName) {
    namespace fs = std::filesystem;
    const fs::path victim = work / "victim.txt";
    for (const char* planted : {"symlink", "hard link", "dangling symlink"}) {
        SCOPED_TRACE(planted);
        test::write_file(victim, "not to be touched");
        fs::remove(out);
        std::error_code ec;
        if (std::string_view(planted) == "hard link") {
            fs::create_hard_link(victim, out, ec);
        } else if (std::string_view(planted) == "symlink") {
            fs::create_symlink(victim, out, ec);
        } else {
            fs::create_symlink(work / "gone" / "nowhere.txt", out, ec);
        }
        if (ec) {
            GTEST_SKIP() << "cannot make a " << planted << " here: " << ec.message();
        }
        Progress progress;
        const auto r = download("blob.bin", progress);
        ASSERT_TRUE(r) << r.error();
        EXPECT_FALSE(fs::is_symlink(out));
        EXPECT_TRUE(test::read_file(out) == blob);
        EXPECT_EQ(test::read_file(victim).substr(0, 40), "not to be touched");
        EXPECT_FALSE(fs::exists(work / "gone"));
    }
}

TEST_F(Http, DownloadFailures) {
    EXPECT_NE(error_of("missing.bin").find("HTTP status 404"), std::string::npos) << error_of("missing.bin");
    // An error status fails even when a body comes with it.
    EXPECT_NE(error_of("status/500/blob.bin").find("HTTP status 500"), std::string::npos);
    EXPECT_NE(error_of("to-http/blob.bin"), "(no error)");

    options.stall_timeout_s = 1;
    const std::string stalled = error_of("stall-body/20");
    EXPECT_NE(stalled.find("too slow"), std::string::npos) << stalled;

    out = work / "no such folder" / "update.zip";
    EXPECT_NE(error_of("blob.bin").find("cannot create"), std::string::npos);
}

// Each way a download is refused for its size or speed, and none leaves a file behind.
TEST_F(Http, DownloadLimitsRemoveThePartialFile) {
    struct Case {
        const char* path;
        std::uint64_t max_bytes;
        const char* error;
    };
    options.stall_timeout_s = 2;
    const Case cases[] = {
        // Announced far beyond the limit: refused before the body, however little of it follows.
        {"length/3000000000/blob.bin", kDefaultMaxUpdateBytes, "larger than the limit of 1073741824 bytes"},
        {"blob.bin", 50'000, "larger than the limit of 50000 bytes"},
        // Without an announced size the count stops it at the limit.
        {"nolength/blob.bin", 50'000, "larger than the limit of 50000 bytes"},
        // 2 bytes a second is under the 1 KiB/s floor and fails after the stall time, not at the end.
        {"trickle/60", kDefaultMaxUpdateBytes, "too slow"},
    };
    for (const Case& c : cases) {
        test::write_file(out, "an earlier download");
        options.max_download_bytes = c.max_bytes;
        Progress progress;
        const auto started = std::chrono::steady_clock::now();
        const auto r = download(c.path, progress);
        ASSERT_FALSE(r) << c.path;
        EXPECT_NE(r.error().find(c.error), std::string::npos) << c.path << ": " << r.error();
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << c.path;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.path;
        for (std::uint64_t count : progress.counts) {
            EXPECT_LE(count, c.max_bytes) << c.path;
        }
    }
    // Exactly at the limit is still allowed.
    options.max_download_bytes = blob.size();
    Progress progress;
    ASSERT_TRUE(download("blob.bin", progress));
    EXPECT_EQ(test::read_file(out), blob);
}

TEST_F(Http, DownloadStopsWhenTheProgressReportThrows) {
    const auto r = download_to_file(server.url("blob.bin"), out, options, [](std::uint64_t, std::uint64_t) {
        throw std::runtime_error("window gone");
    });
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "window gone");
}

}  // namespace
}  // namespace sarvik::update
