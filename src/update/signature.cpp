#include "update/signature.h"

#include <sodium.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "update/version.h"

namespace sarvik::update {

namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::string_view kVersionTag = "version:";

struct Signature {
    std::array<unsigned char, 2> algorithm{};
    std::array<unsigned char, 8> key_id{};
    std::array<unsigned char, crypto_sign_BYTES> signature{};
    std::string trusted_comment;
    std::array<unsigned char, crypto_sign_BYTES> global_signature{};
};

std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// Decodes standard base64 that must yield exactly out.size() bytes.
bool decode_exact(std::string_view text, unsigned char* out, std::size_t size) {
    std::size_t length = 0;
    const char* end = nullptr;
    const int rc = sodium_base642bin(out, size, text.data(), text.size(), nullptr, &length, &end,
                                     sodium_base64_VARIANT_ORIGINAL);
    return rc == 0 && length == size && end == text.data() + text.size();
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        if (nl == std::string_view::npos) {
            break;
        }
        text.remove_prefix(nl + 1);
    }
    return lines;
}

Result<Signature> parse_signature(std::string_view text) {
    const auto lines = split_lines(text);
    if (lines.size() < 4 || !lines[0].starts_with(kUntrustedPrefix) ||
        !lines[2].starts_with(kTrustedPrefix)) {
        return make_error("the update signature is not in minisign format");
    }
    std::array<unsigned char, 2 + 8 + crypto_sign_BYTES> raw{};
    Signature sig;
    if (!decode_exact(lines[1], raw.data(), raw.size()) ||
        !decode_exact(lines[3], sig.global_signature.data(), sig.global_signature.size())) {
        return make_error("the update signature is not in minisign format");
    }
    std::copy_n(raw.begin(), 2, sig.algorithm.begin());
    std::copy_n(raw.begin() + 2, 8, sig.key_id.begin());
    std::copy_n(raw.begin() + 10, crypto_sign_BYTES, sig.signature.begin());
    sig.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
    return sig;
}

Result<std::string> signed_version(std::string_view comment) {
    std::string_view found;
    int count = 0;
    while (!comment.empty()) {
        const std::size_t start = comment.find_first_not_of(" \t");
        if (start == std::string_view::npos) {
            break;
        }
        comment.remove_prefix(start);
        const std::string_view word = comment.substr(0, comment.find_first_of(" \t"));
        comment.remove_prefix(word.size());
        if (word.starts_with(kVersionTag)) {
            found = word.substr(kVersionTag.size());
            ++count;
        }
    }
    if (count == 0) {
        return make_error("the update signature names no version");
    }
    if (count > 1) {
        return make_error("the update signature names more than one version");
    }
    return std::string(found);
}

Result<std::array<unsigned char, crypto_generichash_BYTES_MAX>> hash_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return make_error("cannot open " + path.string());
    }
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    std::vector<char> block(std::size_t{64} * 1024);
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const auto got = in.gcount();
        if (got > 0) {
            crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(block.data()),
                                      static_cast<unsigned long long>(got));
        }
    }
    if (in.bad()) {
        return make_error("cannot read " + path.string());
    }
    std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
    crypto_generichash_final(&state, hash.data(), hash.size());
    return hash;
}

}  // namespace

Result<PublicKey> parse_public_key(std::string_view base64) {
    const std::string_view text = trim(base64);
    if (text.empty()) {
        return make_error("no publisher key is set in this build, so no update can be verified");
    }
    std::array<unsigned char, 2 + 8 + crypto_sign_PUBLICKEYBYTES> raw{};
    if (!decode_exact(text, raw.data(), raw.size()) || raw[0] != 'E' || raw[1] != 'd') {
        return make_error("the publisher key of this build is not a minisign public key");
    }
    PublicKey key;
    std::copy_n(raw.begin() + 2, 8, key.key_id.begin());
    std::copy_n(raw.begin() + 10, crypto_sign_PUBLICKEYBYTES, key.key.begin());
    return key;
}

Result<void> verify_archive(const std::filesystem::path& archive, std::string_view signature_text,
                            std::string_view public_key_base64, std::string_view announced_version,
                            std::string_view current_version) {
    if (sodium_init() < 0) {
        return make_error("cannot start libsodium");
    }
    const auto key = parse_public_key(public_key_base64);
    if (!key) {
        return make_error(key.error());
    }
    const auto sig = parse_signature(signature_text);
    if (!sig) {
        return make_error(sig.error());
    }
    if (sig->algorithm[0] == 'E' && sig->algorithm[1] == 'd') {
        return make_error("the update signature is in the legacy minisign format, which is not accepted");
    }
    if (sig->algorithm[0] != 'E' || sig->algorithm[1] != 'D') {
        return make_error("the update signature uses an unknown algorithm");
    }
    if (sig->key_id != key->key_id) {
        return make_error("the update is signed with another key than the publisher's");
    }

    // The global signature binds the trusted comment, and with it the version, to the file's signature.
    std::vector<unsigned char> signed_comment(sig->signature.begin(), sig->signature.end());
    signed_comment.insert(signed_comment.end(), sig->trusted_comment.begin(), sig->trusted_comment.end());
    if (crypto_sign_verify_detached(sig->global_signature.data(), signed_comment.data(),
                                    signed_comment.size(), key->key.data()) != 0) {
        // Either the comment was changed after signing or the key is not the one that signed.
        return make_error("the update signature's trusted comment is not signed by the publisher's key");
    }
    const auto version = signed_version(sig->trusted_comment);
    if (!version) {
        return make_error(version.error());
    }
    if (*version != announced_version) {
        return make_error("the update is signed as version " + *version + ", but version " +
                          std::string(announced_version) + " was announced");
    }
    if (!is_newer(*version, current_version)) {
        return make_error("the signed version " + *version + " is not newer than the installed version " +
                          std::string(current_version));
    }

    const auto hash = hash_file(archive);
    if (!hash) {
        return make_error(hash.error());
    }
    if (crypto_sign_verify_detached(sig->signature.data(), hash->data(), hash->size(), key->key.data()) !=
        0) {
        return make_error("the downloaded update does not match its signature");
    }
    return {};
}

}  // namespace sarvik::update
