/*
 * Formats numbers with caller-given separators by building a digit string and inserting the
 * separators itself, and prints date-times as two-digit fields.
 */
#include "Formats.h"

#include <cmath>
#include <cstdio>

namespace zpkg {

std::string FormatNumber(double value, int decimals, const std::string& thousands, const std::string& decimal) {
    const bool negative = value < 0;
    double scaled = std::fabs(value) * std::pow(10.0, decimals);
    // Half away from zero; the small allowance keeps 0.05 * 10 from landing on 0.4999...
    scaled = std::floor(scaled + 0.5 + 1e-9);
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.0f", scaled);
    std::string all = digits;
    // Pads so that at least one whole digit remains: 0.05 with 2 decimals scales to 5, becomes
    // "005" and prints as 0.05.
    if (static_cast<int>(all.size()) <= decimals) all.insert(0, static_cast<std::size_t>(decimals + 1 - all.size()), '0');
    const std::string whole = all.substr(0, all.size() - static_cast<std::size_t>(decimals));
    const std::string fraction = all.substr(all.size() - static_cast<std::size_t>(decimals));
    std::string out;
    // A thousands separator goes before each group of three digits counted from the right. For
    // example, 1234.567 with 2 decimals scales to 123457, splits into 1234 and 57, and prints as
    // 1,234.57 with ',' and '.'.
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) out += thousands;
        out += whole[i];
    }
    if (decimals > 0) out += decimal + fraction;
    // The sign is left off when the value rounds to zero, so -0.004 at 2 decimals gives 0.00.
    if (negative && scaled != 0) out.insert(0, "-");
    return out;
}

std::string FormatDateTime(const TCalendarTime& t) {
    char text[32];
    // Each field keeps only its last two digits, the year included.
    std::snprintf(text, sizeof text, "%02d/%02d/%02d - %02d:%02d:%02d", t.Day % 100, t.Month % 100, t.Year % 100,
                  t.Hour % 100, t.Minute % 100, t.Second % 100);
    return text;
}

} // namespace zpkg
