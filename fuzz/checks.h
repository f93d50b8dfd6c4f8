// The properties the fuzz targets check, one function per reader of outside input. Each returns an empty
// text when the input keeps the property and otherwise says what broke. The fuzz targets stop on a
// broken property; the test suite runs the same checks over the checked-in corpus.
#pragma once

#include <string>
#include <string_view>

namespace sarvik::fuzz {

// Whatever the JSON reader accepts, it writes as text that reads back to the same value and is written
// again as the same bytes; read in small pieces, the text is accepted or refused alike, with the same
// events.
std::string check_json(std::string_view input);

// A project text that loads is saved as text that loads to the same records, settings and table, and is
// saved again as the same bytes.
std::string check_project(std::string_view input);

// Rates that read are written, as read and as edited rates, as text that reads back to the same rates and
// is written again as the same bytes; a bid priced with them adds up. Refusals name the rates.
std::string check_rates(std::string_view input);

// Rows brought in as text (a pasted block and a CSV file, in mm and in inches): every line is either
// accepted as a record of a catalogue type with its fields' finite values or refused with a reason and
// its line number; the lines counted are the lines the text was split into.
std::string check_import(std::string_view input);

// A manifest that reads, written again as a manifest, reads back to the same version and address.
std::string check_manifest(std::string_view input);

// The input's lines that are versions are ordered reflexively, antisymmetrically and transitively.
std::string check_version_order(std::string_view input);

// A project text that loads and prices gets its report, built into memory without pictures, on no more
// than two pages an item and a few more, whatever its texts.
std::string check_report(std::string_view input);

// The input as an update archive, read for its stored names and unpacked with small limits: nothing lands
// beside the unpack folder, and a successful unpack made no link.
std::string check_unpack(std::string_view input);

}  // namespace sarvik::fuzz
