#include "update/unpack.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

namespace sarvik::update {

namespace fs = std::filesystem;

namespace {

struct ReadCloser {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteCloser {
    void operator()(archive* a) const { archive_write_free(a); }
};

std::string archive_message(archive* a, std::string_view fallback) {
    const char* text = archive_error_string(a);
    return text != nullptr ? std::string(text) : std::string(fallback);
}

// The entry's name as a relative path of plain components, or an error naming the entry.
Result<fs::path> checked_entry_path(const char* raw) {
    if (raw == nullptr) {
        return make_error("the update archive has an entry whose name cannot be read");
    }
    const std::string_view name(raw);
    std::string quoted(1, '"');
    quoted.append(name).push_back('"');
    if (name.empty()) {
        return make_error("the update archive has an entry without a name");
    }
    if (name.front() == '/') {
        return make_error("the update archive entry " + quoted + " has an absolute name");
    }
    // On Windows a backslash separates folders and a colon names a drive or a data stream.
    if (name.find('\\') != std::string_view::npos) {
        return make_error("the update archive entry " + quoted + " contains a backslash");
    }
    if (name.find(':') != std::string_view::npos) {
        return make_error("the update archive entry " + quoted + " contains a colon");
    }
    fs::path path;
    std::string_view rest = name;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        if (part == "..") {
            return make_error("the update archive entry " + quoted + " leads out of its folder");
        }
        if (!part.empty() && part != ".") {
            path /= fs::path(std::string(part));
        }
        if (slash == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(slash + 1);
    }
    return path;
}

Result<void> check_entry_type(archive_entry* entry, const fs::path& name) {
    const auto type = archive_entry_filetype(entry);
    const bool is_link = archive_entry_symlink(entry) != nullptr || archive_entry_hardlink(entry) != nullptr;
    if (is_link || (type != AE_IFREG && type != AE_IFDIR)) {
        return make_error("the update archive entry \"" + name.generic_string() +
                          "\" is not a regular file or a folder");
    }
    return {};
}

// target_dir as an absolute path whose parents are resolved, so it holds no symbolic link.
Result<fs::path> resolved_target(const fs::path& target_dir) {
    std::error_code ec;
    fs::path target = fs::absolute(target_dir, ec).lexically_normal();
    if (ec) {
        return make_error("cannot resolve " + target_dir.string() + ": " + ec.message());
    }
    if (!target.has_filename()) {
        target = target.parent_path();
    }
    const fs::path name = target.filename();
    if (name.empty() || name == "." || name == ".." || target == target.root_path() ||
        target_dir.lexically_normal() == "." || target_dir.lexically_normal() == "..") {
        return make_error("the unpack folder " + target_dir.string() + " is not a folder of its own");
    }
    const fs::path parent = fs::weakly_canonical(target.parent_path(), ec);
    if (ec) {
        return make_error("cannot resolve " + target_dir.string() + ": " + ec.message());
    }
    return parent / name;
}

// Little-endian fields of the ZIP format.
std::uint64_t read_le(const std::string& bytes, std::size_t at, int width) {
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

Result<std::string> read_range(std::ifstream& in, std::uint64_t offset, std::uint64_t length) {
    std::string bytes(static_cast<std::size_t>(length), '\0');
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    if (!in.read(bytes.data(), static_cast<std::streamsize>(length))) {
        return make_error("the update is not a ZIP archive: it ends too early");
    }
    return bytes;
}

// Counts what is written against both limits as it goes: the sizes an entry declares are not trusted.
struct Budget {
    const UnpackLimits& limits;
    std::uint64_t total = 0;
};

Result<void> check_budget(std::uint64_t entry_bytes, const Budget& budget, const std::string& name) {
    if (entry_bytes > budget.limits.max_entry_bytes) {
        return make_error("the update archive entry \"" + name + "\" is larger than the limit of " +
                          std::to_string(budget.limits.max_entry_bytes) + " bytes");
    }
    if (budget.total + entry_bytes > budget.limits.max_total_bytes) {
        return make_error("the update unpacks to more than the limit of " +
                          std::to_string(budget.limits.max_total_bytes) + " bytes");
    }
    return {};
}

Result<void> copy_data(archive* in, archive* out, Budget& budget, const std::string& name) {
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    std::uint64_t written = 0;
    while (true) {
        const int rc = archive_read_data_block(in, &block, &size, &offset);
        if (rc == ARCHIVE_EOF) {
            budget.total += written;
            return {};
        }
        if (rc != ARCHIVE_OK) {
            return make_error("cannot read the update archive: " + archive_message(in, "read error"));
        }
        // offset + size is where the entry's data reaches, holes included.
        written = std::max<std::uint64_t>(written,
                                          static_cast<std::uint64_t>(std::max<la_int64_t>(offset, 0)) + size);
        if (auto within = check_budget(written, budget, name); !within) {
            return within;
        }
        if (archive_write_data_block(out, block, size, offset) != ARCHIVE_OK) {
            return make_error("cannot unpack the update: " + archive_message(out, "write error"));
        }
    }
}

}  // namespace

Result<std::vector<std::string>> stored_entry_names(const fs::path& zip_path) {
    std::ifstream in(zip_path, std::ios::binary);
    std::error_code ec;
    const std::uint64_t size = fs::file_size(zip_path, ec);
    if (!in || ec) {
        return make_error("cannot open the update archive " + zip_path.string());
    }
    // The end record: 22 bytes and a comment of at most 65535, at the end of the file.
    constexpr std::uint64_t kEndRecord = 22;
    const std::uint64_t tail_length = std::min<std::uint64_t>(size, kEndRecord + 65535);
    auto tail = read_range(in, size - tail_length, tail_length);
    if (!tail) {
        return make_error(tail.error());
    }
    std::size_t end = std::string::npos;
    for (std::size_t at = tail->size() >= kEndRecord ? tail->size() - kEndRecord + 1 : 0; at-- > 0;) {
        if (read_le(*tail, at, 4) == 0x06054b50) {
            end = at;
            break;
        }
    }
    if (end == std::string::npos) {
        return make_error("the update is not a ZIP archive: it has no central directory");
    }
    std::uint64_t count = read_le(*tail, end + 10, 2);
    std::uint64_t cd_size = read_le(*tail, end + 12, 4);
    std::uint64_t cd_offset = read_le(*tail, end + 16, 4);
    if (count == 0xffff || cd_size == 0xffffffff || cd_offset == 0xffffffff) {
        // ZIP64: a locator just before the end record points to the 64-bit end record.
        const std::uint64_t end_at = size - tail_length + end;
        if (end_at < 20) {
            return make_error("the update is not a ZIP archive: its ZIP64 record is missing");
        }
        auto locator = read_range(in, end_at - 20, 20);
        if (!locator || read_le(*locator, 0, 4) != 0x07064b50) {
            return make_error("the update is not a ZIP archive: its ZIP64 record is missing");
        }
        auto record = read_range(in, read_le(*locator, 8, 8), 56);
        if (!record || read_le(*record, 0, 4) != 0x06064b50) {
            return make_error("the update is not a ZIP archive: its ZIP64 record is damaged");
        }
        count = read_le(*record, 32, 8);
        cd_size = read_le(*record, 40, 8);
        cd_offset = read_le(*record, 48, 8);
    }
    // 46 bytes is the least a directory entry takes, so the count cannot exceed what the size holds.
    if (cd_offset > size || cd_size > size - cd_offset || count > cd_size / 46) {
        return make_error("the update is not a ZIP archive: its central directory is damaged");
    }
    auto directory = read_range(in, cd_offset, cd_size);
    if (!directory) {
        return make_error(directory.error());
    }
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(count));
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (directory->size() - at < 46 || read_le(*directory, at, 4) != 0x02014b50) {
            return make_error("the update is not a ZIP archive: its central directory is damaged");
        }
        const auto name_length = static_cast<std::size_t>(read_le(*directory, at + 28, 2));
        const auto extra_length = static_cast<std::size_t>(read_le(*directory, at + 30, 2));
        const auto comment_length = static_cast<std::size_t>(read_le(*directory, at + 32, 2));
        const std::size_t entry_length = 46 + name_length + extra_length + comment_length;
        if (directory->size() - at < entry_length) {
            return make_error("the update is not a ZIP archive: its central directory is damaged");
        }
        names.push_back(directory->substr(at + 46, name_length));
        at += entry_length;
    }
    return names;
}

Result<void> safe_unpack(const fs::path& zip_path, const fs::path& target_dir, const UnpackLimits& limits) {
    const auto target = resolved_target(target_dir);
    if (!target) {
        return make_error(target.error());
    }
    std::unique_ptr<archive, ReadCloser> in(archive_read_new());
    std::unique_ptr<archive, WriteCloser> out(archive_write_disk_new());
    if (!in || !out) {
        return make_error("cannot start unpacking the update");
    }
    archive_read_support_format_zip(in.get());
    archive_write_disk_set_options(out.get(),
                                   ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS);
#ifdef _WIN32
    const int opened = archive_read_open_filename_w(in.get(), zip_path.c_str(), std::size_t{64} * 1024);
#else
    const int opened = archive_read_open_filename(in.get(), zip_path.c_str(), std::size_t{64} * 1024);
#endif
    if (opened != ARCHIVE_OK) {
        return make_error("the update is not a ZIP archive: " + archive_message(in.get(), "cannot open it"));
    }
    // Every name as stored is checked before anything is written.
    const auto stored = stored_entry_names(zip_path);
    if (!stored) {
        return make_error(stored.error());
    }
    for (const std::string& name : *stored) {
        if (name.find('\0') != std::string::npos) {
            return make_error("the update archive has an entry whose name holds a zero byte");
        }
        if (auto checked = checked_entry_path(name.c_str()); !checked) {
            return make_error(checked.error());
        }
    }

    // Only an archive that opens replaces an earlier folder.
    std::error_code ec;
    fs::remove_all(*target, ec);
    if (ec) {
        return make_error("cannot remove the old " + target->string() + ": " + ec.message());
    }
    fs::create_directories(*target, ec);
    if (ec) {
        return make_error("cannot create " + target->string() + ": " + ec.message());
    }

    Budget budget{limits};
    while (true) {
        archive_entry* entry = nullptr;
        const int rc = archive_read_next_header(in.get(), &entry);
        if (rc == ARCHIVE_EOF) {
            break;
        }
        if (rc != ARCHIVE_OK) {
            return make_error("cannot read the update archive: " + archive_message(in.get(), "read error"));
        }
        const auto name = checked_entry_path(archive_entry_pathname(entry));
        if (!name) {
            return make_error(name.error());
        }
        if (auto type = check_entry_type(entry, *name); !type) {
            return type;
        }
        if (name->empty()) {
            continue;  // "./" names the folder itself, which exists already
        }
        const std::string shown = name->generic_string();
        if (archive_entry_size_is_set(entry) != 0 && archive_entry_size(entry) > 0) {
            if (auto within =
                    check_budget(static_cast<std::uint64_t>(archive_entry_size(entry)), budget, shown);
                !within) {
                return within;
            }
        }
        const fs::path destination = *target / *name;
#ifdef _WIN32
        archive_entry_copy_pathname_w(entry, destination.c_str());
#else
        archive_entry_copy_pathname(entry, destination.c_str());
#endif
        if (archive_write_header(out.get(), entry) != ARCHIVE_OK) {
            return make_error("cannot unpack \"" + shown +
                              "\": " + archive_message(out.get(), "write error"));
        }
        if (archive_entry_filetype(entry) == AE_IFREG) {
            if (auto copied = copy_data(in.get(), out.get(), budget, shown); !copied) {
                return copied;
            }
        }
        if (archive_write_finish_entry(out.get()) != ARCHIVE_OK) {
            return make_error("cannot unpack \"" + shown +
                              "\": " + archive_message(out.get(), "write error"));
        }
    }
    if (archive_write_close(out.get()) != ARCHIVE_OK) {
        return make_error("cannot finish unpacking the update: " + archive_message(out.get(), "write error"));
    }
    return {};
}

}  // namespace sarvik::update
