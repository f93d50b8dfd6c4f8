/*
 * Writes ZIP archives through libarchive, in the order header, data, next header, and finally
 * close. ZipBuilder collects entries in memory and write replays them in the order they were
 * added, so one builder can be written more than once. write_large_zip skips the builder and
 * generates its data one block at a time. Both share the helpers that open the archive, fill in an
 * entry and turn a libarchive failure into an exception.
 */
#include "support/zip_builder.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <memory>
#include <stdexcept>

namespace sarvik::test {

namespace {

// Freeing also closes an archive that is still open, but the result is dropped here. The writers
// therefore close explicitly on success, and this covers the paths that throw.
struct WriterDeleter {
    void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryDeleter {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

using Writer = std::unique_ptr<archive, WriterDeleter>;

// Anything but ARCHIVE_OK throws, warnings included, so a test does not go on with an archive that
// libarchive had reservations about.
void check(archive* a, int rc) {
    if (rc != ARCHIVE_OK) {
        const char* text = archive_error_string(a);
        throw std::runtime_error(std::string("libarchive: ") + (text != nullptr ? text : "error"));
    }
}

// The order matters: the format comes first, then its option, and both before the file is opened.
// If a step throws, the Writer frees the handle.
Writer open_zip(const std::filesystem::path& out, bool store) {
    Writer a(archive_write_new());
    check(a.get(), archive_write_set_format_zip(a.get()));
    if (store) {
        check(a.get(), archive_write_set_format_option(a.get(), "zip", "compression", "store"));
    }
    check(a.get(), archive_write_open_filename(a.get(), out.c_str()));
    return a;
}

std::unique_ptr<archive_entry, EntryDeleter> make_entry(const std::string& name, unsigned type, int mode,
                                                        std::int64_t size) {
    std::unique_ptr<archive_entry, EntryDeleter> e(archive_entry_new());
    archive_entry_set_pathname(e.get(), name.c_str());
    archive_entry_set_filetype(e.get(), type);
    archive_entry_set_perm(e.get(), static_cast<mode_t>(mode));
    // The size goes into the header, so it must be known before any data is written.
    archive_entry_set_size(e.get(), size);
    // A fixed time keeps the entries from varying with the clock.
    archive_entry_set_mtime(e.get(), 1700000000, 0);
    return e;
}

void write_all(archive* a, const char* data, std::size_t size) {
    // archive_write_data may take fewer bytes than offered, so the rest is offered again.
    while (size > 0) {
        const la_ssize_t n = archive_write_data(a, data, size);
        // Zero counts as a failure too, or the loop would never end. Passing ARCHIVE_FATAL makes
        // check throw with the archive's own message.
        if (n <= 0) {
            check(a, ARCHIVE_FATAL);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

}  // namespace

ZipBuilder& ZipBuilder::file(std::string name, std::string content, int mode) {
    // Names are neither checked nor compared, so adding the same name twice gives two entries.
    entries_.push_back({Entry::Kind::file, std::move(name), std::move(content), mode});
    return *this;
}

ZipBuilder& ZipBuilder::dir(std::string name) {
    entries_.push_back({Entry::Kind::dir, std::move(name), {}, 0755});
    return *this;
}

ZipBuilder& ZipBuilder::symlink(std::string name, std::string target) {
    entries_.push_back({Entry::Kind::symlink, std::move(name), std::move(target), 0777});
    return *this;
}

ZipBuilder& ZipBuilder::stored() {
    stored_ = true;
    return *this;
}

void ZipBuilder::write(const std::filesystem::path& out) const {
    Writer a = open_zip(out, stored_);
    for (const Entry& entry : entries_) {
        switch (entry.kind) {
            case Entry::Kind::file: {
                auto e = make_entry(entry.name, AE_IFREG, entry.mode,
                                    static_cast<std::int64_t>(entry.content.size()));
                check(a.get(), archive_write_header(a.get(), e.get()));
                write_all(a.get(), entry.content.data(), entry.content.size());
                break;
            }
            case Entry::Kind::dir: {
                auto e = make_entry(entry.name, AE_IFDIR, entry.mode, 0);
                check(a.get(), archive_write_header(a.get(), e.get()));
                break;
            }
            case Entry::Kind::symlink: {
                // The target is set on the entry and not written as data, hence the size of 0.
                auto e = make_entry(entry.name, AE_IFLNK, entry.mode, 0);
                archive_entry_set_symlink(e.get(), entry.content.c_str());
                check(a.get(), archive_write_header(a.get(), e.get()));
                break;
            }
        }
    }
    // Closing writes the central directory at the end of the ZIP, so an error here means an
    // incomplete archive and must be checked.
    check(a.get(), archive_write_close(a.get()));
}

void write_large_zip(const std::filesystem::path& out, std::uint64_t total_bytes, int file_count,
                     const std::string& exe_name) {
    Writer a = open_zip(out, true);
    {
        const std::string exe = "#!/bin/sh\n";
        auto e = make_entry(exe_name, AE_IFREG, 0755, static_cast<std::int64_t>(exe.size()));
        check(a.get(), archive_write_header(a.get(), e.get()));
        write_all(a.get(), exe.data(), exe.size());
    }
    // The fixed start gives the same bytes on each run. It must not be zero, because the shifts
    // and XORs below would then yield zero forever. The state runs on from file to file and is not
    // reset.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    std::string block(64 * 1024, '\0');
    // file_count must not be zero. The remainder is dropped: 10 bytes over 3 files gives 3 bytes
    // each, 9 in all.
    const std::uint64_t per_file = total_bytes / static_cast<std::uint64_t>(file_count);
    for (int i = 0; i < file_count; ++i) {
        const std::string name = "_internal/blob" + std::to_string(i) + ".bin";
        auto e = make_entry(name, AE_IFREG, 0644, static_cast<std::int64_t>(per_file));
        check(a.get(), archive_write_header(a.get(), e.get()));
        for (std::uint64_t left = per_file; left > 0;) {
            // Each step fills 8 bytes; the block length is a multiple of 8, so 8192 steps fill all
            // 65536 bytes.
            for (std::size_t k = 0; k + 8 <= block.size(); k += 8) {
                state ^= state << 13;
                state ^= state >> 7;
                state ^= state << 17;
                for (int b = 0; b < 8; ++b) {
                    // Taking the lowest byte first by shifting makes the data independent of the
                    // machine's byte order.
                    block[k + static_cast<std::size_t>(b)] = static_cast<char>(state >> (8 * b));
                }
            }
            // The last piece may be shorter: 100000 bytes are written as 65536 and then 34464.
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
            write_all(a.get(), block.data(), n);
            left -= n;
        }
    }
    check(a.get(), archive_write_close(a.get()));
}

}  // namespace sarvik::test
