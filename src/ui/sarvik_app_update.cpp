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
#include <QTimer>
#include <thread>

#include "common/executable_dir.h"
#include "common/operation_phrases.h"
#include "files/project_file.h"
#include "sarvik/build_config.h"
#include "ui/file_paths.h"
#include "ui/gauge_data.h"
#include "ui/narrow_row.h"
#include "ui/qt_text.h"
#include "ui/sarvik_app.h"
#include "update/check.h"
#include "update/install_script.h"
#include "update/recovery.h"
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
    // A folder the install script cannot work in is said at once, before anything is downloaded.
    if (auto folder = update::check_install_folder(program_folder()); !folder) {
        if (update_btn != nullptr) {
            title_right_layout->removeWidget(update_btn);
            update_btn->hide();
            update_btn->deleteLater();
            update_btn = nullptr;
        }
        updater_state = UpdaterState::Failed;
        dialogs().error(this, "Error", "Update failed: " + to_qstring(folder.error()));
        return;
    }
    if (update_btn != nullptr) {
        title_right_layout->removeWidget(update_btn);
        update_btn->hide();
        update_btn->deleteLater();
        update_btn = nullptr;
    }
    updater_state = UpdaterState::Downloading;
    upd_progress = new QProgressBar(title_right);
    upd_progress->setFixedWidth(150);
    title_narrow->add_widget(upd_progress, 100);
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
                app.dialogs().error(&app, "Error", to_qstring(failure_text(Operation::update, error)));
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
        dialogs().error(this, "Error", to_qstring(failure_text(Operation::update, error)));
    };
    // Another window of this program keeps its files in use, so the script could replace nothing: the
    // user closes it first, while this window and its job are still open.
    const auto others = [this] {
        return options_.count_other_instances ? options_.count_other_instances()
                                              : update::count_other_instances();
    };
    while (others() > 0) {
        if (!dialogs().question(this, "Update",
                                "Another Sarvik window from this folder is still open. Please close it "
                                "(save its job first), then choose Yes to install the update.\n\n"
                                "Choose No to keep working without installing the update now.")) {
            updater_state = UpdaterState::Failed;
            return;
        }
    }
    const std::filesystem::path dir = program_folder();
    std::error_code exists_ec;
    if (std::filesystem::exists(dir / std::string(update::kOldDirName), exists_ec)) {
        fail("an earlier update of this folder is not finished; start Sarvik again to finish it");
        return;
    }
    auto plan = update::plan_install(dir, build::kExeName);
    if (!plan) {
        fail(plan.error());
        return;
    }
    // The open job goes with the update: saved here exactly as Save Project writes it, reopened by the
    // program the script starts. A job an earlier update saved is kept: this one gets a name of its own.
    const std::string recovery_name = update::free_recovery_name(dir);
    const std::filesystem::path recovery = dir / recovery_name;
    JobSettings settings = session.settings();
    if (auto saved = save_project_file(recovery, row_data_storage, GAUGE_DATA, settings, session.rates());
        !saved) {
        fail("cannot save the open job for the new version: " + saved.error());
        return;
    }
    plan->recovery_name = recovery_name;
    plan->wait_tries = build::kUpdateWaitTries;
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
    // Only a file an update left in the program's folder, recognised by its name; any other project given
    // on the command line stays.
    const QFileInfo file(path);
    const std::string name = to_std(file.fileName());
    if (!update::is_recovery_file_name(name)) {
        return;
    }
    std::error_code ec;
    const auto folder = std::filesystem::weakly_canonical(program_folder(), ec);
    if (ec || to_path(file.absoluteDir().canonicalPath()) != folder) {
        return;
    }
    std::filesystem::remove(folder / name, ec);
}

void SarvikApp::after_update_start(const QStringList& arguments, bool opening_project) {
    const QString option = to_qstring(update::kNotInstalledOption);
    QString reason;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i).startsWith(option)) {
            reason = arguments.at(i).mid(option.size());
        }
    }
    if (!reason.isEmpty()) {
        // After the job has loaded, so that the box stands over the window with the job in it.
        QTimer::singleShot(200, this, [this, reason] {
            const QString why =
                reason == to_qstring(update::kNotInstalledBusy)
                    ? "another Sarvik window is still open, so the program files stayed in use. Close every "
                      "Sarvik window, then choose Update Now again."
                    : "the new program files could not be put in place, so this version was started again.";
            dialogs().error(this, "Error", "Update not installed: " + why + "\n\nThe open job was kept.");
        });
        return;
    }
    if (opening_project) {
        return;
    }
    // A job an update saved but no program opened (the update was cut short, or the job's file was given
    // to no program): offered once the window is up.
    // Looked for now, at the start, so that a file this window's own update writes later is not offered.
    const auto found = update::recovery_files(program_folder());
    if (found.empty()) {
        return;
    }
    QTimer::singleShot(100, this, [this, job = from_path(found.front())] {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(to_path(job), ec)) {
            return;
        }
        if (dialogs().question(this, "Recovered Job",
                               "An update saved the job that was open when it started:\n" +
                                   QDir::toNativeSeparators(job) + "\n\nOpen it now?") &&
            load_project_from_path(job, false)) {
            remove_recovery_file(job);
        }
    });
}

}  // namespace sarvik
