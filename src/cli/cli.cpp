#include "cli/cli.h"

#include <array>
#include <iterator>
#include <map>
#include <new>
#include <optional>
#include <ostream>
#include <span>
#include <string_view>

#include "cli/estimator_commands.h"
#include "common/utf8_path.h"
#include "files/atomic_write.h"
#include "files/bounded_read.h"
#include "files/csv_export.h"
#include "files/pdf_report.h"
#include "files/project_file.h"
#include "files/xlsx_export.h"
#include "takeoff/results_table.h"
#include "takeoff/row_import.h"

namespace sarvik::cli {
namespace {

// The command line after parsing: the command, its operands in order and the options given, by name.
struct Invocation {
    std::string command;
    std::vector<std::string> operands;
    std::map<std::string, std::string, std::less<>> options;

    std::optional<std::string> option(std::string_view name) const {
        auto it = options.find(name);
        return it == options.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
};

struct Streams {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
};

// An option "--name VALUE" or "--name=VALUE"; check returns why a value is refused, empty when it is not.
struct OptionSpec {
    std::string_view name;
    std::string_view value_name;
    std::string (*check)(const std::string& value);
};

std::string check_pressure(const std::string& v) {
    for (std::string_view c : PRESSURE_CLASSES) {
        if (c == v) {
            return {};
        }
    }
    return "--pressure takes \"Low Pressure\", \"Medium Pressure\" or \"High Pressure\"";
}

std::string check_unit(const std::string& v) {
    return v == "mm" || v == "Inch" ? std::string() : "--unit takes mm or Inch";
}

std::string accept_any(const std::string&) {
    return {};
}

constexpr std::array kOptions = {
    OptionSpec{"pressure", "CLASS", check_pressure}, OptionSpec{"unit", "mm|Inch", check_unit},
    OptionSpec{"wastage", "TEXT", accept_any},
    OptionSpec{"sheet", "WIDTHxLENGTH", accept_any},  // read by the materials command
};

const OptionSpec* find_option(std::string_view name) {
    for (const OptionSpec& o : kOptions) {
        if (o.name == name) {
            return &o;
        }
    }
    return nullptr;
}

// One command: its operands as the usage names them (more_operands, when not empty, names any number of
// further ones), the options it takes, and what it does. A new command is one more entry in commands().
struct CommandSpec {
    std::string_view name;
    std::vector<std::string_view> operands;
    std::string_view more_operands;
    std::vector<std::string_view> options;
    int (*run)(const Invocation&, const Environment&, Streams&);
};

// The job as the window shows it after the load and the options picked after it: the records and
// settings, and its table's rows, produced one at a time as a command reads them.
struct Job {
    LoadedJob loaded;
    std::optional<ResultsRows> rows;
};

int fail(std::ostream& err, const std::string& message) {
    err << message << '\n';
    return 1;
}

// Reads the project named by operand ("-": standard input) as the window's load does.
Result<LoadedJob> read_project(const std::string& operand, std::istream& in) {
    if (operand != "-") {
        return load_project_file(path_from_utf8(operand), default_gauge_schedule());
    }
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        return make_error("cannot read standard input");
    }
    return read_project_text(text, default_gauge_schedule());
}

// The job of the command that runs. It lives in one place for the whole process and is replaced by the
// next load, so a process that ends after its command leaves freeing a large job to the system instead
// of spending a tenth of its time on it.
Job& current_job() {
    static Job* job = new Job;
    return *job;
}

Result<Job*> load(const Invocation& inv, std::istream& in) {
    auto loaded = read_project(inv.operands[0], in);
    if (!loaded) {
        return make_error("Failed to load project: " + loaded.error());
    }
    Job& job = current_job();
    job.rows.reset();
    job.loaded = std::move(loaded.value());
    JobSettings& s = job.loaded.settings;
    auto pressure = inv.option("pressure");
    auto unit = inv.option("unit");
    auto wastage = inv.option("wastage");
    // The load checked that the job prices in its own settings; options picked after it price it anew.
    const bool picked = pressure || unit || wastage;
    s.pressure = pressure.value_or(s.pressure);
    s.unit = unit.value_or(s.unit);
    s.wastage = wastage.value_or(s.wastage);
    auto rows = ResultsRows::open(job.loaded.store, job.loaded.schedule, s.pressure, s.unit, s.wastage);
    if (!rows) {
        return make_error((picked ? "Failed to update the table: " : "Failed to load project: ") +
                          rows.error());
    }
    job.rows.emplace(std::move(*rows));
    return &job;
}

// Writes bytes to the file named by operand through a temporary file and a rename, or to standard output
// for "-".
Result<void> write_output(const std::string& operand, std::string_view bytes, std::ostream& out) {
    if (operand == "-") {
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return {};
    }
    return write_file_atomic(path_from_utf8(operand), bytes);
}

int run_table(const Invocation& inv, const Environment&, Streams& io) {
    auto job = load(inv, io.in);
    if (!job) {
        return fail(io.err, job.error());
    }
    write_csv(*(*job)->rows, io.out);
    return 0;
}

int run_csv(const Invocation& inv, const Environment&, Streams& io) {
    auto job = load(inv, io.in);
    if (!job) {
        return fail(io.err, job.error());
    }
    auto written = write_output(inv.operands[1], csv_text(*(*job)->rows), io.out);
    return written ? 0 : fail(io.err, "Failed to export CSV: " + written.error());
}

int run_pdf(const Invocation& inv, const Environment& env, Streams& io) {
    auto job = load(inv, io.in);
    if (!job) {
        return fail(io.err, job.error());
    }
    const LoadedJob& j = (*job)->loaded;
    auto bytes = build_pdf_report(report_input(j.store, j.schedule, j.settings,
                                               summary_texts(count_totals(*(*job)->rows)), env.resource_dir,
                                               env.publisher_url));
    if (!bytes) {
        return fail(io.err, "Failed to export PDF: " + bytes.error());
    }
    auto written = write_output(inv.operands[1], *bytes, io.out);
    return written ? 0 : fail(io.err, "Failed to export PDF: " + written.error());
}

int run_xlsx(const Invocation& inv, const Environment&, Streams& io) {
    auto job = load(inv, io.in);
    if (!job) {
        return fail(io.err, job.error());
    }
    std::vector<TableRow> rows;
    (*job)->rows->write_all(rows);
    // The third heading as the window's table shows it once it holds items.
    const std::string heading = rows.empty() ? "" : "Dimensions (" + (*job)->loaded.settings.unit + ")";
    auto bytes = xlsx_bytes(rows, heading);
    if (!bytes) {
        return fail(io.err, "Failed to export XLSX: " + bytes.error());
    }
    auto written = write_output(inv.operands[1], *bytes, io.out);
    return written ? 0 : fail(io.err, "Failed to export XLSX: " + written.error());
}

// The rows of a CSV file (type, tag, dimensions in the job's unit) added to the job as new rows, each
// checked as a commit is; the job is written with the accepted ones and each refused line is named.
// Status 1 when a line was refused.
int run_import(const Invocation& inv, const Environment&, Streams& io) {
    const std::string& rows_operand = inv.operands[1];
    if (inv.operands[0] == "-" && rows_operand == "-") {
        io.err << "sarvik-cli: import reads the project and the rows from two sources, not both from -\n"
               << usage();
        return 2;
    }
    auto job = read_project(inv.operands[0], io.in);
    if (!job) {
        return fail(io.err, "Failed to load project: " + job.error());
    }
    std::string text;
    if (rows_operand == "-") {
        text.assign(std::istreambuf_iterator<char>(io.in), std::istreambuf_iterator<char>());
        if (io.in.bad()) {
            return fail(io.err, "Failed to import rows: cannot read standard input");
        }
    } else {
        // A spreadsheet of rows is far below this; the bound keeps a wrong file from filling the memory.
        auto read = read_regular_file(path_from_utf8(rows_operand), std::size_t{256} << 20);
        if (!read) {
            return fail(io.err, "Failed to import rows: " + read.error());
        }
        text = std::move(*read);
    }
    ImportedRows imported = import_rows(text, true, job->settings.unit);
    for (RowRecord& record : imported.records) {
        job->store.put(make_row_id(), std::move(record));
    }
    auto saved =
        write_output(inv.operands[2], project_text(job->store, job->schedule, job->settings), io.out);
    if (!saved) {
        return fail(io.err, "Failed to save project: " + saved.error());
    }
    if (imported.refused.empty()) {
        return 0;
    }
    for (const RefusedLine& r : imported.refused) {
        io.err << "sarvik-cli: " << rows_operand << ": line " << r.line << ": " << r.reason << '\n';
    }
    io.err << "sarvik-cli: " << imported.records.size() << (imported.records.size() == 1 ? " row" : " rows")
           << " added, " << imported.refused.size() << " refused\n";
    return 1;
}

int run_totals(const Invocation& inv, const Environment&, Streams& io) {
    auto job = load(inv, io.in);
    if (!job) {
        return fail(io.err, job.error());
    }
    for (const std::string& l : summary_texts(count_totals(*(*job)->rows))) {
        io.out << l << '\n';
    }
    return 0;
}

int run_check(const Invocation& inv, const Environment&, Streams& io) {
    // The load checks everything a table of the job needs; the table itself is not wanted here.
    auto job = read_project(inv.operands[0], io.in);
    if (!job) {
        return fail(io.err, "Failed to load project: " + job.error());
    }
    current_job().rows.reset();
    current_job().loaded = std::move(*job);
    io.out << "ok\n";
    return 0;
}

int run_resave(const Invocation& inv, const Environment&, Streams& io) {
    auto job = load(inv, io.in);
    if (!job) {
        return fail(io.err, job.error());
    }
    const LoadedJob& j = (*job)->loaded;
    auto saved = write_output(inv.operands[1], project_text(j.store, j.schedule, j.settings), io.out);
    return saved ? 0 : fail(io.err, "Failed to save project: " + saved.error());
}

// The estimator's commands read their operands and options themselves, from the command line in one form.
int run_estimator(const Invocation& inv, const Environment&, Streams& io) {
    if (inv.operands[0] == "-") {
        io.err << "sarvik-cli: " << inv.command << " reads its project from a file, not from -\n" << usage();
        return 2;
    }
    std::vector<std::string> args{inv.command};
    args.insert(args.end(), inv.operands.begin(), inv.operands.end());
    for (const auto& [name, value] : inv.options) {
        args.push_back("--" + name + "=" + value);
    }
    int status = run_estimator_command(args, io.out, io.err);
    if (status == 2) {
        io.err << usage();
    }
    return status;
}

const std::vector<CommandSpec>& commands() {
    static const std::vector<CommandSpec> table = {
        {"table", {"PROJECT"}, {}, {"pressure", "unit", "wastage"}, run_table},
        {"csv", {"PROJECT", "OUT.csv"}, {}, {"pressure", "unit", "wastage"}, run_csv},
        {"pdf", {"PROJECT", "OUT.pdf"}, {}, {"pressure", "unit", "wastage"}, run_pdf},
        {"xlsx", {"PROJECT", "OUT.xlsx"}, {}, {"pressure", "unit", "wastage"}, run_xlsx},
        {"import", {"PROJECT", "ROWS.csv", "OUT.sarvik"}, {}, {}, run_import},
        {"totals", {"PROJECT"}, {}, {"pressure", "unit", "wastage"}, run_totals},
        {"check", {"PROJECT"}, {}, {}, run_check},
        {"resave", {"PROJECT", "OUT.sarvik"}, {}, {}, run_resave},
        {"explain", {"PROJECT"}, "[ITEM#...]", {"pressure", "wastage"}, run_estimator},
        {"materials", {"PROJECT"}, {}, {"sheet", "pressure", "wastage"}, run_estimator},
        {"compare", {"PROJECT"}, {}, {"wastage"}, run_estimator},
    };
    return table;
}

const CommandSpec* find_command(std::string_view name) {
    for (const CommandSpec& c : commands()) {
        if (c.name == name) {
            return &c;
        }
    }
    return nullptr;
}

// What the command line asks for: a command with its invocation, the help, or the version.
struct Parsed {
    enum class Kind { command, help, version } kind = Kind::command;
    const CommandSpec* command = nullptr;
    Invocation invocation;
};

// Options may stand before or after the operands, as "--name VALUE" or "--name=VALUE"; "--" ends the
// options; "-" is an operand (standard input or output).
Result<Parsed> parse(std::span<const std::string> args) {
    Parsed p;
    std::vector<std::string> positional;
    struct Given {
        std::string name, value, token;
    };
    std::vector<Given> given;
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (options_ended || a == "-" || !a.starts_with("-")) {
            positional.push_back(a);
            continue;
        }
        if (a == "--") {
            options_ended = true;
            continue;
        }
        if (a == "-h" || a == "--help") {
            p.kind = Parsed::Kind::help;
            return p;
        }
        if (a == "--version") {
            p.kind = Parsed::Kind::version;
            return p;
        }
        if (!a.starts_with("--")) {
            return make_error("unexpected argument: " + a);
        }
        std::string name = a.substr(2);
        std::optional<std::string> value;
        if (std::size_t eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        const OptionSpec* spec = find_option(name);
        if (spec == nullptr) {
            return make_error("unexpected argument: " + a);
        }
        if (!value) {
            if (i + 1 >= args.size()) {
                return make_error("--" + name + " needs a value");
            }
            value = args[++i];
        }
        if (std::string why = spec->check(*value); !why.empty()) {
            return make_error(why);
        }
        given.push_back({name, *value, a});
    }
    if (positional.empty()) {
        return make_error("");
    }
    p.command = find_command(positional[0]);
    if (p.command == nullptr) {
        return make_error("unknown command: " + positional[0]);
    }
    positional.erase(positional.begin());
    const std::size_t wanted = p.command->operands.size();
    if (positional.size() < wanted) {
        return make_error("missing arguments");
    }
    if (positional.size() > wanted && p.command->more_operands.empty()) {
        return make_error("too many arguments");
    }
    for (const Given& g : given) {
        bool taken = false;
        for (std::string_view o : p.command->options) {
            taken = taken || o == g.name;
        }
        if (!taken) {
            return make_error("unexpected argument: " + g.token);
        }
        p.invocation.options[g.name] = g.value;
    }
    p.invocation.command = p.command->name;
    p.invocation.operands = std::move(positional);
    return p;
}

}  // namespace

std::string usage() {
    std::string text = "usage:\n";
    for (const CommandSpec& c : commands()) {
        std::string line = "  sarvik-cli " + std::string(c.name);
        line.resize(std::max<std::size_t>(line.size(), 22), ' ');
        for (std::string_view o : c.operands) {
            line += " " + std::string(o);
        }
        if (!c.more_operands.empty()) {
            line += " " + std::string(c.more_operands);
        }
        for (std::string_view o : c.options) {
            line += " [--" + std::string(o) + " " + std::string(find_option(o)->value_name) + "]";
        }
        text += line + "\n";
    }
    text +=
        "  sarvik-cli --help | --version\n"
        "CLASS is \"Low Pressure\", \"Medium Pressure\" or \"High Pressure\"; TEXT is the Factor % text.\n"
        "Options stand before or after the operands, as --name VALUE or --name=VALUE. A PROJECT of - is\n"
        "read from standard input (table to resave), an OUT of - is written to standard output; other\n"
        "outputs are written through a temporary file and a rename.\n";
    return text;
}

namespace {

int run_command_line(const std::vector<std::string>& args, const Environment& env, std::istream& in,
                     std::ostream& out, std::ostream& err) {
    auto parsed = parse(args);
    if (!parsed) {
        if (!parsed.error().empty()) {
            err << "sarvik-cli: " << parsed.error() << '\n';
        }
        err << usage();
        return 2;
    }
    if (parsed->kind == Parsed::Kind::help) {
        out << usage();
        return 0;
    }
    if (parsed->kind == Parsed::Kind::version) {
        out << "sarvik-cli " << env.version << '\n';
        return 0;
    }
    Streams io{in, out, err};
    return parsed->command->run(parsed->invocation, env, io);
}

}  // namespace

int run(const std::vector<std::string>& args, const Environment& env, std::istream& in, std::ostream& out,
        std::ostream& err) {
    // Running out of memory anywhere ends the run as any failure ends it: one line and status 1. Every
    // file is written whole at the end through a temporary, so none is left changed.
    try {
        return run_command_line(args, env, in, out, err);
    } catch (const std::bad_alloc&) {
        err << "sarvik-cli: the memory ran out\n";  // nothing left to allocate
        return 1;
    }
}

}  // namespace sarvik::cli
