#include "cli/cli.h"

#include <optional>
#include <ostream>

#include "cli/estimator_commands.h"
#include "files/atomic_write.h"
#include "files/csv_export.h"
#include "files/pdf_report.h"
#include "files/project_file.h"
#include "takeoff/results_table.h"

namespace sarvik::cli {
namespace {

struct Options {
    std::optional<std::string> pressure;
    std::optional<std::string> unit;
    std::optional<std::string> wastage;
};

// The job as the window shows it after the load and the options picked after it.
struct Job {
    LoadedJob loaded;
    std::vector<TableRow> rows;
};

bool is_pressure(const std::string& p) {
    for (std::string_view c : PRESSURE_CLASSES) {
        if (c == p) {
            return true;
        }
    }
    return false;
}

// Parses "--pressure CLASS", "--unit mm|Inch", "--wastage TEXT" from args[from...].
std::optional<Options> parse_options(const std::vector<std::string>& args, std::size_t from,
                                     std::string& why) {
    Options o;
    for (std::size_t i = from; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (i + 1 >= args.size() || (a != "--pressure" && a != "--unit" && a != "--wastage")) {
            why = "unexpected argument: " + a;
            return std::nullopt;
        }
        const std::string& v = args[++i];
        if (a == "--pressure") {
            if (!is_pressure(v)) {
                why = "--pressure takes \"Low Pressure\", \"Medium Pressure\" or \"High Pressure\"";
                return std::nullopt;
            }
            o.pressure = v;
        } else if (a == "--unit") {
            if (v != "mm" && v != "Inch") {
                why = "--unit takes mm or Inch";
                return std::nullopt;
            }
            o.unit = v;
        } else {
            o.wastage = v;
        }
    }
    return o;
}

Result<Job> load(const std::string& path, const Options& o) {
    auto loaded = load_project_file(path, default_gauge_schedule());
    if (!loaded) {
        return make_error("Failed to load project: " + loaded.error());
    }
    Job job{std::move(loaded.value()), {}};
    JobSettings& s = job.loaded.settings;
    if (!o.pressure && !o.unit && !o.wastage) {
        job.rows = std::move(job.loaded.table.rows);
        return job;
    }
    s.pressure = o.pressure.value_or(s.pressure);
    s.unit = o.unit.value_or(s.unit);
    s.wastage = o.wastage.value_or(s.wastage);
    auto table = build_results_table(job.loaded.store, job.loaded.schedule, s.pressure, s.unit, s.wastage);
    if (!table) {
        return make_error("Failed to update the table: " + table.error());
    }
    job.rows = std::move(table->rows);
    return job;
}

int fail(std::ostream& err, const std::string& message) {
    err << message << '\n';
    return 1;
}

}  // namespace

std::string usage() {
    return "usage:\n"
           "  sarvik-cli table  PROJECT [--pressure CLASS] [--unit mm|Inch] [--wastage TEXT]\n"
           "  sarvik-cli csv    PROJECT OUT.csv [options]\n"
           "  sarvik-cli pdf    PROJECT OUT.pdf [options]\n"
           "  sarvik-cli totals PROJECT [options]\n"
           "  sarvik-cli check  PROJECT\n"
           "  sarvik-cli resave PROJECT OUT.sarvik\n" +
           estimator_usage() +
           "CLASS is \"Low Pressure\", \"Medium Pressure\" or \"High Pressure\"; TEXT is the Factor % "
           "text.\n";
}

int run(const std::vector<std::string>& args, const Environment& env, std::ostream& out, std::ostream& err) {
    auto bad = [&](const std::string& why) {
        if (!why.empty()) {
            err << "sarvik-cli: " << why << '\n';
        }
        err << usage();
        return 2;
    };
    if (args.empty()) {
        return bad("");
    }
    const std::string& command = args[0];
    if (is_estimator_command(command)) {
        int status = run_estimator_command(args, out, err);
        if (status == 2) {
            err << usage();
        }
        return status;
    }
    bool takes_output = command == "csv" || command == "pdf" || command == "resave";
    bool takes_options = command == "table" || command == "csv" || command == "pdf" || command == "totals";
    if (!takes_output && !takes_options && command != "check") {
        return bad("unknown command: " + command);
    }
    std::size_t positional = takes_output ? 3 : 2;
    if (args.size() < positional || (!takes_options && args.size() != positional)) {
        return bad(args.size() < positional ? "missing arguments" : "too many arguments");
    }
    std::string why;
    auto options = parse_options(args, positional, why);
    if (!options) {
        return bad(why);
    }
    auto job = load(args[1], *options);
    if (!job) {
        return fail(err, job.error());
    }
    if (command == "check") {
        out << "ok\n";
        return 0;
    }
    if (command == "table") {
        out << csv_text(job->rows);
        return 0;
    }
    if (command == "csv") {
        auto written = export_csv(args[2], job->rows);
        return written ? 0 : fail(err, "Failed to export CSV: " + written.error());
    }
    std::array<std::string, 3> labels = summary_texts(count_totals(job->rows));
    if (command == "totals") {
        for (const std::string& l : labels) {
            out << l << '\n';
        }
        return 0;
    }
    if (command == "resave") {
        auto saved =
            save_project_file(args[2], job->loaded.store, job->loaded.schedule, job->loaded.settings);
        return saved ? 0 : fail(err, "Failed to save project: " + saved.error());
    }
    ReportInput input;
    input.store = &job->loaded.store;
    input.schedule = &job->loaded.schedule;
    input.pressure = job->loaded.settings.pressure;
    input.wastage_text = job->loaded.settings.wastage;
    input.project_name = job->loaded.settings.project_name;
    input.summary_labels = labels;
    input.resource_dir = env.resource_dir;
    input.publisher_url = env.publisher_url;
    input.local_time = local_time_now();
    auto written = export_pdf_report(args[2], input);
    return written ? 0 : fail(err, "Failed to export PDF: " + written.error());
}

}  // namespace sarvik::cli
