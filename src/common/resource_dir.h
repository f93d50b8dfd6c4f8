// Where the programs find their pictures, logo and fonts, from their own location, so a build tree, an
// installed tree and a Windows folder all work whatever the working directory.
#pragma once

#include <filesystem>

namespace sarvik {

// The first folder that holds "images" or "logo.png" of: "../share/sarvik" from the executable's folder
// (an installed tree), "_internal" in the executable's folder (the Windows package), the executable's
// folder itself (a build tree); otherwise the working directory, made absolute.
std::filesystem::path find_resource_dir();

// The same search from the given executable folder and working directory.
std::filesystem::path find_resource_dir(const std::filesystem::path& exe_dir,
                                        const std::filesystem::path& cwd);

}  // namespace sarvik
