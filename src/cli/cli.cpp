#include "cli/cli.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <optional>
#include <ostream>
#include <string_view>

#include "cli/command_line.h"
#include "cli/json_output.h"
#include "common/json.h"
#include "common/operation_phrases.h"
#include "common/utf8_path.h"
#include "files/atomic_write.h"
#include "files/bounded_read.h"
#include "files/csv_export.h"
#include "files/pdf_report.h"
#include "files/project_file.h"
#include "files/rates_file.h"
#include "files/xlsx_export.h"
#include "takeoff/bid.h"
#include "takeoff/explain.h"
#include "takeoff/material_list.h"
#include "takeoff/results_table.h"
#include "takeoff/row_import.h"

namespace sarvik::cli {

struct Context {
    const Environment& env;
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
};

namespace {

constexpr std::string_view kProgram = "sarvik-cli: ";

// The job as the window shows it after the load and the options picked after it: the records and
// settings, and its table's rows, produced one at a time as a command reads them.
struct Job {
    LoadedJob loaded;
    std::optional<ResultsRows> rows;
};

// One error line, in the one form every error line of the program has.
int fail(Context& c, std::string_view line) {
    c.err << kProgram << line << '\n';
    return 1;
}

int fail(Context& c, Operation op, std::string_view error) {
    return fail(c, failure_text(op, error));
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

enum class Rows { wanted, not_wanted };

// The job loaded with the options picked after the load; with its table's rows when they are wanted. The
// error is the whole error line. Items of a type this version does not know load, priced at 0, and are
// named in one warning line on standard error; the command goes on as usual.
Result<Job*> load(const Invocation& inv, Context& c, Rows rows_wanted = Rows::wanted) {
    auto loaded = read_project(inv.project, c.in);
    if (!loaded) {
        return make_error(failure_text(Operation::load_project, loaded.error()));
    }
    Job& job = current_job();
    job.rows.reset();
    job.loaded = std::move(loaded.value());
    if (std::string unknown = unknown_types_text(unknown_type_items(job.loaded.store)); !unknown.empty()) {
        c.err << kProgram << "warning: " << unknown << '\n';
    }
    JobSettings& s = job.loaded.settings;
    // The load checked that the job prices in its own settings; options picked after it price it anew.
    const bool picked = inv.pressure || inv.unit || inv.wastage;
    s.pressure = inv.pressure.value_or(s.pressure);
    s.unit = inv.unit.value_or(s.unit);
    s.wastage = inv.wastage.value_or(s.wastage);
    if (rows_wanted == Rows::not_wanted) {
        return &job;
    }
    auto rows = ResultsRows::open(job.loaded.store, job.loaded.schedule, s.pressure, s.unit, s.wastage);
    if (!rows) {
        return make_error(
            failure_text(picked ? Operation::update_table : Operation::load_project, rows.error()));
    }
    job.rows.emplace(std::move(*rows));
    return &job;
}

// The rates the command prices with: the --rates file's, which replace the project's own as a whole, else
// the project's; none when neither has any. The error is the whole error line.
Result<const JobRates*> command_rates(const Invocation& inv, Job& job, std::istream& in) {
    if (!inv.rates) {
        return job.loaded.rates ? &*job.loaded.rates : nullptr;
    }
    if (*inv.rates == "-" && inv.project == "-") {
        return make_error(
            failure_text(Operation::load_rates, "the project is read from standard input already"));
    }
    Result<JobRates> read = make_error("");
    if (*inv.rates == "-") {
        std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        read = in.bad() ? Result<JobRates>(make_error("cannot read standard input")) : read_rates_text(text);
    } else {
        read = load_rates_file(path_from_utf8(*inv.rates));
    }
    if (!read) {
        return make_error(failure_text(Operation::load_rates, read.error()));
    }
    job.loaded.rates = std::move(*read);
    return &*job.loaded.rates;
}

// The job loaded without its table's rows, with the rates that price it (none when there are none).
struct RatedJob {
    const LoadedJob& job;
    const JobRates* rates;
};

Result<RatedJob> load_with_rates(const Invocation& inv, Context& c) {
    auto job = load(inv, c, Rows::not_wanted);
    if (!job) {
        return make_error(job.error());
    }
    auto rates = command_rates(inv, **job, c.in);
    if (!rates) {
        return make_error(rates.error());
    }
    return RatedJob{(*job)->loaded, *rates};
}

// compare_text with each class's line ending in its bid's total and, beside the class in force, the
// difference to the bid there: ", Bid 744.24 (+12.40)".
std::string compare_text_with_bids(const std::vector<ClassTotals>& classes, std::string_view in_force,
                                   const std::vector<std::optional<ExactDecimal>>& bids) {
    const std::string plain = compare_text(classes, in_force);
    std::optional<ExactDecimal> base;
    for (std::size_t i = 0; i < classes.size(); ++i) {
        if (classes[i].pressure == in_force) {
            base = bids[i];
        }
    }
    std::string out;
    std::size_t start = 0;
    for (std::size_t i = 0; start < plain.size(); ++i) {
        std::size_t end = plain.find('\n', start);
        end = end == std::string::npos ? plain.size() : end;
        out.append(plain, start, end - start);
        // The first lines are the classes', in their order; the note on the differences follows.
        if (i < classes.size() && bids[i]) {
            out += ", Bid " + money_text(*bids[i]);
            if (base && classes[i].pressure != in_force) {
                out += " (" + money_difference(*bids[i], *base) + ")";
            }
        }
        out += '\n';
        start = end + 1;
    }
    return out;
}

// The job priced in its settings (the load checked that it prices in them), or the error line.
Result<PricedJob> priced_for(const LoadedJob& j, Operation op) {
    auto priced = priced_job(j.store, j.schedule, j.settings);
    if (!priced) {
        return make_error(failure_text(op, priced.error()));
    }
    return priced;
}

// Writes bytes, made piece by piece as they are written, to the file named by operand through a temporary
// file and a rename, or to standard output for "-".
Result<void> write_output(const std::string& operand, BytePieces& pieces, std::ostream& out) {
    if (operand == "-") {
        for (std::string_view piece = pieces.next(); !piece.empty(); piece = pieces.next()) {
            out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        }
        return {};
    }
    return write_file_atomic(path_from_utf8(operand), pieces);
}

Result<void> write_output(const std::string& operand, std::string_view bytes, std::ostream& out) {
    WholeBytes whole(bytes);
    return write_output(operand, whole, out);
}

void print_json(std::ostream& out, const Value& value) {
    out << write_json(value) << '\n';
}

int run_table(const Invocation& inv, Context& c) {
    auto job = load(inv, c);
    if (!job) {
        return fail(c, job.error());
    }
    write_csv(*(*job)->rows, c.out);
    return 0;
}

int run_csv(const Invocation& inv, Context& c) {
    auto job = load(inv, c);
    if (!job) {
        return fail(c, job.error());
    }
    CsvPieces pieces(*(*job)->rows);
    auto written = write_output(inv.output, pieces, c.out);
    return written ? 0 : fail(c, Operation::export_csv, written.error());
}

int run_pdf(const Invocation& inv, Context& c) {
    auto job = load(inv, c);
    if (!job) {
        return fail(c, job.error());
    }
    const LoadedJob& j = (*job)->loaded;
    // The load has checked that the job prices in these settings.
    auto priced = priced_job(j.store, j.schedule, j.settings);
    if (!priced) {
        return fail(c, Operation::export_pdf, priced.error());
    }
    // The report's bytes go to the output as they are read from the laid-out document.
    auto written = write_pdf_report(
        report_input(std::move(*priced), j.settings.project_name, c.env.resource_dir, c.env.publisher_url),
        [&](BytePieces& pieces) { return write_output(inv.output, pieces, c.out); });
    return written ? 0 : fail(c, Operation::export_pdf, written.error());
}

int run_xlsx(const Invocation& inv, Context& c) {
    auto job = load(inv, c);
    if (!job) {
        return fail(c, job.error());
    }
    std::vector<TableRow> rows;
    (*job)->rows->write_all(rows);
    // The third heading as the window's table shows it once it holds items.
    const bool items = std::any_of(rows.begin(), rows.end(), [](const TableRow& r) { return !r.header; });
    const std::string heading = items ? "Dimensions (" + (*job)->loaded.settings.unit + ")" : "";
    auto bytes = xlsx_bytes(rows, heading);
    if (!bytes) {
        return fail(c, Operation::export_xlsx, bytes.error());
    }
    auto written = write_output(inv.output, *bytes, c.out);
    return written ? 0 : fail(c, Operation::export_xlsx, written.error());
}

// The rows of a CSV file added to the job as new rows, each checked as a commit is; the job is written
// with the accepted ones, each refused line is named, and the status is 1 when a line was refused.
int run_import(const Invocation& inv, Context& c) {
    if (inv.project == "-" && inv.rows == "-") {
        c.err << kProgram << "the project and the rows cannot both be read from standard input\n"
              << command_usage(*inv.command);
        return 2;
    }
    auto job = load(inv, c, Rows::not_wanted);
    if (!job) {
        return fail(c, job.error());
    }
    std::string text;
    if (inv.rows == "-") {
        text.assign(std::istreambuf_iterator<char>(c.in), std::istreambuf_iterator<char>());
        if (c.in.bad()) {
            return fail(c, Operation::import_rows, "cannot read standard input");
        }
    } else {
        auto read = read_regular_file(path_from_utf8(inv.rows), kMaxProjectFileBytes);
        if (!read) {
            return fail(c, Operation::import_rows, read.error());
        }
        text = std::move(*read);
    }
    LoadedJob& j = (*job)->loaded;
    ImportedRows imported = import_rows(text, RowText::csv, j.settings.unit);
    for (RowRecord& record : imported.records) {
        j.store.put(make_row_id(), std::move(record));
    }
    // An empty job loads without a price list for its class; with rows it must price, or it would not
    // load again.
    if (auto prices = check_job_prices(j.store, j.schedule, j.settings); !prices) {
        return fail(c, Operation::import_rows, prices.error());
    }
    auto saved = write_output(inv.output, project_text(j.store, j.schedule, j.settings), c.out);
    if (!saved) {
        return fail(c, Operation::save_project, saved.error());
    }
    if (imported.refused.empty()) {
        return 0;
    }
    for (const RefusedLine& r : imported.refused) {
        c.err << kProgram << inv.rows << ": line " << r.line << ": " << r.reason << '\n';
    }
    const std::size_t added = imported.records.size();
    return fail(c, std::to_string(added) + (added == 1 ? " row" : " rows") + " added, " +
                       std::to_string(imported.refused.size()) + " refused");
}

int run_totals(const Invocation& inv, Context& c) {
    auto job = load(inv, c);
    if (!job) {
        return fail(c, job.error());
    }
    const Totals totals = count_totals(*(*job)->rows);
    if (inv.format == OutputFormat::json) {
        print_json(c.out, totals_json(totals));
        return 0;
    }
    for (const std::string& l : summary_texts(totals)) {
        c.out << l << '\n';
    }
    return 0;
}

int run_check(const Invocation& inv, Context& c) {
    // The load checks everything a table of the job needs; the table itself is not wanted here.
    auto job = load(inv, c, Rows::not_wanted);
    if (!job) {
        return fail(c, job.error());
    }
    c.out << "ok\n";
    return 0;
}

int run_resave(const Invocation& inv, Context& c) {
    auto job = load(inv, c);
    if (!job) {
        return fail(c, job.error());
    }
    const LoadedJob& j = (*job)->loaded;
    ProjectPieces pieces(j.store, j.schedule, j.settings, j.rates ? &*j.rates : nullptr);
    auto saved = write_output(inv.output, pieces, c.out);
    return saved ? 0 : fail(c, Operation::save_project, saved.error());
}

int run_explain(const Invocation& inv, Context& c) {
    auto rated = load_with_rates(inv, c);
    if (!rated) {
        return fail(c, rated.error());
    }
    const LoadedJob& j = rated->job;
    const JobRates* rates = rated->rates;
    const JobSettings& s = j.settings;
    auto explained = explain_rows(j.store, j.schedule, s.pressure, s.wastage, inv.items);
    if (!explained) {
        return fail(c, Operation::explain, explained.error());
    }
    // With rates, each row's costs follow its figures.
    if (rates != nullptr) {
        auto priced = priced_for(j, Operation::explain);
        if (!priced) {
            return fail(c, priced.error());
        }
        const Bid bid = price_bid(*priced, rates->rates());
        for (RowExplanation& row : *explained) {
            row.text += row.header ? group_cost_text(bid, bid.group_of[row.number - 1], rates->rates())
                                   : item_cost_text(bid, row.number - 1, rates->rates());
        }
    }
    if (inv.format == OutputFormat::text) {
        std::string text;
        for (const RowExplanation& row : *explained) {
            if (!text.empty()) {
                text += '\n';
            }
            text += row.text;
        }
        c.out << text;
        return 0;
    }
    // The figures as the table shows them beside each explanation.
    auto rows = ResultsRows::open(j.store, j.schedule, s.pressure, s.unit, s.wastage);
    if (!rows) {
        return fail(c, Operation::explain, rows.error());
    }
    std::vector<TableRow> table;
    rows->write_all(table);
    print_json(c.out, explain_json(j.store, table, *explained, s.pressure));
    return 0;
}

int run_materials(const Invocation& inv, Context& c) {
    auto job = load(inv, c, Rows::not_wanted);
    if (!job) {
        return fail(c, job.error());
    }
    const LoadedJob& j = (*job)->loaded;
    auto list = build_material_list(j.store, j.schedule, j.settings.pressure, j.settings.wastage,
                                    inv.sheet.value_or(SHEET_SIZES[0]));
    if (!list) {
        return fail(c, Operation::material_list, list.error());
    }
    if (inv.format == OutputFormat::json) {
        print_json(c.out, materials_json(*list, j.settings.pressure));
    } else {
        c.out << csv_table_text(material_headings(list->sheet), material_cells(*list));
    }
    // The weights stand; the order quantities are refused, which the status says.
    return list->order_error.empty() ? 0 : fail(c, list->order_error);
}

int run_compare(const Invocation& inv, Context& c) {
    auto rated = load_with_rates(inv, c);
    if (!rated) {
        return fail(c, rated.error());
    }
    const LoadedJob& j = rated->job;
    const JobRates* rates = rated->rates;
    auto classes = totals_by_pressure_class(j.store, j.schedule, j.settings.wastage);
    // With rates, the bid's total in each class that prices the job.
    std::vector<std::optional<ExactDecimal>> bids;
    if (rates != nullptr) {
        for (const ClassTotals& k : classes) {
            JobSettings in_class = j.settings;
            in_class.pressure = k.pressure;
            auto priced =
                k.totals ? priced_job(j.store, j.schedule, in_class) : Result<PricedJob>(make_error(""));
            bids.push_back(priced ? std::optional(price_bid(*priced, rates->rates()).total) : std::nullopt);
        }
    }
    if (inv.format == OutputFormat::json) {
        Value v = compare_json(classes, j.settings.pressure);
        if (rates != nullptr) {
            add_bid_totals(v, bids, classes, j.settings.pressure);
        }
        print_json(c.out, v);
        return 0;
    }
    c.out << (rates != nullptr ? compare_text_with_bids(classes, j.settings.pressure, bids)
                               : compare_text(classes, j.settings.pressure));
    return 0;
}

int run_bid(const Invocation& inv, Context& c) {
    auto rated = load_with_rates(inv, c);
    if (!rated) {
        return fail(c, rated.error());
    }
    const JobRates* rates = rated->rates;
    if (rates == nullptr) {
        return fail(c, Operation::bid, "the project has no rates; give a rates file with --rates FILE");
    }
    const LoadedJob& j = rated->job;
    auto priced = priced_for(j, Operation::bid);
    if (!priced) {
        return fail(c, priced.error());
    }
    const Bid bid = price_bid(*priced, rates->rates());
    switch (inv.format) {
        case OutputFormat::json:
            print_json(c.out, bid_json(bid));
            break;
        case OutputFormat::csv:
            c.out << bid_csv_text(bid);
            break;
        case OutputFormat::text:
            c.out << bid_text(bid, j.settings.project_name);
            break;
    }
    return 0;
}

const std::vector<CommandSpec>& commands() {
    static const std::vector<CommandSpec> table = {
        {"table",
         {"PROJECT"},
         {},
         {"pressure", "unit", "wastage"},
         "Writes the table as the CSV export holds it to standard output.\n",
         run_table},
        {"csv",
         {"PROJECT", "OUT.csv"},
         {},
         {"pressure", "unit", "wastage"},
         "Writes the CSV export of the table, as \"Export CSV\" does.\n",
         run_csv},
        {"pdf",
         {"PROJECT", "OUT.pdf"},
         {},
         {"pressure", "unit", "wastage"},
         "Writes the PDF report, as \"Export PDF\" does.\n",
         run_pdf},
        {"xlsx",
         {"PROJECT", "OUT.xlsx"},
         {},
         {"pressure", "unit", "wastage"},
         "Writes the table as an .xlsx workbook, as \"Export XLSX…\" does: the figures as numbers in the\n"
         "formats shown, the group and totals rows styled as in the report, the heading row frozen.\n",
         run_xlsx},
        {"import",
         {"PROJECT", "ROWS.csv", "OUT.sarvik"},
         {},
         {},
         "Adds the rows of ROWS.csv to the project and writes it to OUT.sarvik. A row is a duct type, a\n"
         "unit tag and the type's dimensions in the form's order, in the project's unit; each is checked\n"
         "as the dimension form checks a commit. Each refused row is named with its line and why, and the\n"
         "status is then 1; the accepted rows are written all the same. A ROWS.csv of - is read from\n"
         "standard input, and the PROJECT then from a file.\n",
         run_import},
        {"totals",
         {"PROJECT"},
         {},
         {"pressure", "unit", "wastage", "format"},
         "Prints the three summary texts: the total area, net weight and gross weight.\n",
         run_totals},
        {"check",
         {"PROJECT"},
         {},
         {},
         "Loads the project as the window does and prints \"ok\"; a project that does not load fails\n"
         "with the load's error.\n",
         run_check},
        {"resave",
         {"PROJECT", "OUT.sarvik"},
         {},
         {},
         "Writes the project again as \"Save Project\" would write it.\n",
         run_resave},
        {"explain",
         {"PROJECT"},
         "[ITEM#...]",
         {"pressure", "wastage", "format"},
         "Prints the calculation behind every row of the table, or behind the items numbered ITEM# as in\n"
         "the table's \"#\" column, in the order given.\n",
         run_explain},
        {"materials",
         {"PROJECT"},
         {},
         {"sheet", "pressure", "wastage", "format"},
         "Writes the material list as CSV: per gauge the thickness, items, area, net and gross weight and\n"
         "the flat sheets to order, with a total row.\n",
         run_materials},
        {"compare",
         {"PROJECT"},
         {},
         {"wastage", "format"},
         "Prints the totals in every pressure class of the project's schedule and their differences to\n"
         "the class in force; with rates, the bid's total in each class too.\n",
         run_compare},
        {"bid",
         {"PROJECT"},
         {},
         {"rates", "pressure", "wastage", "format"},
         "Prints the bid: per unit tag and for the job the material in kg and money, fabrication and\n"
         "installation in hours and money, accessories, insulation and subtotal; for the job overhead,\n"
         "profit, tax and total. With the project's rates, or a rates file's in their place. The csv\n"
         "format is the Bid Summary's \"Export Bid CSV\", json has every figure as shown.\n",
         run_bid,
         true},
    };
    return table;
}

}  // namespace

std::string usage() {
    return sarvik::cli::usage(commands());
}

namespace {

int run_command_line(const std::vector<std::string>& args, const Environment& env, std::istream& in,
                     std::ostream& out, std::ostream& err) {
    const CommandLine line = parse_command_line(args, commands());
    const CommandSpec* command = line.invocation.command;
    switch (line.kind) {
        case CommandLine::Kind::usage_error:
            if (!line.error.empty()) {
                err << kProgram << line.error << '\n';
            }
            err << (command != nullptr ? command_usage(*command) : usage());
            return 2;
        case CommandLine::Kind::help:
            out << (command != nullptr ? command_usage(*command) : usage());
            return 0;
        case CommandLine::Kind::version:
            out << "sarvik-cli " << env.version << '\n';
            return 0;
        case CommandLine::Kind::run:
            break;
    }
    Context context{env, in, out, err};
    return command->run(line.invocation, context);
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
