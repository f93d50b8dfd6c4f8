// Replacing a file so that it either holds the new bytes in full or stays as it was: project files, CSV
// exports and PDF reports are all written this way.
#pragma once

#include <filesystem>
#include <string_view>
#include <utility>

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

// The bytes of a file made while it is written: each call gives the next piece, an empty one at the end.
// A piece stays valid until the next call.
class BytePieces {
public:
    virtual ~BytePieces() = default;
    virtual std::string_view next() = 0;
};

// The same replacement with the bytes taken piece by piece, so they are never held whole. A failed
// allocation while the pieces are made passes through, as above, with the temporary file removed.
Result<void> write_file_atomic(const std::filesystem::path& target, BytePieces& pieces);

// The pieces of bytes that are all at hand.
class WholeBytes final : public BytePieces {
public:
    explicit WholeBytes(std::string_view bytes) : bytes_(bytes) {}
    std::string_view next() override { return std::exchange(bytes_, std::string_view()); }

private:
    std::string_view bytes_;
};

}  // namespace sarvik
