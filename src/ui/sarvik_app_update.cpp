// The main window's updater: the start-up check and the download run on daemon workers that touch no
// window state; each result comes back to the UI thread as a queued call carrying its own values.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <thread>

#include "common/executable_dir.h"
#include "files/project_file.h"
#include "sarvik/build_config.h"
#include "ui/file_paths.h"
#include "ui/gauge_data.h"
#include "ui/qt_text.h"
#include "ui/sarvik_app.h"
#include "update/check.h"
#include "update/install_script.h"
#include "update/updater.h"

namespace sarvik {
namespace {

constexpr int kProgressSteps = 1000;

// Runs `call` on the UI thread unless the window has gone meanwhile.
template <class F>
void post_to_ui(const QPointer<SarvikApp>& window, F call) {
    QMetaObject::invokeMethod(
        qApp,
        [window, call = std::move(call)]() mutable {
            if (window != nullptr) {
                call(*window);
            }
        },
        Qt::QueuedConnection);
}

update::HttpOptions http_options(const AppOptions& options) {
    update::HttpOptions http;
    http.ca_file = options.ca_file;
    http.max_download_bytes = build::kMaxUpdateBytes;
    return http;
}

}  // namespace

void SarvikApp::check_for_updates() {
    UPDATE_URL = options_.manifest_url.empty()
                     ? QString("https://") + build::kUpdateHost + build::kManifestPath
                     : to_qstring(options_.manifest_url);
    if (!options_.check_for_updates) {
        updater_state = UpdaterState::Quiet;
        return;
    }
    QPointer<SarvikApp> window(this);
    std::thread([window, url = to_std(UPDATE_URL), current = to_std(CURRENT_VERSION),
                 http = http_options(options_)] {
        auto manifest = update::check_for_update(url, current, http);
        if (!manifest) {
            // Every failure of the check is silent; only the state records that it is over.
            post_to_ui(window, [](SarvikApp& app) { app.updater_state = UpdaterState::Quiet; });
            return;
        }
        post_to_ui(window, [m = *manifest](SarvikApp& app) {
            app.download_url = m.url;
            app.show_update_ui(to_qstring(m.version));
        });
    }).detach();
}

void SarvikApp::show_update_ui(const QString& new_version) {
    announced_version = new_version;
    updater_state = UpdaterState::Announced;
    new_ver_label->setText("Version " + new_version + " available!");
    new_ver_label->show();
    if (update_btn != nullptr) {
        update_btn->show();
    }
}

void SarvikApp::start_update() {
    if (update_btn != nullptr) {
        title_right_layout->removeWidget(update_btn);
        update_btn->hide();
        update_btn->deleteLater();
        update_btn = nullptr;
    }
    updater_state = UpdaterState::Downloading;
    upd_progress = new QProgressBar(title_right);
    upd_progress->setFixedWidth(150);
    upd_progress->setRange(0, kProgressSteps);
    upd_progress->setValue(0);
    upd_progress->setTextVisible(false);
    title_right_layout->insertWidget(title_right_layout->indexOf(new_ver_label) + 1, upd_progress);
    download_logic(download_url);
}

void SarvikApp::download_logic(std::string url) {
    update::UpdateOptions opts;
    opts.public_key = options_.public_key.empty() ? std::string(build::kPublisherKey) : options_.public_key;
    opts.current_version = to_std(CURRENT_VERSION);
    opts.exe_name = build::kExeName;
    opts.http = http_options(options_);
    QPointer<SarvikApp> window(this);
    opts.unpack.max_entry_bytes = build::kMaxUpdateBytes;
    opts.unpack.max_total_bytes = build::kMaxUpdateBytes;
    std::thread([window, url = std::move(url), version = to_std(announced_version), opts = std::move(opts),
                 workdir = program_folder()] {
        auto progress = [window](std::uint64_t count, std::uint64_t total) {
            if (total > 0) {
                post_to_ui(window, [count, total](SarvikApp& app) {
                    app.upd_progress->setValue(
                        static_cast<int>(std::min<std::uint64_t>(count, total) * kProgressSteps / total));
                });
            }
        };
        auto prepared = update::download_and_prepare(url, version, workdir, opts, progress);
        if (!prepared) {
            post_to_ui(window, [error = prepared.error()](SarvikApp& app) {
                app.updater_state = UpdaterState::Failed;
                app.dialogs().error(&app, "Error", "Update failed: " + to_qstring(error));
            });
            return;
        }
        post_to_ui(window, [](SarvikApp& app) { app.finalize_update(); });
    }).detach();
}

std::filesystem::path SarvikApp::program_folder() const {
    // The update replaces the installed program, so its files live beside the executable. The working
    // directory is that folder only when the program is started from its own shortcut; a launcher that
    // starts it elsewhere (often the home folder) would otherwise have the update fill and clear that
    // folder and leave the installed copy old.
    if (!options_.program_dir.empty()) {
        return options_.program_dir;
    }
    auto dir = executable_dir();
    return dir ? *dir : to_path(QCoreApplication::applicationDirPath());
}

void SarvikApp::finalize_update() {
    // Any failure leaves the program open, as it was, and says why.
    auto fail = [this](const std::string& error) {
        updater_state = UpdaterState::Failed;
        dialogs().error(this, "Error", "Update failed: " + to_qstring(error));
    };
    const std::filesystem::path dir = program_folder();
    auto plan = update::plan_install(dir, build::kExeName);
    if (!plan) {
        fail(plan.error());
        return;
    }
    // The open job goes with the update: saved here exactly as Save Project writes it, reopened by the
    // program the script starts.
    const std::filesystem::path recovery = dir / std::string(update::kRecoveryFileName);
    JobSettings settings{to_std(project_name->text()), pressure(), unit(), wastage_text()};
    if (auto saved = save_project_file(recovery, row_data_storage, GAUGE_DATA, settings); !saved) {
        fail("cannot save the open job for the new version: " + saved.error());
        return;
    }
    plan->recovery_name = std::string(update::kRecoveryFileName);
    plan->old_pid = options_.install_wait_pid > 0 ? options_.install_wait_pid
                                                  : static_cast<long>(QCoreApplication::applicationPid());
    auto script = update::write_install_script(dir, *plan);
    auto launched = !script                  ? Result<void>(make_error(script.error()))
                    : options_.launch_script ? options_.launch_script(*script)
                                             : update::launch_install_script(*script);
    if (!launched) {
        std::error_code ec;
        std::filesystem::remove(recovery, ec);
        fail(launched.error());
        return;
    }
    updater_state = UpdaterState::Installing;
    QCoreApplication::exit(0);
}

void SarvikApp::remove_recovery_file(const QString& path) const {
    // Only the file an update left in the program's folder, recognised by its fixed name; any other
    // project given on the command line stays.
    const QFileInfo file(path);
    if (file.fileName() != to_qstring(update::kRecoveryFileName)) {
        return;
    }
    std::error_code ec;
    const auto folder = std::filesystem::weakly_canonical(program_folder(), ec);
    if (ec || to_path(file.absoluteDir().canonicalPath()) != folder) {
        return;
    }
    std::filesystem::remove(folder / std::string(update::kRecoveryFileName), ec);
}

}  // namespace sarvik
