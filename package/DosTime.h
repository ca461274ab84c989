#pragma once
// MS-DOS date-times: date in the high 16 bits (bits 15-9 year - 1980, 8-5
// month, 4-0 day), time in the low 16 bits (15-11 hours, 10-5 minutes, 4-0
// seconds / 2). Two-second resolution, years 1980 to 2107.
#include <cstdint>

namespace zpkg {

struct TCalendarTime {
    int Year = 1980, Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0;
    bool operator==(const TCalendarTime&) const = default;
};

// Seconds are rounded down to even; a date before 1980 gives 1 January 1980
// 00:00:00 and one after 2107 the last moment of 2107.
std::uint32_t PackDosDateTime(const TCalendarTime& t);
TCalendarTime UnpackDosDateTime(std::uint32_t dosDateTime);

} // namespace zpkg
