/*
 * Builds a synthetic job by drawing everything from one seeded generator: for each item in turn
 * the unit tag, duct type, entry unit, dimension texts and row id. The typed texts go through
 * commit_form, and the record it returns is stored beside the default schedule and fixed settings.
 * All draws share one state, so adding, dropping or moving one changes what the same seed
 * generates after it. The project text is such a job serialised; the peak memory reading is
 * independent of the generator.
 */
#include "bench/support/job_generator.h"

#include <sys/resource.h>

#include <array>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "takeoff/commit.h"

namespace sarvik::bench {
namespace {

// splitmix64: small, fast and the same on every platform, unlike the standard distributions.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        // The state only steps by an odd constant, so it passes through all 64-bit values before
        // repeating and any seed will do, zero included; the lines below do the mixing.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, n).
    std::uint64_t below(std::uint64_t n) { return next() % n; }
    // Uniform in [lo, hi].
    int between(int lo, int hi) {
        // Both ends can occur, hence the + 1; hi must not be below lo, as hi = lo - 1 would ask
        // for a remainder by zero.
        return lo + static_cast<int>(below(static_cast<std::uint64_t>(hi - lo + 1)));
    }
    bool chance(int percent) { return below(100) < static_cast<std::uint64_t>(percent); }

private:
    std::uint64_t state_;
};

constexpr std::array<std::string_view, 14> kTags = {"AHU-01", "AHU-02", "AHU-03",       "AHU-04",    "FCU-1",
                                                    "FCU-2",  "FCU-3",  "EF-1",         "EF-2",      "RTU-1",
                                                    "MAU-1",  "KEF-01", "Kühlraum-Süd", "Plant Room"};

// Duct types with their share of a takeoff, in per mille.
struct TypeShare {
    std::string_view type;
    int per_mille;
};
// The shares add up to 1000, the range pick_type draws from; a change to one needs the opposite
// change elsewhere to keep the proportions true.
constexpr std::array<TypeShare, 7> kTypeShares = {{{"Straight Duct", 380},
                                                   {"Elbow", 160},
                                                   {"Offset", 70},
                                                   {"Reducer", 100},
                                                   {"Split Bend", 40},
                                                   {"End Cap", 90},
                                                   {"Round Duct", 160}}};

// Walks the shares, taking each off the draw until the rest falls inside one: 560 less 380 is 180,
// less 160 is 20, which is under 70 and gives "Offset".
std::string_view pick_type(Rng& rng) {
    int r = static_cast<int>(rng.below(1000));
    for (const TypeShare& s : kTypeShares) {
        if (r < s.per_mille) {
            return s.type;
        }
        r -= s.per_mille;
    }
    return kTypeShares.back().type;
}

enum class Entry { Inch, WholeMm, FractionalMm };

// A length as typed, in the entry's unit, between lo_mm and hi_mm millimetres.
std::string length_text(Rng& rng, Entry entry, int lo_mm, int hi_mm) {
    switch (entry) {
        case Entry::Inch: {
            // Inches in quarter steps, mostly whole or half.
            int quarters = rng.between(lo_mm * 4 / 25, hi_mm * 4 / 25);
            // In 70 % of cases an odd quarter count drops to the even one below: 19 becomes 18,
            // "4.5", where it would have been "4.75".
            if (!rng.chance(30)) {
                quarters -= quarters % 2;
            }
            std::string t = std::to_string(quarters / 4);
            static constexpr std::array<std::string_view, 4> kFraction = {"", ".25", ".5", ".75"};
            t += kFraction[static_cast<std::size_t>(quarters % 4)];
            return t;
        }
        case Entry::WholeMm:
            // Multiples of 10 mm, one in five with 5 added, so the result can pass hi_mm by 5:
            // 1400 may come out as "1405".
            return std::to_string(rng.between(lo_mm / 10, hi_mm / 10) * 10 + (rng.chance(20) ? 5 : 0));
        case Entry::FractionalMm: {
            // Decimals are drawn from 1 to 9, so the text never ends in a zero: "150.3" or
            // "150.37".
            std::string t =
                std::to_string(rng.between(lo_mm, hi_mm)) + "." + std::to_string(rng.between(1, 9));
            if (rng.chance(25)) {
                t += std::to_string(rng.between(1, 9));
            }
            return t;
        }
    }
    return "0";
}

std::vector<FormField> form_fields(Rng& rng, std::string_view type, Entry entry) {
    // The result is used unchecked, so each name in kTypeShares must be one find_duct_type knows.
    const DuctType* t = find_duct_type(type);
    std::vector<FormField> out;
    out.reserve(t->fields.size());
    for (std::string_view f : t->fields) {
        std::string text;
        if (f == "Angle") {
            static constexpr std::array<std::string_view, 5> kAngles = {"90", "90", "45", "30", "22.5"};
            text = kAngles[rng.below(kAngles.size())];
        } else if (f == "Vanes (Qty)") {
            text = std::to_string(rng.between(0, 4));
        } else if (f == "Diameter") {
            text = length_text(rng, entry, 100, 1400);
        } else if (f == "Radius") {
            text = length_text(rng, entry, 100, 900);
        } else if (f.starts_with('W')) {
            text = length_text(rng, entry, 150, 2400);
        } else if (f.starts_with('H')) {
            text = length_text(rng, entry, 100, 1500);
        } else {
            text = length_text(rng, entry, 200, 1500);
        }
        // A few fields left empty, as an estimator skips an End Cap's height or a length not yet known.
        if (rng.chance(1)) {
            text.clear();
        }
        out.push_back(FormField{std::string(f), std::move(text)});
    }
    return out;
}

std::string row_id(Rng& rng) {
    std::uint64_t a = rng.next();
    std::uint64_t b = rng.next();
    std::array<std::uint8_t, 16> bytes;
    for (int i = 0; i < 8; ++i) {
        // Shifting takes the low byte first whatever the machine's byte order, so equal draws give
        // equal ids.
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(a >> (8 * i));
        bytes[static_cast<std::size_t>(i + 8)] = static_cast<std::uint8_t>(b >> (8 * i));
    }
    return row_id_from_bytes(bytes);
}

}  // namespace

GeneratedJob generate_job(std::size_t items, std::uint64_t seed) {
    Rng rng(seed);
    GeneratedJob job;
    job.schedule = default_gauge_schedule();
    job.settings = JobSettings{"Riverside Tower Block B", "Medium Pressure", "mm", "12.5"};
    std::size_t tag = 0;
    for (std::size_t i = 0; i < items; ++i) {
        // Items come in runs of one unit; now and then the estimator goes back to an earlier unit.
        if (rng.chance(4)) {
            // At 4 % per item a run lasts about 25 items; the draw may also pick the current tag
            // again and lengthen it.
            tag = rng.below(kTags.size());
        }
        std::string_view type = pick_type(rng);
        int e = static_cast<int>(rng.below(100));
        // 0 to 39 is inches, 40 to 59 fractional and 60 to 99 whole millimetres.
        Entry entry = e < 40 ? Entry::Inch : e < 60 ? Entry::FractionalMm : Entry::WholeMm;
        auto record = commit_form(type, entry == Entry::Inch ? "Inch" : "mm", kTags[tag],
                                  form_fields(rng, type, entry));
        if (!record) {
            throw std::runtime_error(record.error());
        }
        if (rng.chance(5)) {
            record->tag.reset();  // a duplicated row carries no tag
        }
        job.store.put(row_id(rng), std::move(*record));
    }
    return job;
}

std::string generate_project_text(std::size_t items, std::uint64_t seed) {
    GeneratedJob job = generate_job(items, seed);
    return project_text(job.store, job.schedule, job.settings);
}

std::size_t peak_rss_bytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in KiB. It is a high-water mark, so freeing memory does not lower
    // it.
    return static_cast<std::size_t>(usage.ru_maxrss) * 1024;
}

}  // namespace sarvik::bench
