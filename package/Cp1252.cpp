/*
 * Converts between single-byte code page 1252 text and Unicode. One fixed table covers 0x80..0x9F,
 * and every other byte equals its own code point. Cp1252ToUtf8 maps each byte to a code point and
 * encodes it. Utf8ToCp1252 decodes UTF-8 strictly and maps each code point back, failing as a
 * whole on the first one it cannot place. UpperCp1252 works directly on the single bytes.
 */
#include "Cp1252.h"

#include <cassert>
#include <stdexcept>

namespace zpkg {
namespace {

// 0x80..0x9F; 0 marks the bytes without a character of their own.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Writes at most three bytes, which is enough because every code point Cp1252ToCodePoint yields
// fits a char16_t. For example, 0xE9 becomes 0xC3 0xA9.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

char32_t Cp1252ToCodePoint(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) {
        char16_t c = kHigh[byte - 0x80];
        // A zero entry passes the byte through as its own code point, so those bytes still
        // round-trip through CodePointToCp1252.
        return c ? c : byte;
    }
    return byte;
}

std::optional<unsigned char> CodePointToCp1252(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<unsigned char>(cp);
    for (int i = 0; i < 32; ++i) {
        char16_t c = kHigh[i];
        // The second test matches a byte with a zero entry only to the code point of its own
        // value. A code point in 0x80..0x9F whose byte has an entry of its own gets nullopt.
        if ((c && c == cp) || (!c && cp == char32_t(0x80 + i))) return static_cast<unsigned char>(0x80 + i);
    }
    return std::nullopt;
}

std::string Cp1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) AppendUtf8(out, Cp1252ToCodePoint(static_cast<unsigned char>(ch)));
    return out;
}

std::optional<std::string> Utf8ToCp1252(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        char32_t cp;
        size_t extra;
        if (b < 0x80) { cp = b; extra = 0; }
        else if ((b & 0xE0) == 0xC0) { cp = b & 0x1F; extra = 1; }
        else if ((b & 0xF0) == 0xE0) { cp = b & 0x0F; extra = 2; }
        else if ((b & 0xF8) == 0xF0) { cp = b & 0x07; extra = 3; }
        else return std::nullopt;
        // The lead byte and its `extra` continuation bytes must all lie inside the input, so a
        // sequence cut at the end fails.
        if (i + extra >= s.size()) return std::nullopt;
        for (size_t k = 1; k <= extra; ++k) {
            unsigned char c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (c & 0x3F);
        }
        static constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        // Rejects overlong forms: C0 80 decodes to 0 with one extra byte, below the minimum 0x80.
        // Four-byte sequences pass this test, but none of them has a 1252 byte.
        if (cp < kMin[extra]) return std::nullopt;
        auto byte = CodePointToCp1252(cp);
        if (!byte) return std::nullopt;
        out += static_cast<char>(*byte);
        i += extra + 1;
    }
    return out;
}

std::string Cp(std::string_view utf8) {
    auto r = Utf8ToCp1252(utf8);
    // With asserts on this stops; with them off the same check throws, so a bad literal never
    // yields a partial string.
    assert(r && "literal outside code page 1252");
    if (!r) throw std::logic_error("literal outside code page 1252");
    return *r;
}

std::string UpperCp1252(std::string text) {
    for (char& c : text) {
        const unsigned char b = static_cast<unsigned char>(c);
        unsigned char u = b;
        // Only byte arithmetic: 'a'..'z' and 0xE0..0xFE except 0xF7 move down by 0x20, the three
        // listed bytes move down by 0x10, 0xFF becomes 0x9F, and all other bytes stay.
        if ((b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7)) u = static_cast<unsigned char>(b - 0x20);
        else if (b == 0x9A || b == 0x9C || b == 0x9E) u = static_cast<unsigned char>(b - 0x10);
        else if (b == 0xFF) u = 0x9F;
        c = static_cast<char>(u);
    }
    return text;
}

} // namespace zpkg
