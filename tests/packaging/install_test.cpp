// `cmake --install` of the build into a fresh prefix: every file in place, the installed companion finds
// its pictures and logo from its own location, and the desktop files pass the validators and register the
// project file type.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "model/duct.h"
#include "packaging/installed_build.h"
#include "packaging/packaging_files.h"
#include "sarvik/build_config.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace sarvik::test {
namespace {

namespace fs = std::filesystem;

const std::string kExample = std::string(SARVIK_EXAMPLES) + "/riverside-clinic.sarvik";

using Installed = InstalledBuild;

// The pictures of a PDF as pdfimages lists them: "WIDTHxHEIGHT" of each image (soft masks left out).
std::vector<std::string> pdf_images(const fs::path& pdf) {
    ProcessResult r = run_process(SARVIK_PDFIMAGES, {"-list", pdf.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> images;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string page, num, type, width, height;
        if (fields >> page >> num >> type >> width >> height && type == "image") {
            images.push_back(width + "x" + height);
        }
    }
    return images;
}

TEST_F(Installed, HoldsTheProgramsTheirResourcesAndTheDesktopFiles) {
    for (const std::string& f : installed_files()) {
        EXPECT_TRUE(fs::is_regular_file(at(f))) << f;  // follows the font's link to the system's copy
    }
    EXPECT_EQ(fs::status(at("bin/sarvik-cli")).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
}

TEST_F(Installed, TheCompanionsReportCarriesTheLogoAndEveryPicture) {
    TempDir elsewhere;  // a working directory without resources
    ScopedWorkingDir cwd(elsewhere.path());
    ProcessResult r = run_process(at("bin/sarvik-cli").string(), {"pdf", kExample, "report.pdf"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> images = pdf_images(elsewhere / "report.pdf");
    // The logo heads every page: the example's table and the eleven types' legend fill two.
    EXPECT_EQ(std::count(images.begin(), images.end(), "256x256"), 2) << "the logo";
    EXPECT_EQ(std::count(images.begin(), images.end(), "500x300"), static_cast<long>(DUCT_TYPES.size()))
        << "one picture per duct type in the legend";

    // The same program away from its share folder finds nothing, so the pictures above came from there.
    fs::create_directories(elsewhere / "bare/bin");
    fs::copy_file(at("bin/sarvik-cli"), elsewhere / "bare/bin/sarvik-cli");
    ProcessResult bare =
        run_process((elsewhere / "bare/bin/sarvik-cli").string(), {"pdf", kExample, "bare.pdf"});
    ASSERT_EQ(bare.status, 0) << bare.err;
    EXPECT_TRUE(pdf_images(elsewhere / "bare.pdf").empty());
}

TEST_F(Installed, DesktopEntryAndMetainfoPassTheirValidators) {
    const std::string id = build::kAppId;
    ProcessResult entry =
        run_process(SARVIK_DESKTOP_FILE_VALIDATE, {at("share/applications/" + id + ".desktop").string()});
    EXPECT_EQ(entry.status, 0) << entry.out << entry.err;
    EXPECT_EQ(entry.out + entry.err, "");

    ProcessResult meta = run_process(
        SARVIK_APPSTREAMCLI, {"validate", "--no-net", at("share/metainfo/" + id + ".metainfo.xml").string()});
    EXPECT_EQ(meta.status, 0) << meta.out << meta.err;

    // The entry opens project files with the window and names the installed icon.
    const std::string desktop = read_file(at("share/applications/" + id + ".desktop"));
    EXPECT_NE(desktop.find("\nExec=sarvik %f\n"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("\nMimeType=application/x-sarvik-project;\n"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("\nIcon=" + id + "\n"), std::string::npos) << desktop;
}

TEST_F(Installed, TheFileTypeMatchesSarvikFilesInAnyCaseAsJsonAndOpensInSarvik) {
    const fs::path mime = at("share/mime");
    ProcessResult r = run_process(SARVIK_UPDATE_MIME_DATABASE, {mime.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // A glob without case-sensitive="true" matches any letter case.
    EXPECT_NE(read_file(mime / "globs2").find(":application/x-sarvik-project:*.sarvik\n"), std::string::npos)
        << read_file(mime / "globs2");
    EXPECT_NE(read_file(mime / "subclasses").find("application/x-sarvik-project application/json\n"),
              std::string::npos)
        << read_file(mime / "subclasses");

    // What a double click asks the desktop: the type of the file and the program for that type, with only
    // the installed tree and the system's data in view, once the entries are indexed as the package's
    // triggers index them.
    ProcessResult indexed = run_process(SARVIK_UPDATE_DESKTOP_DATABASE, {at("share/applications").string()});
    ASSERT_EQ(indexed.status, 0) << indexed.err;
    TempDir home;
    const std::vector<std::string> env = {"PATH=" + at("bin").string() + ":/usr/bin:/bin",
                                          "XDG_DATA_DIRS=" + at("share").string() + ":/usr/share",
                                          "XDG_DATA_HOME=" + (home / "data").string(),
                                          "XDG_CONFIG_HOME=" + (home / "config").string(), "LC_ALL=C.UTF-8"};
    auto gio = [&](std::vector<std::string> args) {
        args.insert(args.begin(), SARVIK_GIO);
        args.insert(args.begin(), env.begin(), env.end());
        return run_process("/usr/bin/env", args);
    };
    write_file(home / "Riverside.SARVIK", read_file(kExample));
    ProcessResult type = gio({"info", "-a", "standard::content-type", (home / "Riverside.SARVIK").string()});
    ASSERT_EQ(type.status, 0) << type.err;
    EXPECT_NE(type.out.find("standard::content-type: application/x-sarvik-project\n"), std::string::npos)
        << type.out;
    ProcessResult handler = gio({"mime", "application/x-sarvik-project"});
    ASSERT_EQ(handler.status, 0) << handler.err;
    const std::string first_line = handler.out.substr(0, handler.out.find('\n'));
    EXPECT_EQ(first_line.rfind("Default application for ", 0), 0u) << handler.out;
    EXPECT_TRUE(first_line.ends_with(std::string(": ") + build::kAppId + ".desktop")) << handler.out;
}

}  // namespace
}  // namespace sarvik::test
