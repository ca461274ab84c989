// Differential: whatever reads writes back, and what was written reads to the
// same bytes again (parse, build, parse, build gives the same bytes), for the
// description and for the uninstall log. The first byte picks which.
#include <cstdint>
#include <span>
#include <vector>

#include "FuzzCommon.h"
#include "PackageFormat.h"
#include "UninstallLog.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
// Zero bytes put ahead of each rebuilt description; BuildDescription is given the same count, and
// the file is those bytes followed by the tail it returns.
constexpr std::int64_t kImage = 16;

// Returns nullopt when BuildDescription refuses, which the caller counts as a finding only for a
// description that already parsed.
std::optional<Bytes> Described(const zpkg::TDescription& d) {
    std::string error;
    auto tail = zpkg::BuildDescription(d, kImage, error);
    if (!tail) return std::nullopt;
    Bytes file(static_cast<std::size_t>(kImage), 0);
    file.insert(file.end(), tail->begin(), tail->end());
    return file;
}

void Description(std::span<const std::uint8_t> input) {
    zpkg::TDescription d;
    std::string error;
    // Input that does not parse is not a finding here; only what reads must survive the round
    // trip.
    if (!zpkg::ParseDescription(input, d, error)) return;
    const auto first = Described(d);
    zfuzz::Check(first.has_value(), "a description that reads does not write back");
    zpkg::TDescription again;
    zfuzz::Check(zpkg::ParseDescription(*first, again, error), "a written description does not read");
    const auto second = Described(again);
    // The second build is compared with the first, not with the input, because the input's leading
    // bytes are replaced by kImage zeros and cannot come back.
    zfuzz::Check(second && *second == *first, "a description reads back differently");
}

void Log(std::span<const std::uint8_t> input) {
    zpkg::TLoadedLog log;
    if (!zpkg::ParseUninstallLog(input, log)) return;
    // LogSourceOf turns the loaded log back into what BuildUninstallLog writes from; the same
    // two-build comparison as for descriptions follows.
    const auto first = zpkg::BuildUninstallLog(zpkg::LogSourceOf(log));
    zfuzz::Check(first.has_value(), "a log that reads does not write back");
    zpkg::TLoadedLog again;
    zfuzz::Check(zpkg::ParseUninstallLog(*first, again), "a written log does not read");
    const auto second = zpkg::BuildUninstallLog(zpkg::LogSourceOf(again));
    zfuzz::Check(second && *second == *first, "a log reads back differently");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An empty input has no selector byte; otherwise bit 0 of the first byte picks the log when
    // odd and the description when even, and the rest goes to that check, so 0x03 followed by data
    // fuzzes the log.
    if (size == 0) return 0;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    if (data[0] & 1) Log(rest);
    else Description(rest);
    return 0;
}
