/*
 * Joins bounded file reading and atomic file writing to the conversion between rates and text.
 */
#include "files/rates_file.h"

#include "files/atomic_write.h"
#include "files/bounded_read.h"

namespace sarvik {

Result<JobRates> load_rates_file(const std::filesystem::path& path) {
    auto bytes = read_regular_file(path, kMaxRatesFileBytes);
    if (!bytes) {
        return Error{bytes.error()};
    }
    // Errors from here concern the content, since a failed read has already returned.
    return read_rates_text(*bytes);
}

Result<void> save_rates_file(const std::filesystem::path& path, const JobRates& rates) {
    return write_file_atomic(path, rates_text(rates));
}

}  // namespace sarvik
