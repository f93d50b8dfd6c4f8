// The operating system's own font folder, where the report looks for fonts before the shipped ones.
#pragma once

#include <filesystem>

namespace sarvik {

// Windows: the Fonts folder of the Windows directory. Elsewhere empty: fonts are the package's.
std::filesystem::path system_fonts_dir();

}  // namespace sarvik
