#include "WinTime.h"

namespace zwin {

namespace {

// The time-zone rules in force in a year, asked once per year: the system
// call behind them is dear under Wine, and they do not change during a run.
const TIME_ZONE_INFORMATION* ZoneOfYear(WORD year) {
    static WORD cachedYear = 0;
    static TIME_ZONE_INFORMATION cached{};
    static bool valid = false;
    if (year != cachedYear) {
        DYNAMIC_TIME_ZONE_INFORMATION dynamic{};
        valid = GetDynamicTimeZoneInformation(&dynamic) != TIME_ZONE_ID_INVALID &&
                GetTimeZoneInformationForYear(year, &dynamic, &cached);
        cachedYear = year;
    }
    return valid ? &cached : nullptr;
}

} // namespace

std::optional<SYSTEMTIME> LocalTimeOf(const FILETIME& utc) {
    SYSTEMTIME universal{}, local{};
    if (!FileTimeToSystemTime(&utc, &universal) ||
        !SystemTimeToTzSpecificLocalTime(ZoneOfYear(universal.wYear), &universal, &local))
        return std::nullopt;
    return local;
}

std::optional<FILETIME> MomentOf(const SYSTEMTIME& local) {
    SYSTEMTIME universal{};
    FILETIME ft{};
    if (!TzSpecificLocalTimeToSystemTime(ZoneOfYear(local.wYear), &local, &universal) ||
        !SystemTimeToFileTime(&universal, &ft))
        return std::nullopt;
    return ft;
}

} // namespace zwin
