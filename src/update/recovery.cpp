#include "update/recovery.h"

#include <algorithm>
#include <set>
#include <system_error>

#include "update/updater.h"

namespace sarvik::update {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kRecoveryStem = "update-recovery";
constexpr std::string_view kRecoverySuffix = ".sarvik";

}  // namespace

bool is_recovery_file_name(std::string_view name) {
    if (name == kRecoveryFileName) {
        return true;
    }
    if (!name.starts_with(kRecoveryStem) || !name.ends_with(kRecoverySuffix)) {
        return false;
    }
    std::string_view middle = name.substr(kRecoveryStem.size());
    middle.remove_suffix(kRecoverySuffix.size());
    if (middle.size() < 2 || middle.size() > 10 || middle[0] != '-' || middle[1] == '0') {
        return false;
    }
    middle.remove_prefix(1);
    return std::all_of(middle.begin(), middle.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           middle != "1";
}

std::string free_recovery_name(const fs::path& dir) {
    std::error_code ec;
    std::string name(kRecoveryFileName);
    for (int n = 2; fs::exists(fs::symlink_status(dir / name, ec)); ++n) {
        name = std::string(kRecoveryStem) + "-" + std::to_string(n) + std::string(kRecoverySuffix);
    }
    return name;
}

std::vector<fs::path> recovery_files(const fs::path& dir) {
    std::vector<std::pair<fs::file_time_type, fs::path>> found;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (is_recovery_file_name(it->path().filename().string()) && it->is_regular_file(ec)) {
            found.emplace_back(it->last_write_time(ec), it->path());
        }
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<fs::path> paths;
    for (auto& [time, path] : found) {
        paths.push_back(std::move(path));
    }
    return paths;
}

Result<InterruptedInstall> check_interrupted_install(const fs::path& dir, std::string_view exe_name,
                                                     std::chrono::seconds min_age) {
    InterruptedInstall found;
    const fs::path old_dir = dir / std::string(kOldDirName);
    const fs::path new_dir = dir / std::string(kUnpackDirName);
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(old_dir, ec))) {
        return found;
    }
    const auto changed = fs::last_write_time(old_dir, ec);
    if (!ec && fs::file_time_type::clock::now() - changed < min_age) {
        found.state = Interrupted::Running;
        return found;
    }
    // The items still to move in, and those set aside (folders moved, files copied).
    std::set<std::string> waiting;
    std::set<std::string> folders;
    for (fs::directory_iterator it(new_dir, ec), end; !ec && it != end; it.increment(ec)) {
        waiting.insert(it->path().filename().string());
        if (it->is_directory(ec)) {
            folders.insert(it->path().filename().string());
        }
    }
    std::set<std::string> kept;
    bool folder_kept = false;
    for (fs::directory_iterator it(old_dir, ec), end; !ec && it != end; it.increment(ec)) {
        kept.insert(it->path().filename().string());
        if (it->is_directory(ec)) {
            folders.insert(it->path().filename().string());
            folder_kept = true;
        }
    }
    const auto remove = [&](const fs::path& path) {
        std::error_code ignored;
        fs::remove_all(path, ignored);
        return !fs::exists(fs::symlink_status(path, ignored));
    };
    if (waiting.empty()) {
        // Everything new is in place: only the leftovers were still to go.
        for (const fs::path& leftover : {old_dir, new_dir, dir / std::string(kArchiveName),
                                         dir / std::string(kProbeFileName), dir / "update.bat"}) {
            if (!remove(leftover)) {
                return make_error("cannot remove " + leftover.string());
            }
        }
        found.state = Interrupted::Finished;
        return found;
    }
    // Only copies were made when every item set aside is still waiting and still in its place: a script
    // that moves the old items aside (update.sh) leaves no old item at the root.
    const bool nothing_replaced =
        !folder_kept && std::all_of(kept.begin(), kept.end(), [&](const std::string& name) {
            std::error_code missing;
            return waiting.count(name) != 0 && fs::exists(fs::symlink_status(dir / name, missing));
        });
    if (nothing_replaced) {
        // Only copies were made: the old program stands as it was.
        if (!remove(old_dir)) {
            return make_error("cannot remove " + old_dir.string());
        }
        found.state = Interrupted::Undone;
        return found;
    }
    found.state = Interrupted::Resume;
    found.plan.exe_name = std::string(exe_name);
    std::set<std::string> items = waiting;
    items.insert(kept.begin(), kept.end());
    items.insert(found.plan.exe_name);
    for (const std::string& name : items) {
        if (auto checked = check_item_name(name); !checked) {
            return make_error(checked.error());
        }
        found.plan.items.push_back(name);
        if (folders.count(name) != 0) {
            found.plan.folders.push_back(name);
        }
    }
    return found;
}

Result<bool> resume_interrupted_install(const fs::path& dir, std::string_view exe_name) {
    auto found = check_interrupted_install(dir, exe_name);
    if (!found) {
        return make_error(found.error());
    }
    if (found->state != Interrupted::Resume) {
        return false;
    }
#ifdef _WIN32
    InstallPlan& plan = found->plan;
    if (const auto jobs = recovery_files(dir); !jobs.empty()) {
        plan.recovery_name = jobs.front().filename().string();
    }
    auto script = write_install_script(dir, plan);
    if (!script) {
        return make_error(script.error());
    }
    if (auto launched = launch_install_script(*script); !launched) {
        return make_error(launched.error());
    }
    return true;
#else
    return false;
#endif
}

}  // namespace sarvik::update
