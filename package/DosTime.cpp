/*
 * Packs and unpacks MS-DOS date-times with plain shifts and masks, clamping the year on the way
 * in.
 */
#include "DosTime.h"

namespace zpkg {

std::uint32_t PackDosDateTime(const TCalendarTime& in) {
    TCalendarTime t = in;
    if (t.Year < 1980) t = TCalendarTime{};
    if (t.Year > 2107) t = TCalendarTime{2107, 12, 31, 23, 59, 58};
    const std::uint32_t date = (static_cast<std::uint32_t>(t.Year - 1980) << 9) | (static_cast<std::uint32_t>(t.Month) << 5) |
                               static_cast<std::uint32_t>(t.Day);
    const std::uint32_t time = (static_cast<std::uint32_t>(t.Hour) << 11) | (static_cast<std::uint32_t>(t.Minute) << 5) |
                               static_cast<std::uint32_t>(t.Second / 2);
    return (date << 16) | time;
}

TCalendarTime UnpackDosDateTime(std::uint32_t v) {
    const std::uint32_t date = v >> 16, time = v & 0xFFFF;
    // No field is checked on the way out: a value of 0 unpacks to year 1980 with month 0 and day
    // 0.
    return TCalendarTime{static_cast<int>(date >> 9) + 1980, static_cast<int>((date >> 5) & 0x0F),
                         static_cast<int>(date & 0x1F), static_cast<int>(time >> 11),
                         static_cast<int>((time >> 5) & 0x3F), static_cast<int>((time & 0x1F) * 2)};
}

} // namespace zpkg
