#include "support/minisign_tool.h"

#include <sstream>
#include <stdexcept>

#include "support/run_process.h"
#include "support/temp_dir.h"

namespace sarvik::test {

MinisignKey make_minisign_key(const std::filesystem::path& dir, const std::string& name) {
    MinisignKey key;
    key.secret_key_file = dir / (name + ".key");
    const std::filesystem::path public_file = dir / (name + ".pub");
    run_or_throw({SARVIK_TEST_MINISIGN, "-G", "-f", "-W", "-p", public_file.string(), "-s",
                  key.secret_key_file.string()});
    std::istringstream lines(read_file(public_file));
    std::string comment;
    std::getline(lines, comment);
    std::getline(lines, key.public_key);
    if (key.public_key.empty()) {
        throw std::runtime_error("minisign wrote no public key");
    }
    return key;
}

std::string minisign_sign(const std::filesystem::path& file, const MinisignKey& key,
                          const std::string& trusted_comment, bool legacy) {
    const std::filesystem::path out =
        file.string() + ".sig-" + std::to_string(std::hash<std::string>{}(trusted_comment));
    std::vector<std::string> argv = {
        SARVIK_TEST_MINISIGN, "-S", "-s",           key.secret_key_file.string(), "-m", file.string(), "-x",
        out.string(),         "-t", trusted_comment};
    if (legacy) {
        argv.push_back("-l");
    }
    run_or_throw(argv);
    std::string text = read_file(out);
    std::filesystem::remove(out);
    return text;
}

}  // namespace sarvik::test
