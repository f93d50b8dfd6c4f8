// sarvik-cli's command line, read once into what a command runs with: the command, its operands and every
// option as a typed value, each checked as it is read; and the usage texts, made from the same tables.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "takeoff/material_list.h"

namespace sarvik::cli {

enum class OutputFormat { text, json, csv };

struct Invocation;
struct Context;

// One command: its operands as the usage names them (more_operands, when not empty, names any number of
// further ones), the options it takes, what it does, and its run. A command that writes a file names it
// by its last operand; one of three operands reads its second (import's rows).
struct CommandSpec {
    std::string_view name;
    std::vector<std::string_view> operands;
    std::string_view more_operands;
    std::vector<std::string_view> options;
    std::string_view summary;  // lines of the command's help, each ending in '\n'
    int (*run)(const Invocation&, Context&);
    bool csv_format = false;  // --format also takes csv
};

struct Invocation {
    const CommandSpec* command = nullptr;
    std::string project;             // the first operand; "-" is standard input
    std::string output;              // the last operand of a command that writes; "-" is standard output
    std::string rows;                // the middle operand of a command of three (import's rows); "-" too
    std::vector<std::size_t> items;  // explain's item numbers, in the order given
    std::optional<std::string> pressure;
    std::optional<std::string> unit;
    std::optional<std::string> wastage;  // a plain decimal number's text
    std::optional<SheetSize> sheet;
    std::optional<std::string> rates;  // a rates file's path; "-" is standard input
    OutputFormat format = OutputFormat::text;
};

struct CommandLine {
    enum class Kind { run, help, version, usage_error };
    Kind kind = Kind::run;
    // For help, the command asked about (none: every command); for a usage error, the command named when
    // there is one, whose usage is then printed.
    Invocation invocation;
    std::string error;  // why the command line is refused; empty when it is empty
};

// Reads the arguments (without the program name). Options stand before or after the operands, as "--name
// VALUE" or "--name=VALUE"; "--" ends them and "-" is an operand. -h, --help and "help [COMMAND]" ask for
// the usage, -V and --version for the version. A value that is refused, an option given twice or one the
// command does not take is a usage error naming it.
CommandLine parse_command_line(std::span<const std::string> args, std::span<const CommandSpec> commands);

// Every command's synopsis and the rules shared by all of them.
std::string usage(std::span<const CommandSpec> commands);
// One command's synopsis, what it does and its options.
std::string command_usage(const CommandSpec& command);

// An optional sign, digits with at most one point among them, an optional exponent: "12.5", "-3", "1e2".
bool is_plain_decimal(std::string_view text);

}  // namespace sarvik::cli
