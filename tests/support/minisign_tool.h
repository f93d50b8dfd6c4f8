// Keys and signatures made with the minisign program, as the publisher makes them.
#pragma once

#include <filesystem>
#include <string>

namespace sarvik::test {

struct MinisignKey {
    std::filesystem::path secret_key_file;
    std::string public_key;  // the base64 line of the public key file
};

// A new key pair without a password, its files in dir named name.key and name.pub.
MinisignKey make_minisign_key(const std::filesystem::path& dir, const std::string& name);

// The text of a signature of file (prehashed, or legacy when asked) with the given trusted comment.
std::string minisign_sign(const std::filesystem::path& file, const MinisignKey& key,
                          const std::string& trusted_comment, bool legacy = false);

}  // namespace sarvik::test
