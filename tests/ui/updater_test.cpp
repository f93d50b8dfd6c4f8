// The update offer in the title bar against a real HTTPS server on 127.0.0.1: a newer signed release is
// announced, downloaded with a moving bar, verified, unpacked and handed to the install script; a bad one
// ends in the error box with the program still usable.
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <deque>
#include <filesystem>
#include <set>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "files/project_file.h"
#include "sarvik/build_config.h"
#include "support/https_server.h"
#include "support/minisign_tool.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"
#include "ui/gauge_data.h"
#include "ui_fixture.h"
#include "update/install_script.h"
#include "update/signature.h"

extern char** environ;

namespace sarvik::test {
namespace {

namespace fs = std::filesystem;
using test::HttpsServer;
using test::MinisignKey;
using test::ZipBuilder;

class Updater : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        previous_cwd_ = fs::current_path();
        fs::create_directories(site.path() / "keys");
        key = test::make_minisign_key(site.path() / "keys", "publisher");
        fs::current_path(work.path());
    }
    void TearDown() override {
        app.reset();
        if (old_program > 0) {
            kill(old_program, SIGKILL);
            waitpid(old_program, nullptr, 0);
        }
        fs::current_path(previous_cwd_);
        WindowTest::TearDown();
    }
    void publish(const std::string& version, const std::string& signed_version,
                 const std::string& program_text = "new program", int mode = 0755) {
        write_file(site / "version.json", "{\"sarvik\": {\"version\": \"" + version + "\", \"url\": \"" +
                                              server.url("app.zip") + "\"}}");
        ZipBuilder()
            .file(build::kExeName, program_text, mode)
            .dir("_internal")
            .file("_internal/lib.dat", std::string(100'000, 'x'))
            .write(site / "app.zip");
        write_file(site / "app.zip.minisig", test::minisign_sign(site / "app.zip", key,
                                                                 "version:" + signed_version + " platform:" +
                                                                     std::string(update::kThisPlatform)));
    }
    void start(bool real_launch = false) {
        AppOptions options;
        options.check_for_updates = true;
        options.manifest_url = server.url("version.json");
        options.ca_file = server.ca_file();
        options.public_key = key.public_key;
        options.program_dir = program.path();
        options.install_wait_pid = old_program;
        options.count_other_instances = [this] {
            const int n = other_windows.empty() ? 0 : other_windows.front();
            if (!other_windows.empty()) {
                other_windows.pop_front();
            }
            return n;
        };
        if (!real_launch) {
            options.launch_script = [this](const fs::path& script) {
                launched = script;
                return Result<void>{};
            };
        }
        app = std::make_unique<SarvikApp>(dialogs, QStringList{"sarvik"}, options);
        app->show();
    }
    // Waits for the check to end; true when it announced a version.
    bool announced() {
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return app->updater_state != SarvikApp::UpdaterState::Checking; }, 15000));
        return app->updater_state == SarvikApp::UpdaterState::Announced && app->new_ver_label->isVisible();
    }

    // Presses "Update Now" and waits for the one error box; no script may have been started.
    void press_update_until_the_error_box() {
        app->update_btn->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.boxes.empty() || !launched.empty(); }, 10000));
        EXPECT_TRUE(launched.empty());
        ASSERT_EQ(dialogs.boxes.size(), 1u);
    }

    TempDir site;
    TempDir work;     // the working directory
    TempDir program;  // the folder of the installed program
    pid_t old_program = 0;
    HttpsServer server{site.path()};
    MinisignKey key;
    fs::path launched;
    // What the count of the program's other windows answers, one value after the other; empty: none.
    std::deque<int> other_windows;

private:
    fs::path previous_cwd_;
};

TEST_F(Updater, ANewerSignedReleaseIsAnnouncedDownloadedAndHandedToTheScript) {
    publish("1.0.10", "1.0.10");
    start();
    ASSERT_TRUE(announced());
    EXPECT_EQ(app->new_ver_label->text(), "Version 1.0.10 available!");
    ASSERT_NE(app->update_btn, nullptr);
    EXPECT_TRUE(app->update_btn->isVisible());
    app->update_btn->click();
    EXPECT_EQ(app->update_btn, nullptr);
    ASSERT_NE(app->upd_progress, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !launched.empty() || !dialogs.boxes.empty(); }, 10000));
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].text.toStdString();
    EXPECT_EQ(app->upd_progress->value(), app->upd_progress->maximum());
    EXPECT_EQ(read_file(program / "temp_update" / build::kExeName), "new program");
    EXPECT_TRUE(fs::exists(program / "temp_update" / "_internal" / "lib.dat"));
    EXPECT_EQ(launched.parent_path(), program.path());
    EXPECT_EQ(app->updater_state, SarvikApp::UpdaterState::Installing);
    EXPECT_TRUE(fs::exists(launched));
}

// Started from another folder (as a desktop launcher does), with a job open, from an archive whose
// executable carries no execute mode: the program's own folder is updated, the other one is untouched,
// the new program starts with the job, and on its start it loads the job and removes the recovery file.
TEST_F(Updater, TheInstallScriptReplacesTheProgramInItsOwnFolderAndTheJobSurvives) {
    // The new program keeps the file it is given and marks its start.
    publish("1.0.7", "1.0.7", "#!/bin/sh\ncp \"$1\" received.sarvik\necho 1.0.7 > started.txt\n", 0644);
    write_file(program / build::kExeName, "old program");
    write_file(program / "_internal" / "old.dat", "old");
    // The working directory holds what a home folder may: an "_internal" and files of the user's.
    write_file(work / "_internal" / "mine.txt", "the user's own file");
    write_file(work / build::kExeName, "the user's own program");
    write_file(work / "job.sarvik", "{}");
    // The program the script waits for, standing in for this one, which a test cannot end.
    const char* argv[] = {"sleep", "1", nullptr};
    ASSERT_EQ(posix_spawnp(&old_program, "sleep", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    start(true);
    ASSERT_TRUE(announced());
    commit({"500", "300", "1200"});
    ASSERT_EQ(row_count(), 2);
    app->project_name->setText("Tower B");
    app->update_btn->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return app->updater_state == SarvikApp::UpdaterState::Installing || !dialogs.boxes.empty(); },
        10000));
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].text.toStdString();
    const std::string recovered = read_file(program / std::string(update::kRecoveryFileName));
    EXPECT_NE(recovered.find("Tower B"), std::string::npos) << recovered;
    EXPECT_NE(recovered.find("\"Length\": 1200"), std::string::npos) << recovered;
    waitpid(old_program, nullptr, 0);
    old_program = 0;

    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(program / "started.txt"); }, 15000));
    EXPECT_EQ(read_file(program / "started.txt"), "1.0.7\n");
    EXPECT_EQ(read_file(program / "received.sarvik"), recovered);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fs::exists(program / "update.sh"); }, 5000));
    EXPECT_NE(fs::status(program / build::kExeName).permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(read_file(program / "_internal" / "lib.dat"), std::string(100'000, 'x'));
    EXPECT_FALSE(fs::exists(program / "_internal" / "old.dat"));
    for (const char* gone : {"temp_update", "update_old", "update.zip"}) {
        EXPECT_FALSE(fs::exists(program / gone)) << gone;
    }
    // The other folder is as it was.
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(work.path())) {
        names.insert(fs::relative(e.path(), work.path()).generic_string());
    }
    EXPECT_EQ(names,
              (std::set<std::string>{"_internal", "_internal/mine.txt", build::kExeName, "job.sarvik"}));
    EXPECT_EQ(read_file(work / "_internal" / "mine.txt"), "the user's own file");
    EXPECT_EQ(read_file(work / build::kExeName), "the user's own program");

    // The next start loads the job from the recovery file, then removes that file.
    app.reset();
    AppOptions next;
    next.check_for_updates = false;
    next.program_dir = program.path();
    const QString path = QString::fromStdString((program / std::string(update::kRecoveryFileName)).string());
    app = std::make_unique<SarvikApp>(dialogs, QStringList{"sarvik", path}, next);
    app->show();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !fs::exists(program / std::string(update::kRecoveryFileName)); }, 5000));
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].text.toStdString();
    EXPECT_EQ(app->project_name->text(), "Tower B");
    EXPECT_EQ(row_count(), 2);
}

// A project of that name elsewhere is the user's own, loaded and left in place.
TEST_F(Updater, OnlyTheProgramsRecoveryFileIsRemoved) {
    TempDir other;
    {
        AppOptions quiet;
        quiet.check_for_updates = false;
        SarvikApp maker(dialogs, QStringList{"sarvik"}, quiet);
        maker.row_data_storage.clear();
        ASSERT_TRUE(save_project_file(other / std::string(update::kRecoveryFileName), maker.row_data_storage,
                                      GAUGE_DATA, JobSettings{"Mine", "Low Pressure", "mm", "15"}));
    }
    AppOptions options;
    options.check_for_updates = false;
    options.program_dir = program.path();
    const QString path = QString::fromStdString((other / std::string(update::kRecoveryFileName)).string());
    app = std::make_unique<SarvikApp>(dialogs, QStringList{"sarvik", path}, options);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->project_name->text() == "Mine"; }, 5000));
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(fs::exists(other / std::string(update::kRecoveryFileName)));
}

// Before anything closes, the window asks for the program's other windows to be closed: while one stays
// open nothing installs; once it is closed the update goes on. A job an earlier update saved is kept and
// this one's gets a name of its own.
TEST_F(Updater, AnotherWindowIsClosedFirstAndAnEarlierJobIsNeverOverwritten) {
    publish("1.0.7", "1.0.7");
    other_windows = {1};
    start();
    // Written once the window is up, so that its start does not offer it.
    write_file(program / std::string(update::kRecoveryFileName), "the job of an earlier update");
    ASSERT_TRUE(announced());
    app->update_btn->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.boxes.empty() || !launched.empty(); }, 10000));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, "question");
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith("Another Sarvik window from this folder is still open"))
        << dialogs.boxes[0].text.toStdString();
    EXPECT_TRUE(launched.empty());
    EXPECT_EQ(app->updater_state, SarvikApp::UpdaterState::Failed);
    EXPECT_FALSE(fs::exists(program / "update-recovery-2.sarvik"));

    // Asked again while the other window is still open, then it is closed.
    dialogs.boxes.clear();
    other_windows = {1, 1, 0};
    dialogs.answers = {true, true};
    const fs::path earlier = program / std::string(update::kRecoveryFileName);
    fs::rename(earlier, work / "earlier.sarvik");
    start();
    fs::rename(work / "earlier.sarvik", earlier);
    ASSERT_TRUE(announced());
    app->project_name->setText("Tower D");
    app->update_btn->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !launched.empty() || app->updater_state == SarvikApp::UpdaterState::Failed; }, 10000));
    EXPECT_EQ(dialogs.boxes.size(), 2u);
    ASSERT_FALSE(launched.empty());
    EXPECT_EQ(read_file(program / std::string(update::kRecoveryFileName)), "the job of an earlier update");
    EXPECT_NE(read_file(program / "update-recovery-2.sarvik").find("Tower D"), std::string::npos);
    EXPECT_NE(read_file(launched).find("update-recovery-2.sarvik"), std::string::npos);
}

// A job an update saved is offered at the next start that opens no project; a start by the script that
// gave up says why nothing was installed.
TEST_F(Updater, AStartOffersASavedJobAndSaysWhyAnUpdateWasNotInstalled) {
    AppOptions options;
    options.check_for_updates = false;
    options.program_dir = program.path();
    const fs::path saved = program / "update-recovery-2.sarvik";
    {
        SarvikApp maker(dialogs, QStringList{"sarvik"}, options);
        ASSERT_TRUE(save_project_file(saved, maker.row_data_storage, GAUGE_DATA,
                                      JobSettings{"Tower E", "Low Pressure", "mm", "15"}));
    }
    dialogs.boxes.clear();
    for (bool open : {false, true}) {
        dialogs.answers = {open};
        app = std::make_unique<SarvikApp>(dialogs, QStringList{"sarvik"}, options);
        app->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.boxes.empty(); }, 5000)) << open;
        EXPECT_EQ(dialogs.boxes[0].title, "Recovered Job");
        EXPECT_NE(dialogs.boxes[0].text.indexOf("update-recovery-2.sarvik"), -1);
        QTest::qWait(50);
        EXPECT_EQ(app->project_name->text() == "Tower E", open);
        EXPECT_EQ(fs::exists(saved), !open);
        dialogs.boxes.clear();
    }

    for (std::string_view reason : {update::kNotInstalledBusy, update::kNotInstalledFailed}) {
        ASSERT_TRUE(save_project_file(saved, app->row_data_storage, GAUGE_DATA,
                                      JobSettings{"Tower F", "Low Pressure", "mm", "15"}));
        dialogs.boxes.clear();
        app = std::make_unique<SarvikApp>(
            dialogs,
            QStringList{
                "sarvik", QString::fromStdString(saved.string()),
                QString::fromStdString(std::string(update::kNotInstalledOption) + std::string(reason))},
            options);
        app->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.boxes.empty(); }, 5000));
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].kind, "error");
        const std::string text = dialogs.boxes[0].text.toStdString();
        EXPECT_TRUE(text.starts_with(reason == update::kNotInstalledBusy
                                         ? "Update not installed: another Sarvik window is still open"
                                         : "Update not installed: the new program files could not be put"))
            << text;
        EXPECT_EQ(app->project_name->text(), "Tower F");
        EXPECT_FALSE(fs::exists(saved));
    }
}

TEST_F(Updater, TheSameOrAnOlderVersionIsNotAnnounced) {
    for (const char* v : {"1.0.6", "1.0.6.0", "1.0.5", "not a version"}) {
        publish(v, v);
        start();
        EXPECT_FALSE(announced()) << v;
        EXPECT_EQ(app->updater_state, SarvikApp::UpdaterState::Quiet) << v;
        EXPECT_FALSE(app->new_ver_label->isVisible());
        EXPECT_TRUE(dialogs.boxes.empty());
    }
}

TEST_F(Updater, AReplayedOldSignatureFailsWithTheErrorBox) {
    publish("1.0.7", "1.0.6");  // an old release's signature offered as the new one
    start();
    ASSERT_TRUE(announced());
    ASSERT_NO_FATAL_FAILURE(press_update_until_the_error_box());
    EXPECT_EQ(dialogs.boxes[0].title, "Error");
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith("Update failed: ")) << dialogs.boxes[0].text.toStdString();
    EXPECT_FALSE(fs::exists(program / "temp_update" / build::kExeName));
    EXPECT_FALSE(fs::exists(program / "update.zip"));
    EXPECT_EQ(app->update_btn, nullptr);
    EXPECT_EQ(app->updater_state, SarvikApp::UpdaterState::Failed);
    // The window goes on working.
    commit({"500", "300", "1200"});
    EXPECT_EQ(row_count(), 2);
}

}  // namespace
}  // namespace sarvik::test
