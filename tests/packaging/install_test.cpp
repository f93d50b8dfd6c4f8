// `cmake --install` of the build into a fresh prefix: every file in place, the installed companion finds
// its pictures and logo from its own location, and the desktop files pass the validators and register the
// project file type.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "model/duct.h"
#include "packaging/packaging_files.h"
#include "sarvik/build_config.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace sarvik::test {
namespace {

namespace fs = std::filesystem;

const std::string kExample = std::string(SARVIK_EXAMPLES) + "/riverside-clinic.sarvik";

class Installed : public testing::Test {
protected:
    void SetUp() override {
        ProcessResult r =
            run_process(SARVIK_CMAKE, {"--install", SARVIK_BUILD_DIR, "--prefix", prefix_.path()});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    }

    fs::path at(const std::string& relative) const { return prefix_ / relative; }

    TempDir prefix_;
};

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
    EXPECT_EQ(std::count(images.begin(), images.end(), "256x256"), 1) << "the logo";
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

TEST_F(Installed, TheFileTypeMatchesSarvikFilesInAnyCaseAsJson) {
    TempDir data;
    fs::create_directories(data / "mime/packages");
    fs::copy_file(at(std::string("share/mime/packages/") + build::kAppId + ".xml"),
                  data / "mime/packages/sarvik.xml");
    ProcessResult r = run_process(SARVIK_UPDATE_MIME_DATABASE, {(data / "mime").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // A glob without case-sensitive="true" matches any letter case.
    EXPECT_NE(read_file(data / "mime/globs2").find(":application/x-sarvik-project:*.sarvik\n"),
              std::string::npos)
        << read_file(data / "mime/globs2");
    EXPECT_NE(read_file(data / "mime/subclasses").find("application/x-sarvik-project application/json\n"),
              std::string::npos)
        << read_file(data / "mime/subclasses");
}

}  // namespace
}  // namespace sarvik::test
