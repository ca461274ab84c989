#pragma once
// Number and date texts as the windows show them.
#include <string>

#include "DosTime.h"

namespace zpkg {

// The "%.Nn" format: rounded half away from zero to `decimals` places, the
// integer part in groups of three joined by `thousands`, then `decimal`.
std::string FormatNumber(double value, int decimals, const std::string& thousands, const std::string& decimal);

// "dd/mm/yy - hh:nn:ss".
std::string FormatDateTime(const TCalendarTime& t);

} // namespace zpkg
