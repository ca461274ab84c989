#pragma once
// Local time as files show it: a moment converted with the time-zone rules in
// force on its own date (that year's daylight-saving rule, not today's), so a
// date written once still reads back the same after the rules or the season
// have changed.
#include <windows.h>

#include <optional>

namespace zwin {

std::optional<SYSTEMTIME> LocalTimeOf(const FILETIME& utc);
std::optional<FILETIME> MomentOf(const SYSTEMTIME& local);

} // namespace zwin
