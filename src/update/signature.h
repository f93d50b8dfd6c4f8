// Proof that an update archive comes from the publisher: a minisign signature (Ed25519 over the
// BLAKE2b-512 hash of the file) made with the publisher's key, whose trusted comment names the version
// and the platform the archive is built for, e.g. "version:1.0.7 platform:windows-x64".
#pragma once

#include <array>
#include <filesystem>
#include <string_view>

#include "common/result.h"

namespace sarvik::update {

// The platform of this build, as the trusted comment of its updates names it: "{os}-{architecture}".
inline constexpr std::string_view kThisPlatform =
#if defined(_WIN32) && (defined(__x86_64__) || defined(_M_X64))
    "windows-x64"
#elif defined(_WIN32) && (defined(__aarch64__) || defined(_M_ARM64))
    "windows-arm64"
#elif defined(__linux__) && defined(__x86_64__)
    "linux-x64"
#elif defined(__linux__) && defined(__aarch64__)
    "linux-arm64"
#elif defined(__APPLE__) && defined(__aarch64__)
    "macos-arm64"
#elif defined(__APPLE__) && defined(__x86_64__)
    "macos-x64"
#else
    "unknown"
#endif
    ;

struct PublicKey {
    std::array<unsigned char, 8> key_id{};
    std::array<unsigned char, 32> key{};
};

// The base64 line of a minisign public key file ("RW..."); surrounding white space is ignored.
Result<PublicKey> parse_public_key(std::string_view base64);

// Succeeds only when all of these hold:
// - signature_text is a minisign signature in the prehashed format (legacy signatures are refused),
//   made by public_key, over the file's bytes (read in blocks, never whole);
// - its global signature covers the trusted comment unchanged;
// - the trusted comment holds exactly one "version:X" word, X is announced_version as written, and X is
//   newer than current_version, so an older signed archive cannot be offered again as new;
// - it holds exactly one "platform:P" word and P is platform, so an archive built for another system
//   is never installed here, even when it holds a program of this system's name.
Result<void> verify_archive(const std::filesystem::path& archive, std::string_view signature_text,
                            std::string_view public_key_base64, std::string_view announced_version,
                            std::string_view current_version, std::string_view platform);

}  // namespace sarvik::update
