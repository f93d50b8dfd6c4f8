#include "checks.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "common/json.h"
#include "files/pdf_report.h"
#include "files/project_file.h"
#include "model/gauge.h"
#include "takeoff/bid.h"
#include "takeoff/explain.h"
#include "takeoff/job.h"
#include "takeoff/material_list.h"
#include "takeoff/row_import.h"
#include "update/manifest.h"
#include "update/unpack.h"
#include "update/version.h"

namespace sarvik::fuzz {
namespace {

// Value equality that tells -0.0 from 0.0 and takes every NaN as the same value, as their text does.
bool same_value(const Value& a, const Value& b) {
    if (a.kind() != b.kind()) {
        return false;
    }
    switch (a.kind()) {
        case Value::Kind::Double: {
            double x = a.as_number();
            double y = b.as_number();
            return (std::isnan(x) && std::isnan(y)) ||
                   std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y);
        }
        case Value::Kind::Array: {
            const Value::Array& x = a.as_array();
            const Value::Array& y = b.as_array();
            if (x.size() != y.size()) {
                return false;
            }
            for (std::size_t i = 0; i < x.size(); ++i) {
                if (!same_value(x[i], y[i])) {
                    return false;
                }
            }
            return true;
        }
        case Value::Kind::Object: {
            const Value::Object& x = a.as_object();
            const Value::Object& y = b.as_object();
            if (x.size() != y.size()) {
                return false;
            }
            for (std::size_t i = 0; i < x.size(); ++i) {
                if (x[i].key != y[i].key || !same_value(x[i].value, y[i].value)) {
                    return false;
                }
            }
            return true;
        }
        default:
            return a == b;
    }
}

int sign(int v) {
    return (v > 0) - (v < 0);
}

// Every event as text, NaN and -0.0 told apart by their written form.
class EventLog final : public JsonEvents {
public:
    std::string log;
    bool null_value() override { return note("null"); }
    bool boolean(bool b) override { return note(b ? "true" : "false"); }
    bool integer(std::string_view digits) override { return note("i" + std::string(digits)); }
    bool floating(double d) override { return note("f" + write_json(Value(d))); }
    bool string(std::string_view s) override {
        return note("s" + std::to_string(s.size()) + ":" + std::string(s));
    }
    bool key(std::string_view s) override {
        return note("k" + std::to_string(s.size()) + ":" + std::string(s));
    }
    bool begin_object() override { return note("{"); }
    bool end_object() override { return note("}"); }
    bool begin_array() override { return note("["); }
    bool end_array() override { return note("]"); }

private:
    bool note(std::string e) {
        log += e;
        log += ' ';
        return true;
    }
};

// The input in pieces of one, two and three bytes in turn, so every token and UTF-8 sequence is cut.
class SmallPieces final : public JsonSource {
public:
    explicit SmallPieces(std::string_view text) : text_(text) {}
    Result<std::size_t> read(char* into, std::size_t size) override {
        std::size_t n = std::min({size, std::size_t{1} + turn_++ % 3, text_.size() - at_});
        std::copy_n(text_.data() + at_, n, into);
        at_ += n;
        return n;
    }

private:
    std::string_view text_;
    std::size_t turn_ = 0;
    std::size_t at_ = 0;
};

// The reading in pieces accepts what the whole reading accepts, with the same events (the input is far
// shorter than the window, so no token is too long for it).
std::string check_pieces(std::string_view input) {
    EventLog whole;
    EventLog pieces;
    SmallPieces source(input);
    const bool whole_ok = read_json(input, whole).ok();
    const bool pieces_ok = read_json_pieces(source, pieces).ok();
    if (whole_ok != pieces_ok) {
        return whole_ok ? "the reading in pieces refuses a text the whole reading accepts"
                        : "the reading in pieces accepts a text the whole reading refuses";
    }
    if (whole_ok && whole.log != pieces.log) {
        return "the reading in pieces reports other events";
    }
    return {};
}

}  // namespace

std::string check_json(std::string_view input) {
    if (input.size() < kJsonWindowBytes) {
        if (std::string fault = check_pieces(input); !fault.empty()) {
            return fault;
        }
    }
    auto first = parse_json(input);
    if (!first) {
        return {};
    }
    const std::string written = write_json(*first);
    auto second = parse_json(written);
    if (!second) {
        return "the written text does not read back: " + second.error();
    }
    if (!same_value(*first, *second)) {
        return "the written text reads back as another value: " + written;
    }
    if (write_json(*second) != written) {
        return "the text read back is written differently: " + written;
    }
    return {};
}

std::string check_project(std::string_view input) {
    const GaugeSchedule schedule = default_gauge_schedule();
    auto first = read_project_text(input, schedule);
    // The reading straight into records gives what the reading through the value tree gives.
    auto general = read_project_text_general(input, schedule);
    if (first.ok() != general.ok()) {
        return first ? "only the direct reading loads the project"
                     : "only the general reading loads the project: " + first.error();
    }
    if (!first) {
        return first.error() == general.error()
                   ? std::string()
                   : "the readings refuse the project differently: " + first.error() + " / " +
                         general.error();
    }
    // Compared as saved (a NaN among the extra members equals nothing), and by the types matched.
    auto saved_text = [](const LoadedJob& job) {
        return project_text(job.store, job.schedule, job.settings, job.rates ? &*job.rates : nullptr);
    };
    if (saved_text(*first) != saved_text(*general) || first->store.size() != general->store.size()) {
        return "the readings give different jobs";
    }
    for (std::size_t i = 0; i < first->store.size(); ++i) {
        if (first->store.catalogue_type(first->store.entries()[i]) !=
            general->store.catalogue_type(general->store.entries()[i])) {
            return "the readings match a record to different types";
        }
    }
    const std::string saved =
        project_text(first->store, first->schedule, first->settings, first->rates ? &*first->rates : nullptr);
    auto second = read_project_text(saved, schedule);
    if (!second) {
        return "the saved project does not load: " + second.error();
    }
    if (project_text(second->store, second->schedule, second->settings,
                     second->rates ? &*second->rates : nullptr) != saved) {
        return "the reloaded project is saved differently";
    }
    if (second->settings != first->settings) {
        return "the reloaded project has other settings";
    }
    if (second->rates != first->rates) {
        return "the reloaded project has other rates";
    }
    auto first_table = price_job(first->store, first->schedule, first->settings);
    auto second_table = price_job(second->store, second->schedule, second->settings);
    if (!first_table || !second_table) {
        return "a project that loads cannot be priced";
    }
    if (second_table->rows != first_table->rows) {
        return "the reloaded project shows another table";
    }
    // The estimator's tools price the loaded job as the table does.
    const JobSettings& set = first->settings;
    if (auto text = explain_job(first->store, first->schedule, set.pressure, set.wastage, {}); !text) {
        return "the loaded job cannot be explained: " + text.error();
    }
    auto list = build_material_list(first->store, first->schedule, set.pressure, set.wastage, SHEET_SIZES[0]);
    if (!list || list->total.items != first->store.size()) {
        return "the material list does not hold every item of the loaded job";
    }
    for (const ClassTotals& c : totals_by_pressure_class(first->store, first->schedule, set.wastage)) {
        if (c.pressure == set.pressure &&
            (!c.totals || summary_texts(*c.totals) != summary_texts(count_totals(first_table->rows)))) {
            return "the comparison's class in force differs from the table's totals";
        }
    }
    return {};
}

std::string check_report(std::string_view input) {
    const GaugeSchedule schedule = default_gauge_schedule();
    auto job = read_project_text(input, schedule);
    if (!job) {
        return {};
    }
    auto priced = priced_job(job->store, job->schedule, job->settings);
    if (!priced) {
        return {};  // check_project names this
    }
    // No pictures (the resource folder is missing); the system's Unicode font where it is installed.
    ReportInput in =
        report_input(std::make_shared<const PricedJob>(std::move(*priced)), job->settings.project_name,
                     "/nonexistent/sarvik-resources", "www.sarvik.invalid");
    in.unicode_fonts = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
    in.local_time = std::tm{};
    auto pdf = build_pdf_report(in);
    if (!pdf) {
        return "a job that loads has no report: " + pdf.error();
    }
    // libharu writes each page's dictionary uncompressed, the texts go into compressed streams.
    std::size_t pages = 0;
    for (std::size_t at = pdf->find("/Type /Page\n"); at != std::string::npos;
         at = pdf->find("/Type /Page\n", at + 1)) {
        ++pages;
    }
    // A page holds at least one row below the repeated heading, every row of the table; the legend and
    // the rows around the table take a few pages more.
    const std::size_t most = 2 * job->store.size() + 12;
    if (pages == 0 || pages > most) {
        return "the report of " + std::to_string(job->store.size()) + " items has " + std::to_string(pages) +
               " pages, more than " + std::to_string(most);
    }
    return {};
}

std::string check_rates(std::string_view input) {
    auto first = read_rates_text(input);
    if (!first) {
        const std::string& e = first.error();
        return e.rfind("rates: ", 0) == 0 || e.rfind("the rates file ", 0) == 0
                   ? std::string()
                   : "an error names no rates: " + e;
    }
    // As read, and as the program writes rates edited in it: each reads back to the same rates and is
    // written again as the same bytes.
    for (const JobRates& rates : {*first, JobRates::of(first->rates())}) {
        const std::string written = rates_text(rates);
        auto again = read_rates_text(written);
        if (!again) {
            return "written rates do not read back: " + again.error();
        }
        if (again->rates() != first->rates()) {
            return "written rates read back as other rates: " + written;
        }
        if (rates_text(*again) != written) {
            return "rates read back are written differently: " + written;
        }
    }
    // Whatever the rates, a bid of every kind of item is priced and adds up.
    std::vector<BidItem> items;
    for (const auto& [type, labour] : first->rates().labour_by_type) {
        items.push_back({"A", type, "20", ExactDecimal(3), ExactDecimal(12), ExactDecimal(1)});
    }
    for (const auto& [tag, insulation] : first->rates().insulation_by_tag) {
        items.push_back({tag, "Elbow", "18", ExactDecimal(2), ExactDecimal(7), std::nullopt});
    }
    const Bid bid = price_bid(items, first->rates());
    if (bid.total.is_negative() || !bid.total.is_finite() ||
        bid.total != bid.job.subtotal + bid.overhead + bid.profit + bid.tax) {
        return "the bid's total is not its parts' sum: " + money_text(bid.total);
    }
    return {};
}

std::string check_manifest(std::string_view input) {
    auto first = update::parse_manifest(input);
    if (!first) {
        return {};
    }
    Value doc(Value::Object{
        {"sarvik", Value(Value::Object{{"version", Value(first->version)}, {"url", Value(first->url)}})}});
    auto second = update::parse_manifest(write_json(doc));
    if (!second) {
        return "the manifest written again does not read: " + second.error();
    }
    if (second->version != first->version || second->url != first->url) {
        return "the manifest written again reads differently";
    }
    return {};
}

std::string check_version_order(std::string_view input) {
    std::vector<std::string> texts;
    std::vector<update::Version> versions;
    std::size_t start = 0;
    while (start <= input.size() && versions.size() < 8) {
        std::size_t end = input.find('\n', start);
        std::string_view line = input.substr(start, end == std::string_view::npos ? input.npos : end - start);
        if (auto v = update::parse_version(line)) {
            texts.emplace_back(line);
            versions.push_back(std::move(*v));
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    auto cmp = [&](std::size_t i, std::size_t j) {
        return sign(update::compare_versions(versions[i], versions[j]));
    };
    auto named = [&](std::size_t i) { return "\"" + texts[i] + "\""; };
    const std::size_t n = versions.size();
    for (std::size_t a = 0; a < n; ++a) {
        if (cmp(a, a) != 0) {
            return named(a) + " is not equal to itself";
        }
        for (std::size_t b = 0; b < n; ++b) {
            if (cmp(a, b) != -cmp(b, a)) {
                return named(a) + " and " + named(b) + " compare the same way both ways round";
            }
            for (std::size_t c = 0; c < n; ++c) {
                if (cmp(a, b) <= 0 && cmp(b, c) <= 0 && cmp(a, c) > 0) {
                    return named(a) + " <= " + named(b) + " <= " + named(c) + " but not " + named(a) +
                           " <= " + named(c);
                }
            }
        }
    }
    return {};
}

std::string check_unpack(std::string_view input) {
    namespace fs = std::filesystem;
    // One folder per process, emptied by each unpack; "box" holds only the unpack folder.
    static const fs::path work = [] {
        fs::path dir = fs::temp_directory_path() / ("sarvik-check-unpack-" + std::to_string(::getpid()));
        fs::create_directories(dir / "box");
        return dir;
    }();
    const fs::path zip = work / "update.zip";
    {
        std::ofstream out(zip, std::ios::binary | std::ios::trunc);
        out.write(input.data(), static_cast<std::streamsize>(input.size()));
        if (!out) {
            return "cannot write the input";
        }
    }
    (void)update::stored_entry_names(zip);
    update::UnpackLimits limits;
    limits.max_entry_bytes = 1 << 20;
    limits.max_total_bytes = 4 << 20;
    const fs::path target = work / "box" / "temp_update";
    const auto unpacked = update::safe_unpack(zip, target, limits);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(work / "box", ec)) {
        if (entry.path().filename() != "temp_update") {
            return "an entry landed beside the unpack folder: " + entry.path().filename().string();
        }
    }
    if (unpacked && fs::exists(target, ec)) {
        for (const auto& entry : fs::recursive_directory_iterator(target, ec)) {
            if (entry.is_symlink()) {
                return "the unpack made a link: " + entry.path().string();
            }
        }
    }
    return {};
}

std::string check_import(std::string_view input) {
    for (RowText kind : {RowText::tab_separated, RowText::csv}) {
        const std::vector<SplitLine> lines = split_rows(input, kind);
        const std::size_t last = lines.empty() ? 0 : lines.back().line;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            if (lines[i].line <= lines[i - 1].line) {
                return "split lines are not in order";
            }
        }
        for (std::string_view unit : {"mm", "Inch"}) {
            const ImportedRows rows = import_rows(input, kind, unit);
            if (rows.records.size() + rows.refused.size() > lines.size()) {
                return "more rows accepted and refused than lines";
            }
            for (const RefusedLine& r : rows.refused) {
                if (r.line < 1 || r.line > last || r.reason.empty()) {
                    return "a refused line has no reason or no line of the text: " + std::to_string(r.line);
                }
            }
            for (const RowRecord& record : rows.records) {
                const DuctType* type = find_duct_type(record.type.view());
                if (type == nullptr || record.vals.size() > type->fields.size()) {
                    return "an accepted row is not a record of its catalogue type";
                }
                for (const Dimension& d : record.vals) {
                    if (!std::isfinite(d.value) || d.value < 0) {
                        return "an accepted row holds a value its field refuses";
                    }
                }
            }
        }
    }
    return {};
}

}  // namespace sarvik::fuzz
