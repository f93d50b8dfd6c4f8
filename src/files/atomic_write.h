// Replacing a file so that it either holds the new bytes in full or stays as it was: project files, CSV
// exports and PDF reports are all written this way.
#pragma once

#include <filesystem>
#include <string_view>

#include "common/result.h"

namespace sarvik {

// Writes `bytes` to a new temporary file in the target's folder, flushes it to the disk and renames it
// over `target` (a symbolic link is followed, so the file it names is replaced and the link stays). An
// existing target that is not a regular file (a FIFO, a device such as /dev/null or NUL, a socket, or a
// link to one) is refused with "{target} is not a regular file" and nothing is written. On Linux the
// temporary has no name until it is complete, so a save killed while writing leaves no file behind; the
// complete copy a kill can leave in the instant before the rename is removed by a later save of the same
// file (hidden copies of this target untouched for ten minutes). On any failure the target is left as it
// was, the temporary file is removed (also when the memory runs out and std::bad_alloc passes through) and
// the error says what failed and why ("cannot create a file in /x: Permission denied"). A file that is
// replaced keeps its permission bits.
Result<void> write_file_atomic(const std::filesystem::path& target, std::string_view bytes);

}  // namespace sarvik
