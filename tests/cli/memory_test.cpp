// sarvik-cli's commands when the memory runs out: every allocation of a command is made to fail in turn,
// and each time the command ends with status 1 and one line on standard error, with every file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "common/resource_dir.h"
#include "support/failing_allocations.h"
#include "support/temp_dir.h"

namespace sarvik::test {
namespace {

namespace fs = std::filesystem;

// A stream buffer into a string reserved up front, so that writing to it allocates nothing: the program's
// own standard output and error do not either, and only the command's allocations are to fail.
class ReservedBuffer : public std::streambuf {
public:
    ReservedBuffer() { text.reserve(1 << 20); }
    std::string text;

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) {
            return traits_type::not_eof(c);
        }
        char ch = traits_type::to_char_type(c);
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        if (text.size() + static_cast<std::size_t>(n) > text.capacity()) {
            return 0;
        }
        text.append(s, static_cast<std::size_t>(n));
        return n;
    }
};

// Every file of the folder with its bytes.
std::map<std::string, std::string> folder(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir)) {
        files[e.path().filename().string()] = read_file(e.path());
    }
    return files;
}

TEST(CliMemory, RunningOutOfMemoryAnywhereInACommandIsOneLineAndStatusOne) {
    TempDir dir;
    const std::string job = (dir / "job.sarvik").string();
    write_file(
        job,
        R"j({"rows": {"id_a": {"type": "Elbow", "vals": {"Width": 500, "Height": 300, )j"
        R"j("Radius": 150, "Angle": 90, "Vanes (Qty)": 2}, "input_unit": "mm", "tag": "AHU-01"}, )j"
        R"j("id_b": {"type": "Round Duct", "vals": {"Diameter": 400, "Length": 1000.5}, "tag": "EF-1"}, )j"
        R"j("id_c": {"type": "Straight Duct", "vals": {"Width": 600, "Height": 400, "Length": 1200}}}, )j"
        R"j("settings": {"project_name": "P", "pressure": "Low Pressure", "unit": "mm", )j"
        R"j("wastage": 15}})j");
    write_file(dir / "old.csv", "old csv");
    write_file(dir / "old.sarvik", "old project");
    const cli::Environment env{find_resource_dir(), "https://example.com", "1.0.6"};
    // Each command with the step between the allocations made to fail: every one, but for the report,
    // whose fonts and pictures make some 1,500 allocations a run, where every seventh is.
    struct Command {
        std::vector<std::string> args;
        long step = 1;
    };
    const std::vector<Command> commands = {
        {{"table", job}},
        {{"totals", job, "--unit", "Inch"}},
        {{"check", job}},
        {{"csv", job, (dir / "old.csv").string()}},
        {{"csv", job, (dir / "new.csv").string()}},
        {{"pdf", job, (dir / "new.pdf").string()}, 7},
        {{"resave", job, (dir / "old.sarvik").string()}},
        {{"resave", job, "-"}},
        {{"explain", job}},
        {{"materials", job}},
        {{"compare", job}},
    };
    const auto files_before = folder(dir.path());
    for (const auto& [args, step] : commands) {
        const std::string name = args[0] + " " + args.back();
        int failures = 0;
        for (long n = 0;; n += step) {
            std::istringstream in;
            ReservedBuffer out_buffer;
            ReservedBuffer err_buffer;
            std::ostream out(&out_buffer);
            std::ostream err(&err_buffer);
            fail_allocation(n);
            int status = cli::run(args, env, in, out, err);
            const bool failed = allocation_failed();
            const std::string& line = err_buffer.text;
            if (!failed) {
                // Fewer than n allocations: none failed, so the command did its work.
                EXPECT_EQ(status, 0) << name << ": " << line;
                break;
            }
            ++failures;
            ASSERT_EQ(status, 1) << name << ", allocation " << n << " failed: " << line;
            ASSERT_TRUE(line.ends_with("the memory ran out\n"))
                << name << ", allocation " << n << ": " << line;
            ASSERT_EQ(line.find('\n'), line.size() - 1) << name << ": " << line;
            ASSERT_EQ(folder(dir.path()), files_before) << name << ", allocation " << n;
        }
        EXPECT_GT(failures, 20) << name;
        // What the command writes is made again by the next command of the same kind.
        fs::remove(dir / "new.csv");
        fs::remove(dir / "new.pdf");
        write_file(dir / "old.csv", "old csv");
        write_file(dir / "old.sarvik", "old project");
    }
}

}  // namespace
}  // namespace sarvik::test
