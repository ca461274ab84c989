/*
 * Provides the string-only rules of the installer: joining and splitting paths, expanding a base
 * folder's tokens, typing registry data texts, reading integers, scaling fonts, version texts and
 * the free-space test. Whatever needs the system, such as the real folders, comes in through the
 * TFolderQueries callbacks, so each function here depends only on its arguments and those
 * callbacks.
 */
#include "PathTokens.h"

#include <cmath>
#include <cstdlib>

#include "ByteWriter.h"

namespace zpkg {
namespace {

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Nine is the length of each "+" token, e.g. "<Arquiv>+App" gives "App". The rest is taken from
// position 9 wherever the token was found.
std::string FromTenth(const std::string& text) { return text.size() > 9 ? text.substr(9) : std::string(); }

// Folds only A-Z. It is true only for equal length and letters: "TRUE" matches "true", "true "
// does not.
bool EqualsIgnoreCaseAscii(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return i == a.size() && !b[i];
}

} // namespace

std::string AddBackslash(const std::string& folder, const std::string& name) {
    // An empty folder gives "" even with a name, so "<DstPath>+x" with no destination yields "".
    if (folder.empty()) return std::string();
    if (folder.back() == '\\') return folder + name;
    return folder + "\\" + name;
}

std::string RemoveBackslash(const std::string& path) {
    if (!path.empty() && path.back() == '\\') return path.substr(0, path.size() - 1);
    return path;
}

// A 255-byte folder without a trailing backslash grows to 256 and fails; one that already ends in
// a backslash keeps its length.
bool FitsWithBackslash(const std::string& folder) { return AddBackslash(folder, "").size() <= kMaxShortString; }

// The "+" forms are tested before the bare ones because "<WinDir>" stands inside "<WinDir>+". A
// bare token returns the folder alone and drops the rest of the text. "<Arquiv>" without "+" is
// not replaced.
std::string ExpandFolderTokens(const std::string& text, const TFolderQueries& q) {
    auto has = [&](const char* token) { return text.find(token) != std::string::npos; };
    if (has("<Arquiv>+")) return q.ProgramFilesDir() + FromTenth(text);
    if (has("<WinDir>+")) return q.SystemFolder(0) + FromTenth(text);
    if (has("<WinDir>")) return q.SystemFolder(0);
    if (has("<SysDir>+")) return q.SystemFolder(1) + FromTenth(text);
    if (has("<SysDir>")) return q.SystemFolder(1);
    return text;
}

bool HasFolderToken(const std::string& text) {
    // "<WinDir>" and "<SysDir>" also stand inside their "+" forms.
    for (const char* token : {"<Arquiv>+", "<WinDir>", "<SysDir>"})
        if (text.find(token) != std::string::npos) return true;
    return false;
}

// For "  -$10", the blanks are skipped, the sign is negative and the base is 16, giving -16.
// "$FFFFFFFF" gives -1. "$", "-", "0x" or a trailing blank give nullopt, while a single "0" reads
// as decimal 0.
std::optional<std::int32_t> ParseInteger(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') { base = 16; ++i; }
    else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) { base = 16; i += 2; }
    if (i >= text.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return std::nullopt;
        value = value * base + d;
        // Hexadecimal reads as the 32-bit pattern (so $FFFFFFFF is -1), decimal as a signed number.
        if (value > (base == 16 ? 0xFFFFFFFFLL : 0x80000000LL)) return std::nullopt;
    }
    if (base == 16) value = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    if (negative) value = -value;
    // Decimal 2147483648 passes the loop limit so that "-2147483648" can reach INT32_MIN; without
    // a sign it is refused here.
    if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// "\\srv\share\dir" gives "\\srv\share", "\\srv" gives itself, and a relative path gives "".
std::string ExtractFileDrive(const std::string& path) {
    if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
        // \\server\share: up to the backslash after the share name.
        std::size_t server = path.find('\\', 2);
        if (server == std::string::npos) return path;
        std::size_t share = path.find('\\', server + 1);
        return share == std::string::npos ? path : path.substr(0, share);
    }
    return std::string();
}

// With sourceRoot "C:\setup", "<HostDrive>" gives "C:\" (a relative root gives "\"). "<int>-1"
// gives DWord 0xFFFFFFFF, "<bol>yes" gives 0, and "<DstPath>+bin" with "C:\App" gives
// "C:\App\bin". "<DstPath>" is matched exactly before its "+" prefix form.
std::optional<TRegValue> InterpretRegData(const std::string& data, const std::string& sourceRoot,
                                          const std::string& destRoot) {
    TRegValue v;
    if (data == "<HostDrive>") {
        v.Text = ExtractFileDrive(sourceRoot) + "\\";
    } else if (data == "<DstPath>") {
        v.Text = AddBackslash(destRoot, "");
    } else if (StartsWith(data, "<int>")) {
        auto n = ParseInteger(data.substr(5));
        if (!n) return std::nullopt;
        v.Type = TRegValue::Kind::DWord;
        v.Number = static_cast<std::uint32_t>(*n);
    } else if (StartsWith(data, "<bol>")) {
        v.Type = TRegValue::Kind::DWord;
        v.Number = EqualsIgnoreCaseAscii(data.substr(5), "true") ? 1 : 0;
    } else if (StartsWith(data, "<DstPath>+")) {
        v.Text = AddBackslash(destRoot, data.substr(10));
    } else {
        v.Text = data;
    }
    return v;
}

// A design height of 12 at scale 1.25 gives 9.6, then 10, so both rules return -10. A design
// height of -12 gives q = -10: the character rule still returns -10, the cell rule returns 10.
int ScaledFontHeight(int designHeight, double formScale, FontScaleRule rule) {
    // nearbyint rounds in the default mode, to nearest with ties to even.
    long q = std::lrint(std::nearbyint(designHeight / formScale));
    if (rule == FontScaleRule::CharacterHeight) return -static_cast<int>(std::labs(q));
    return -static_cast<int>(q);
}

// At 120 dpi the scale is 1.25; 0 dpi maps to 0.1, so ScaledFontHeight does not divide by zero for
// that input.
double FormScaleFromDpi(int pixelsPerInch) {
    double scale = pixelsPerInch / 96.0;
    return scale == 0.0 ? 0.1 : scale;
}

std::string VersionText(std::uint32_t ms, std::uint32_t ls) {
    return std::to_string(ms >> 16) + "." + std::to_string(ms & 0xFFFF) + "." + std::to_string(ls >> 16) + "." +
           std::to_string(ls & 0xFFFF);
}

// A lowercase letter is upcased first: "c:\x" gives 'C' (67) - 64 = 3.
int DriveNumberOf(const std::string& path) {
    if (path.empty()) return 0;
    unsigned char c = static_cast<unsigned char>(path[0]);
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    return static_cast<int>(c) - 64;
}

// The comparison is in 64 bits, so free space above 2 GB is not truncated.
bool HasRoomFor(std::int64_t freeBytes, std::int32_t requiredBytes) {
    if (freeBytes < 0) return false;
    return freeBytes >= static_cast<std::int64_t>(requiredBytes);
}

// The cut includes the separator: "C:\a\b.exe" gives "C:\a\", "C:app.exe" gives "C:", and a bare
// name gives "".
std::string ExtractFilePath(const std::string& fullPath) {
    std::size_t cut = fullPath.find_last_of("\\:");
    return cut == std::string::npos ? std::string() : fullPath.substr(0, cut + 1);
}

// Root "C:\" with "a\\b\" gives "C:\a" and "C:\a\b", since empty components are skipped. With an
// empty root, "a\b" gives "a" and "a\b" with no leading backslash.
std::vector<std::string> LevelPaths(const std::string& root, const std::string& rest) {
    std::vector<std::string> levels;
    std::string built = root;
    std::size_t start = 0;
    while (start < rest.size()) {
        std::size_t end = rest.find('\\', start);
        if (end == std::string::npos) end = rest.size();
        if (end > start) {
            if (!built.empty() && built.back() != '\\') built += '\\';
            built.append(rest, start, end - start);
            levels.push_back(built);
        }
        start = end + 1;
    }
    return levels;
}

} // namespace zpkg
