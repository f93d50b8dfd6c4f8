#include "cli/command_line.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "model/gauge.h"
#include "model/number_text.h"

namespace sarvik::cli {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

std::string quoted(const std::string& value) {
    return "\"" + value + "\"";
}

std::string read_pressure(const std::string& v, Invocation& into) {
    if (!is_pressure_class(v)) {
        return "--pressure takes \"Low Pressure\", \"Medium Pressure\" or \"High Pressure\"";
    }
    into.pressure = v;
    return {};
}

std::string read_unit(const std::string& v, Invocation& into) {
    if (v != "mm" && v != "Inch") {
        return "--unit takes mm or Inch";
    }
    into.unit = v;
    return {};
}

std::string read_wastage(const std::string& v, Invocation& into) {
    if (!is_plain_decimal(v)) {
        return "--wastage takes a plain decimal number such as 12.5, not " + quoted(v);
    }
    auto value = parse_number_text(v);
    if (!value || !std::isfinite(*value)) {
        return "--wastage is out of range: " + v;
    }
    into.wastage = v;
    return {};
}

// Two numbers in mm as the sheet size is typed in the window, each of them here a plain decimal number.
std::string read_sheet(const std::string& v, Invocation& into) {
    auto sheet = parse_sheet_size(v);
    if (!sheet) {
        return "--sheet: " + sheet.error();
    }
    // Given that the size reads, only ASCII digits, points, signs, exponents, spaces, the separators and
    // the unit at the end leave both numbers plain: other digits, underscores and the words inf and nan
    // need other letters.
    std::string_view numbers = v;
    while (numbers.ends_with(' ')) {
        numbers.remove_suffix(1);
    }
    if (numbers.ends_with("in") || numbers.ends_with("mm")) {
        numbers.remove_suffix(2);
    }
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (numbers.substr(i).starts_with("×")) {
            i += std::string_view("×").size() - 1;
        } else if (!is_digit(numbers[i]) &&
                   std::string_view(".+-eExX* ").find(numbers[i]) == std::string_view::npos) {
            return "--sheet: the sheet size " + quoted(v) +
                   " is not two plain decimal numbers in mm such as 1220x2440";
        }
    }
    into.sheet = *sheet;
    return {};
}

std::string read_format(const std::string& v, Invocation& into) {
    const bool csv = into.command != nullptr && into.command->csv_format;
    if (v != "text" && v != "json" && (!csv || v != "csv")) {
        return csv ? "--format takes text, csv or json" : "--format takes text or json";
    }
    into.format = v == "json" ? OutputFormat::json : v == "csv" ? OutputFormat::csv : OutputFormat::text;
    return {};
}

std::string read_rates(const std::string& v, Invocation& into) {
    if (v.empty()) {
        return "--rates needs a file";
    }
    into.rates = v;
    return {};
}

// An option "--name VALUE" or "--name=VALUE"; read stores the value in the invocation, or returns why it
// is refused.
struct OptionSpec {
    std::string_view name;
    std::string_view value_name;
    std::string_view help;
    std::string (*read)(const std::string& value, Invocation& into);
};

constexpr std::array kOptions = {
    OptionSpec{"pressure", "CLASS", "price in CLASS instead of the project's pressure class", read_pressure},
    OptionSpec{"unit", "mm|Inch", "show lengths in mm or Inch instead of the project's unit", read_unit},
    OptionSpec{"wastage", "PERCENT", "the Factor % instead of the project's, a plain decimal number",
               read_wastage},
    OptionSpec{"sheet", "WIDTHxLENGTH",
               "the flat sheet: 1220x2440 (the default), 1250x2500 or any in mm, 48x120in", read_sheet},
    OptionSpec{"format", "text|json", "text as shown (the default), or JSON with every figure as shown",
               read_format},
    OptionSpec{"rates", "FILE", "the rates of a rates file (.sarvik-rates) in place of the project's own",
               read_rates},
};

// The value of an option as the command's usage names it: bid's --format also takes csv.
std::string value_name(const CommandSpec& c, const OptionSpec& o) {
    return c.csv_format && o.name == "format" ? std::string("text|csv|json") : std::string(o.value_name);
}

const OptionSpec* find_option(std::string_view name) {
    for (const OptionSpec& o : kOptions) {
        if (o.name == name) {
            return &o;
        }
    }
    return nullptr;
}

const CommandSpec* find_command(std::span<const CommandSpec> commands, std::string_view name) {
    for (const CommandSpec& c : commands) {
        if (c.name == name) {
            return &c;
        }
    }
    return nullptr;
}

std::optional<std::size_t> item_number(std::string_view text) {
    std::size_t n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n == 0) {
        return std::nullopt;
    }
    return n;
}

std::string synopsis(const CommandSpec& c, std::size_t name_width) {
    std::string line = "sarvik-cli " + std::string(c.name);
    line.resize(std::max(line.size(), name_width), ' ');
    for (std::string_view o : c.operands) {
        line += " " + std::string(o);
    }
    if (!c.more_operands.empty()) {
        line += " " + std::string(c.more_operands);
    }
    for (std::string_view o : c.options) {
        line += " [--" + std::string(o) + " " + value_name(c, *find_option(o)) + "]";
    }
    return line;
}

CommandLine refused(std::string why, const CommandSpec* command = nullptr) {
    CommandLine line;
    line.kind = CommandLine::Kind::usage_error;
    line.error = std::move(why);
    line.invocation.command = command;
    return line;
}

// The operands after the command and the options given, checked against what the command takes.
CommandLine read_command(const CommandSpec& command, const std::vector<std::string>& operands,
                         const std::vector<std::pair<const OptionSpec*, std::string>>& options,
                         const std::vector<std::string>& tokens) {
    CommandLine line;
    Invocation& inv = line.invocation;
    inv.command = &command;
    std::vector<std::string_view> seen;
    for (std::size_t i = 0; i < options.size(); ++i) {
        const OptionSpec& spec = *options[i].first;
        if (std::find(command.options.begin(), command.options.end(), spec.name) == command.options.end()) {
            return refused("unexpected argument: " + tokens[i], &command);
        }
        if (std::find(seen.begin(), seen.end(), spec.name) != seen.end()) {
            return refused("--" + std::string(spec.name) + " is given twice", &command);
        }
        seen.push_back(spec.name);
        if (std::string why = spec.read(options[i].second, inv); !why.empty()) {
            return refused(why, &command);
        }
    }
    if (operands.size() < command.operands.size()) {
        return refused("missing arguments", &command);
    }
    if (operands.size() > command.operands.size() && command.more_operands.empty()) {
        return refused("too many arguments", &command);
    }
    inv.project = operands[0];
    if (command.operands.size() > 1) {
        inv.output = operands[command.operands.size() - 1];
    }
    if (command.operands.size() > 2) {
        inv.rows = operands[1];
    }
    for (std::size_t i = command.operands.size(); i < operands.size(); ++i) {
        auto n = item_number(operands[i]);
        if (!n) {
            return refused("an item number is a whole number from 1: " + operands[i], &command);
        }
        inv.items.push_back(*n);
    }
    return line;
}

}  // namespace

bool is_plain_decimal(std::string_view t) {
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        ++i;
    }
    std::size_t digits = 0;
    bool point = false;
    for (; i < t.size() && (is_digit(t[i]) || (t[i] == '.' && !point)); ++i) {
        point = point || t[i] == '.';
        digits += is_digit(t[i]) ? 1 : 0;
    }
    if (digits == 0) {
        return false;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
            ++i;
        }
        const std::size_t start = i;
        while (i < t.size() && is_digit(t[i])) {
            ++i;
        }
        if (i == start) {
            return false;
        }
    }
    return i == t.size();
}

CommandLine parse_command_line(std::span<const std::string> args, std::span<const CommandSpec> commands) {
    std::vector<std::string> positional;
    std::vector<std::pair<const OptionSpec*, std::string>> options;
    std::vector<std::string> tokens;         // each option as given, for the error that names it
    std::optional<CommandLine::Kind> asked;  // help or version, whichever came first
    std::string fault;                       // the first fault met before either was asked for
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size() && fault.empty(); ++i) {
        const std::string& a = args[i];
        if (options_ended || a == "-" || !a.starts_with("-")) {
            positional.push_back(a);
            continue;
        }
        if (a == "--") {
            options_ended = true;
            continue;
        }
        if (a == "-h" || a == "--help" || a == "-V" || a == "--version") {
            const bool help = a == "-h" || a == "--help";
            asked = asked.value_or(help ? CommandLine::Kind::help : CommandLine::Kind::version);
            continue;
        }
        // Once the help or the version is asked for, the rest is read only for the command's name.
        std::string why;
        std::string name = a.starts_with("--") ? a.substr(2) : std::string();
        std::optional<std::string> value;
        if (std::size_t eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        const OptionSpec* spec = find_option(name);
        if (spec == nullptr) {
            why = "unexpected argument: " + a;
        } else if (!value && i + 1 >= args.size()) {
            why = "--" + name + " needs a value";
        } else {
            if (!value) {
                value = args[++i];
            }
            options.emplace_back(spec, *value);
            tokens.push_back(a);
        }
        if (!asked) {
            fault = why;
        }
    }

    const bool help_command = !positional.empty() && positional[0] == "help";
    if (asked == CommandLine::Kind::version && !help_command) {
        CommandLine line;
        line.kind = CommandLine::Kind::version;
        return line;
    }
    if (asked == CommandLine::Kind::help || help_command) {
        if (help_command && asked != CommandLine::Kind::help && !fault.empty()) {
            return refused(fault);
        }
        if (help_command && asked != CommandLine::Kind::help && positional.size() > 2) {
            return refused("too many arguments");
        }
        CommandLine line;
        line.kind = CommandLine::Kind::help;
        const std::size_t named = help_command ? 1 : 0;
        if (positional.size() > named) {
            line.invocation.command = find_command(commands, positional[named]);
            if (line.invocation.command == nullptr) {
                return refused("unknown command: " + positional[named]);
            }
        }
        return line;
    }
    const CommandSpec* command = positional.empty() ? nullptr : find_command(commands, positional[0]);
    if (!fault.empty()) {
        return refused(fault, command);
    }
    if (positional.empty()) {
        return refused(options.empty() ? "" : "missing command");
    }
    if (command == nullptr) {
        return refused("unknown command: " + positional[0]);
    }
    positional.erase(positional.begin());
    return read_command(*command, positional, options, tokens);
}

std::string usage(std::span<const CommandSpec> commands) {
    std::string text = "usage:\n";
    for (const CommandSpec& c : commands) {
        text += "  " + synopsis(c, 20) + "\n";
    }
    text +=
        "  sarvik-cli help [COMMAND]\n"
        "  sarvik-cli --help | --version\n"
        "CLASS is \"Low Pressure\", \"Medium Pressure\" or \"High Pressure\"; PERCENT is the Factor %, a "
        "plain\n"
        "decimal number such as 12.5. Options stand before or after the operands, as --name VALUE or\n"
        "--name=VALUE; -- ends the options. A PROJECT of - is read from standard input, an OUT of - is\n"
        "written to standard output; other outputs are written through a temporary file and a rename.\n"
        "\"sarvik-cli help COMMAND\" tells what a command does and what its options mean.\n";
    return text;
}

std::string command_usage(const CommandSpec& c) {
    std::string text = "usage: " + synopsis(c, 0) + "\n" + std::string(c.summary);
    if (!c.options.empty()) {
        text += "options:\n";
        for (std::string_view o : c.options) {
            const OptionSpec& spec = *find_option(o);
            std::string line = "  --" + std::string(spec.name) + " " + value_name(c, spec);
            line.resize(std::max<std::size_t>(line.size() + 2, 24), ' ');
            text += line + std::string(spec.help) + "\n";
        }
    }
    if (std::find(c.options.begin(), c.options.end(), "pressure") != c.options.end()) {
        text += "CLASS is \"Low Pressure\", \"Medium Pressure\" or \"High Pressure\".\n";
    }
    text += "A PROJECT of - is read from standard input.";
    if (c.operands.size() > 1) {
        text +=
            " An OUT of - is written to standard output; other outputs are written\n"
            "through a temporary file and a rename.";
    }
    return text + "\n";
}

}  // namespace sarvik::cli
