#include "cli/estimator_commands.h"

#include <charconv>
#include <optional>
#include <ostream>

#include "common/utf8_path.h"
#include "files/csv_export.h"
#include "files/project_file.h"
#include "takeoff/explain.h"
#include "takeoff/material_list.h"

namespace sarvik::cli {
namespace {

struct Arguments {
    std::string path;
    std::vector<std::size_t> numbers;
    std::optional<std::string> pressure;
    std::optional<std::string> wastage;
    std::optional<SheetSize> sheet;
};

std::optional<std::size_t> item_number(std::string_view text) {
    std::size_t n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n == 0) {
        return std::nullopt;
    }
    return n;
}

// JOB first, then item numbers (explain only) and options as "--name value" or "--name=value".
std::optional<Arguments> parse(const std::vector<std::string>& args, std::string& why) {
    const std::string& command = args[0];
    Arguments a;
    bool have_path = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string arg = args[i];
        if (arg.starts_with("--")) {
            std::string name = arg;
            std::optional<std::string> value;
            if (std::size_t eq = arg.find('='); eq != std::string::npos) {
                name = arg.substr(0, eq);
                value = arg.substr(eq + 1);
            }
            bool known =
                name == "--pressure" || name == "--wastage" || (name == "--sheet" && command == "materials");
            if (!known) {
                why = "unexpected argument: " + arg;
                return std::nullopt;
            }
            if (!value) {
                if (i + 1 >= args.size()) {
                    why = name + " needs a value";
                    return std::nullopt;
                }
                value = args[++i];
            }
            if (name == "--pressure") {
                if (!is_pressure_class(*value)) {
                    why = "--pressure takes \"Low Pressure\", \"Medium Pressure\" or \"High Pressure\"";
                    return std::nullopt;
                }
                a.pressure = *value;
            } else if (name == "--wastage") {
                a.wastage = *value;
            } else {
                auto sheet = parse_sheet_size(*value);
                if (!sheet) {
                    why = "--sheet: " + sheet.error();
                    return std::nullopt;
                }
                a.sheet = *sheet;
            }
        } else if (!have_path) {
            a.path = arg;
            have_path = true;
        } else if (command == "explain") {
            auto n = item_number(arg);
            if (!n) {
                why = "an item number is a whole number from 1: " + arg;
                return std::nullopt;
            }
            a.numbers.push_back(*n);
        } else {
            why = "too many arguments";
            return std::nullopt;
        }
    }
    if (!have_path) {
        why = "missing arguments";
        return std::nullopt;
    }
    return a;
}

int fail(std::ostream& err, const std::string& message) {
    err << message << '\n';
    return 1;
}

}  // namespace

int run_estimator_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const std::string& command = args[0];
    std::string why;
    auto a = parse(args, why);
    if (!a) {
        err << "sarvik-cli: " << why << '\n';
        return 2;
    }
    if (command == "compare" && a->pressure) {
        err << "sarvik-cli: unexpected argument: --pressure\n";
        return 2;
    }
    auto job = load_project_file(path_from_utf8(a->path), default_gauge_schedule());
    if (!job) {
        return fail(err, "Failed to load project: " + job.error());
    }
    std::string pressure = a->pressure.value_or(job->settings.pressure);
    std::string wastage = a->wastage.value_or(job->settings.wastage);
    if (command == "explain") {
        auto text = explain_job(job->store, job->schedule, pressure, wastage, a->numbers);
        if (!text) {
            return fail(err, "Failed to explain: " + text.error());
        }
        out << *text;
        return 0;
    }
    if (command == "materials") {
        auto list = build_material_list(job->store, job->schedule, pressure, wastage,
                                        a->sheet.value_or(SHEET_SIZES[0]));
        if (!list) {
            return fail(err, "Failed to make the material list: " + list.error());
        }
        out << csv_table_text(material_headings(list->sheet), material_cells(*list));
        if (!list->order_error.empty()) {
            // The weights stand; the order quantities are refused, which the status says.
            return fail(err, list->order_error);
        }
        return 0;
    }
    out << compare_text(totals_by_pressure_class(job->store, job->schedule, wastage), pressure);
    return 0;
}

}  // namespace sarvik::cli
