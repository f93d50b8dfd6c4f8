// The update offer in the title bar against a real HTTPS server on 127.0.0.1: a newer signed release is
// announced, downloaded with a moving bar, verified, unpacked and handed to the install script; a bad one
// ends in the error box with the program still usable.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "sarvik/build_config.h"
#include "support/https_server.h"
#include "support/minisign_tool.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"
#include "ui_fixture.h"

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
        fs::current_path(previous_cwd_);
        WindowTest::TearDown();
    }
    void publish(const std::string& version, const std::string& signed_version,
                 const std::string& program = "new program") {
        write_file(site / "version.json", "{\"sarvik\": {\"version\": \"" + version + "\", \"url\": \"" +
                                              server.url("app.zip") + "\"}}");
        ZipBuilder()
            .file(build::kExeName, program, 0755)
            .dir("_internal")
            .file("_internal/lib.dat", std::string(100'000, 'x'))
            .write(site / "app.zip");
        write_file(site / "app.zip.minisig",
                   test::minisign_sign(site / "app.zip", key, "version:" + signed_version));
    }
    void start(bool real_launch = false) {
        AppOptions options;
        options.check_for_updates = true;
        options.manifest_url = server.url("version.json");
        options.ca_file = server.ca_file();
        options.public_key = key.public_key;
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

    TempDir site;
    TempDir work;
    HttpsServer server{site.path()};
    MinisignKey key;
    fs::path launched;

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
    EXPECT_EQ(read_file(work / "temp_update" / build::kExeName), "new program");
    EXPECT_TRUE(fs::exists(work / "temp_update" / "_internal" / "lib.dat"));
    EXPECT_EQ(launched.parent_path(), fs::current_path());
    EXPECT_EQ(app->updater_state, SarvikApp::UpdaterState::Installing);
    EXPECT_TRUE(fs::exists(launched));
}

TEST_F(Updater, TheInstallScriptReplacesTheProgramAndStartsTheNewOne) {
    // The "program" of the release writes a mark where it starts, so its start can be seen.
    publish("1.0.7", "1.0.7", "#!/bin/sh\necho 1.0.7 > started.txt\n");
    write_file(work / build::kExeName, "old program");
    write_file(work / "_internal" / "old.dat", "old");
    write_file(work / "job.sarvik", "{}");
    start(true);
    ASSERT_TRUE(announced());
    app->update_btn->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return app->updater_state == SarvikApp::UpdaterState::Installing || !dialogs.boxes.empty(); },
        10000));
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].text.toStdString();
    // The script waits two seconds for the program to end, then does its work on its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(work / "started.txt"); }, 15000));
    EXPECT_EQ(read_file(work / "started.txt"), "1.0.7\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fs::exists(work / "update.sh"); }, 5000));
    EXPECT_EQ(read_file(work / "_internal" / "lib.dat"), std::string(100'000, 'x'));
    EXPECT_FALSE(fs::exists(work / "_internal" / "old.dat"));
    EXPECT_FALSE(fs::exists(work / "temp_update"));
    EXPECT_FALSE(fs::exists(work / "update.zip"));
    EXPECT_EQ(read_file(work / "job.sarvik"), "{}");  // the user's files stay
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
    app->update_btn->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.boxes.empty() || !launched.empty(); }, 10000));
    EXPECT_TRUE(launched.empty());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Error");
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith("Update failed: ")) << dialogs.boxes[0].text.toStdString();
    EXPECT_FALSE(fs::exists(work / "temp_update" / build::kExeName));
    EXPECT_EQ(app->update_btn, nullptr);
    EXPECT_EQ(app->updater_state, SarvikApp::UpdaterState::Failed);
    // The window goes on working.
    commit({"500", "300", "1200"});
    EXPECT_EQ(row_count(), 2);
}

}  // namespace
}  // namespace sarvik::test
