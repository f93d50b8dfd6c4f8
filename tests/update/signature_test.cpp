#include "update/signature.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include "support/minisign_tool.h"
#include "support/temp_dir.h"

namespace sarvik::update {
namespace {

using test::MinisignKey;
using test::TempDir;

// The trusted comment's platform word for the platform of this build.
const std::string here = " platform:" + std::string(kThisPlatform);

// Replaces the trusted comment line of a signature text, keeping its global signature.
std::string with_trusted_comment(const std::string& signature, const std::string& comment) {
    const std::size_t start = signature.find("trusted comment: ", signature.find('\n'));
    const std::size_t end = signature.find('\n', start);
    return signature.substr(0, start) + "trusted comment: " + comment + signature.substr(end);
}

// key_b's key bytes behind key_a's key id.
std::string forged_key(const std::string& key_a, const std::string& key_b) {
    unsigned char a[42], b[42];
    std::size_t length = 0;
    sodium_base642bin(a, sizeof a, key_a.data(), key_a.size(), nullptr, &length, nullptr,
                      sodium_base64_VARIANT_ORIGINAL);
    sodium_base642bin(b, sizeof b, key_b.data(), key_b.size(), nullptr, &length, nullptr,
                      sodium_base64_VARIANT_ORIGINAL);
    std::copy(b + 10, b + 42, a + 10);
    char text[sodium_base64_ENCODED_LEN(42, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(text, sizeof text, a, sizeof a, sodium_base64_VARIANT_ORIGINAL);
    return text;
}

class Signature : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new TempDir;
        key = new MinisignKey(test::make_minisign_key(dir->path(), "publisher"));
        other_key = new MinisignKey(test::make_minisign_key(dir->path(), "stranger"));
        archive = dir->path() / "update.zip";
        test::write_file(archive, std::string(200'000, 'z') + "end of archive");
    }
    static void TearDownTestSuite() {
        delete key;
        delete other_key;
        delete dir;
    }

    static std::string sign(const std::string& comment, const MinisignKey& by = *key, bool legacy = false) {
        return test::minisign_sign(archive, by, comment, legacy);
    }

    static Result<void> verify(const std::string& signature, const std::string& announced = "1.0.7",
                               const std::string& public_key = key->public_key) {
        return verify_archive(archive, signature, public_key, announced, "1.0.6", kThisPlatform);
    }

    static inline TempDir* dir = nullptr;
    static inline MinisignKey* key = nullptr;
    static inline MinisignKey* other_key = nullptr;
    static inline std::filesystem::path archive;
};

#define EXPECT_FAILS_WITH(result, text)                                    \
    do {                                                                   \
        const auto r_ = (result);                                          \
        ASSERT_FALSE(r_) << "expected: " << (text);                        \
        EXPECT_NE(r_.error().find(text), std::string::npos) << r_.error(); \
    } while (false)

TEST_F(Signature, AcceptsThePublishersSignatureOfTheAnnouncedVersion) {
    const auto plain = verify(sign("version:1.0.7" + here));
    EXPECT_TRUE(plain) << plain.error();
    const auto with_more_words =
        verify(sign("timestamp:1700000000\tfile:update.zip version:1.0.7 hashed" + here));
    EXPECT_TRUE(with_more_words) << with_more_words.error();

    std::string crlf;
    for (char c : sign("version:1.0.7" + here)) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    const auto windows_lines = verify(crlf);
    EXPECT_TRUE(windows_lines) << windows_lines.error();
    EXPECT_TRUE(verify(sign("version:1.0.7" + here), "1.0.7", "\n  " + key->public_key + "\r\n"));
}

TEST_F(Signature, RefusesAChangedFile) {
    const std::string signature = sign("version:1.0.7" + here);
    std::string bytes = test::read_file(archive);
    bytes[100'000] ^= 0x01;
    test::write_file(archive, bytes);
    const auto r = verify(signature);
    bytes[100'000] ^= 0x01;
    test::write_file(archive, bytes);
    EXPECT_FAILS_WITH(r, "does not match its signature");
    EXPECT_TRUE(verify(signature));
}

TEST_F(Signature, RefusesOtherKeysAndTheLegacyFormat) {
    EXPECT_FAILS_WITH(verify(sign("version:1.0.7" + here, *other_key)), "another key");
    // Same key id, other key: only the cryptography can tell.
    EXPECT_FAILS_WITH(
        verify(sign("version:1.0.7" + here), "1.0.7", forged_key(key->public_key, other_key->public_key)),
        "not signed by the publisher's key");
    EXPECT_FAILS_WITH(verify(sign("version:1.0.7" + here, *key, true)), "legacy");
}

TEST_F(Signature, TheSignedVersionMustBeTheAnnouncedOneAndNewer) {
    EXPECT_FAILS_WITH(verify(sign("version:1.0.8" + here)),
                      "signed as version 1.0.8, but version 1.0.7 was announced");
    EXPECT_FAILS_WITH(verify(sign("version:1.0.7.0" + here)), "signed as version 1.0.7.0");
    // An old archive, signed when it was current, announced again.
    EXPECT_FAILS_WITH(verify(sign("version:1.0.6" + here), "1.0.6"),
                      "not newer than the installed version 1.0.6");
    EXPECT_FAILS_WITH(verify(sign("version:1.0.5" + here), "1.0.5"), "not newer");
    EXPECT_FAILS_WITH(verify(sign("version:latest" + here), "latest"), "not newer");
    EXPECT_FAILS_WITH(verify(sign("timestamp:1700000000 file:update.zip" + here)), "names no version");
    EXPECT_FAILS_WITH(verify(sign("version:1.0.7 version:1.0.8" + here)), "more than one version");
    EXPECT_FAILS_WITH(verify(sign("build-version:1.0.7" + here)), "names no version");
}

// An archive signed for another system is refused even though the key, the file and the version hold.
TEST_F(Signature, TheSignedPlatformMustBeThisOne) {
    const std::string other = kThisPlatform == "windows-x64" ? "linux-x64" : "windows-x64";
    EXPECT_FAILS_WITH(
        verify(sign("version:1.0.7 platform:" + other)),
        "signed for the platform " + other + ", but this program runs on " + std::string(kThisPlatform));
    EXPECT_FAILS_WITH(verify(sign("version:1.0.7")), "names no platform");
    EXPECT_FAILS_WITH(verify(sign("version:1.0.7 platform:" + other + here)), "more than one platform");
    // The word is compared whole: a platform that only starts like this one is another platform.
    EXPECT_FAILS_WITH(verify(sign("version:1.0.7" + here + "-beta")), "signed for the platform");
    const auto one_word_each = verify(sign("platform:" + std::string(kThisPlatform) + "\tversion:1.0.7"));
    EXPECT_TRUE(one_word_each) << one_word_each.error();
}

TEST_F(Signature, RefusesAnAlteredTrustedComment) {
    const std::string altered = with_trusted_comment(sign("version:1.0.7" + here), "version:1.0.9");
    EXPECT_FAILS_WITH(verify(altered, "1.0.9"), "trusted comment");
}

TEST_F(Signature, RefusesMalformedSignatures) {
    const std::string good = sign("version:1.0.7" + here);
    const std::size_t second_line = good.find('\n') + 1;
    std::string bad_base64 = good;
    bad_base64[second_line + 5] = '*';
    std::string truncated = good.substr(0, good.rfind("trusted comment"));
    for (const std::string& text :
         {std::string(), std::string("not a signature"), bad_base64, truncated, good.substr(second_line),
          std::string("untrusted comment: x\nRUQ=\ntrusted comment: x\nAA==\n")}) {
        EXPECT_FAILS_WITH(verify(text), "not in minisign format");
    }
}

TEST_F(Signature, APublicKeySettingThatIsNotAKeyRefusesEveryArchive) {
    const std::string good = sign("version:1.0.7" + here);
    EXPECT_FAILS_WITH(verify(good, "1.0.7", ""), "no publisher key is set");
    EXPECT_FAILS_WITH(verify(good, "1.0.7", " \n"), "no publisher key is set");
    EXPECT_FAILS_WITH(verify(good, "1.0.7", "RWQ-not-a-key"), "not a minisign public key");
    EXPECT_FAILS_WITH(verify(good, "1.0.7", key->public_key.substr(0, 40)), "not a minisign public key");
    // A signature line in place of a key.
    EXPECT_FAILS_WITH(verify(good, "1.0.7", good.substr(good.find('\n') + 1, 100)),
                      "not a minisign public key");
}

TEST_F(Signature, AMissingArchiveIsAnError) {
    const auto r = verify_archive(dir->path() / "gone.zip", sign("version:1.0.7" + here), key->public_key,
                                  "1.0.7", "1.0.6", kThisPlatform);
    EXPECT_FAILS_WITH(r, "cannot open");
}

}  // namespace
}  // namespace sarvik::update
