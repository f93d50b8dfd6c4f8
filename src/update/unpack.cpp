#include "update/unpack.h"

#include <archive.h>
#include <archive_entry.h>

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

// target_dir as a path below the working directory, resolving symbolic links among its parents.
Result<fs::path> path_below_working_dir(const fs::path& target_dir) {
    std::error_code ec;
    const fs::path cwd = fs::weakly_canonical(fs::current_path(ec), ec);
    if (ec) {
        return make_error("cannot find the working directory: " + ec.message());
    }
    fs::path target = fs::absolute(target_dir, ec).lexically_normal();
    if (!target.has_filename()) {
        target = target.parent_path();
    }
    const fs::path parent = fs::weakly_canonical(target.parent_path(), ec);
    if (ec) {
        return make_error("cannot resolve " + target_dir.string() + ": " + ec.message());
    }
    const fs::path relative = (parent / target.filename()).lexically_relative(cwd);
    if (relative.empty() || relative == "." || *relative.begin() == "..") {
        return make_error("the unpack folder " + target_dir.string() +
                          " is not inside the working directory");
    }
    return relative;
}

Result<void> copy_data(archive* in, archive* out) {
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    while (true) {
        const int rc = archive_read_data_block(in, &block, &size, &offset);
        if (rc == ARCHIVE_EOF) {
            return {};
        }
        if (rc != ARCHIVE_OK) {
            return make_error("cannot read the update archive: " + archive_message(in, "read error"));
        }
        if (archive_write_data_block(out, block, size, offset) != ARCHIVE_OK) {
            return make_error("cannot unpack the update: " + archive_message(out, "write error"));
        }
    }
}

}  // namespace

Result<void> safe_unpack(const fs::path& zip_path, const fs::path& target_dir) {
    const auto target = path_below_working_dir(target_dir);
    if (!target) {
        return make_error(target.error());
    }
    std::unique_ptr<archive, ReadCloser> in(archive_read_new());
    std::unique_ptr<archive, WriteCloser> out(archive_write_disk_new());
    if (!in || !out) {
        return make_error("cannot start unpacking the update");
    }
    archive_read_support_format_zip(in.get());
    archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                  ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS |
                                                  ARCHIVE_EXTRACT_SECURE_SYMLINKS);
#ifdef _WIN32
    const int opened = archive_read_open_filename_w(in.get(), zip_path.c_str(), 64 * 1024);
#else
    const int opened = archive_read_open_filename(in.get(), zip_path.c_str(), 64 * 1024);
#endif
    if (opened != ARCHIVE_OK) {
        return make_error("the update is not a ZIP archive: " + archive_message(in.get(), "cannot open it"));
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
        const fs::path destination = *target / *name;
#ifdef _WIN32
        archive_entry_copy_pathname_w(entry, destination.c_str());
#else
        archive_entry_copy_pathname(entry, destination.c_str());
#endif
        if (archive_write_header(out.get(), entry) != ARCHIVE_OK) {
            return make_error("cannot unpack \"" + name->generic_string() +
                              "\": " + archive_message(out.get(), "write error"));
        }
        if (archive_entry_filetype(entry) == AE_IFREG) {
            if (auto copied = copy_data(in.get(), out.get()); !copied) {
                return copied;
            }
        }
        if (archive_write_finish_entry(out.get()) != ARCHIVE_OK) {
            return make_error("cannot unpack \"" + name->generic_string() +
                              "\": " + archive_message(out.get(), "write error"));
        }
    }
    if (archive_write_close(out.get()) != ARCHIVE_OK) {
        return make_error("cannot finish unpacking the update: " + archive_message(out.get(), "write error"));
    }
    return {};
}

}  // namespace sarvik::update
