/*
 * Reads a manifest's UTF-8 text into a TManifest. Tokenize splits the lines into sections of
 * Key=Value entries. ParseManifest then hands each known section to its reader, and each reader
 * checks its entries through a TSectionReader: known keys, duplicates, warnings, and conversion to
 * code page 1252 within 255 bytes. Errors and warnings are collected in TDiagnostics, and reading
 * goes on after a failure so that one run reports every mistake. A missing group can set
 * Incomplete, which holds back the "no group" error.
 */
#include "Manifest.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "Cp1252.h"
#include "PackageFormat.h"
#include "PathTokens.h"

namespace zemp {
namespace {

// The key keeps the user's spelling so messages echo what was written. Line is the 1-based
// manifest line for diagnostics.
struct TEntry {
    std::string Key;  // as written
    std::string Value;
    int Line = 0;
};

// Name is empty for an unknown or malformed header, and such a section is dropped by
// ParseManifest.
struct TSection {
    std::string Name;  // canonical spelling
    int Line = 0;
    std::vector<TEntry> Entries;
};

// These are the canonical spellings. Headers are matched without regard to case and stored in this
// spelling.
const char* const kSections[] = {"Package", "Group", "Registry", "Shortcut"};

// Only spaces and tabs are removed, and a line made only of blanks gives "".
std::string Trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::string();
    const auto last = s.find_last_not_of(" \t");
    return std::string(s.substr(first, last - first + 1));
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) { return FoldCase(a) == FoldCase(b); }

// Each lead byte sets how many continuation bytes must follow. A stray continuation byte such as
// 0x80 matches no lead pattern and falls through to 4, which is rejected.
bool IsValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i++]);
        const std::size_t extra = b < 0x80             ? 0
                                  : (b & 0xE0) == 0xC0 ? 1
                                  : (b & 0xF0) == 0xE0 ? 2
                                  : (b & 0xF8) == 0xF0 ? 3
                                                       : 4;
        // A sequence cut off by the end of the line fails here instead of reading past it.
        if (extra == 4 || s.size() - i < extra) return false;
        for (std::size_t k = 0; k < extra; ++k)
            if ((static_cast<unsigned char>(s[i++]) & 0xC0) != 0x80) return false;
    }
    return true;
}

// Splits the text into sections of Key=Value entries. A line that cannot be
// read is reported and skipped; the entries under an unknown section header
// go into a section without a name, which is then left out.
void Tokenize(std::string_view text, TDiagnostics& diag, std::vector<TSection>& sections) {
    // A UTF-8 byte order mark at the start would otherwise become part of the first key.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    int line = 0;
    // The counter advances even for rejected lines, so reported numbers match the editor's line
    // numbers.
    for (std::size_t start = 0; start < text.size();) {
        ++line;
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(start, end - start);
        // After the last line, start moves past the end and the loop stops. A final newline
        // therefore adds no empty extra line.
        start = end + 1;
        // Files saved with CRLF endings would otherwise leave "\r" in every value.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        if (!IsValidUtf8(raw)) {
            diag.Error(line, "the line is not valid UTF-8");
            continue;
        }
        const std::string s = Trim(raw);
        // Comments are recognized only when ";" or "#" starts the trimmed line. WarnAboutValue
        // covers one that follows a value.
        if (s.empty() || s[0] == ';' || s[0] == '#') continue;
        if (s[0] == '[') {
            if (s.back() != ']') {
                diag.Error(line, "a section header must end with \"]\"");
                // An empty section is still opened, so the entries below it do not fall into the
                // previous section.
                sections.push_back(TSection{"", line, {}});
                continue;
            }
            const std::string name = Trim(std::string_view(s).substr(1, s.size() - 2));
            const char* canonical = nullptr;
            // The section names differ from each other, so at most one matches.
            for (const char* known : kSections)
                if (EqualsIgnoreCase(name, known)) canonical = known;
            if (!canonical)
                diag.Error(line, "unknown section [" + name + "] (sections are [Package], [Group], [Registry] and "
                                 "[Shortcut])");
            // The unknown section is still pushed, so its entries are kept away from the section
            // before it.
            sections.push_back(TSection{canonical ? canonical : "", line, {}});
            continue;
        }
        // The split is at the first "=", so a value may hold more "=" signs.
        const auto eq = s.find('=');
        if (eq == std::string::npos) {
            diag.Error(line, "expected Key=Value");
            continue;
        }
        std::string key = Trim(std::string_view(s).substr(0, eq));
        if (key.empty()) {
            diag.Error(line, "a key is missing before \"=\"");
            continue;
        }
        // Entries with no section above them are reported and dropped.
        if (sections.empty()) {
            diag.Error(line, "\"" + key + "\" before any section");
            continue;
        }
        sections.back().Entries.push_back(TEntry{std::move(key), Trim(std::string_view(s).substr(eq + 1)), line});
    }
}

// Slips that Windows or the reader would take silently: quotes that become
// part of the value, and a comment written after a value.
void WarnAboutValue(TDiagnostics& diag, const TEntry& e) {
    // For example, Title="My App" warns that the quotes are kept. For a registry value written
    // Name|"x", only the data "\"x\"" is checked.
    std::string v = e.Value;
    // A registry value's data follows its name.
    if (EqualsIgnoreCase(e.Key, "Value") && v.find('|') != std::string::npos) v = v.substr(v.find('|') + 1);
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
        diag.Warn(e.Line, e.Key + ": the quotes are kept as part of the value; write it without them");
    const auto semicolon = v.find(';');
    // Only the first ";" is examined, and only when a blank precedes it. "a ; b" warns, while
    // "a;b" does not.
    if (semicolon != std::string::npos && semicolon > 0 && (v[semicolon - 1] == ' ' || v[semicolon - 1] == '\t'))
        diag.Warn(e.Line, e.Key + ": \";\" starts a comment only at the start of a line; here \"" +
                              v.substr(semicolon) + "\" is part of the value");
}

// Reads the entries of one section: every key must be one of `known`, and
// appear once unless `repeatable`.
class TSectionReader {
public:
    // References are held, so the section and the diagnostics must outlive the reader.
    TSectionReader(const TSection& s, TDiagnostics& diag) : s_(s), diag_(diag) {}

    // Every entry is handled, whatever the others give; true when none failed.
    template <class Handler>
    bool Each(std::initializer_list<const char*> known, std::initializer_list<const char*> repeatable, Handler handle) {
        // The map goes from the canonical key to the line of its first appearance, which the
        // duplicate message quotes.
        std::map<std::string, int> seen;
        bool ok = true;
        for (const auto& e : s_.Entries) {
            const char* canonical = nullptr;
            // The handler receives the canonical spelling, so it can compare with == whatever case
            // the user wrote.
            for (const char* k : known)
                if (EqualsIgnoreCase(e.Key, k)) canonical = k;
            if (!canonical) {
                std::string keys;
                for (const char* k : known) keys += std::string(keys.empty() ? "" : ", ") + k;
                ok = Fail(e.Line, "unknown key \"" + e.Key + "\" in [" + s_.Name + "] (known: " + keys + ")");
                continue;
            }
            bool many = false;
            for (const char* k : repeatable) many |= std::string_view(k) == canonical;
            // emplace keeps the first line on a repeat, so a third "Exclude" still points at the
            // first one.
            auto [it, fresh] = seen.emplace(canonical, e.Line);
            if (!fresh && !many) {
                ok = Fail(e.Line, "\"" + e.Key + "\" given twice in [" + s_.Name + "] (first on line " +
                                      std::to_string(it->second) + ")");
                continue;
            }
            // Only entries that passed the key checks are warned about or handled.
            WarnAboutValue(diag_, e);
            // A failing handler marks the section as failed, but the loop goes on to the remaining
            // entries.
            if (!handle(std::string_view(canonical), e)) ok = false;
        }
        return ok;
    }

    bool Fail(int line, const std::string& what) { return diag_.Error(line, what); }
    void Warn(int line, const std::string& what) { diag_.Warn(line, what); }

    // Text that goes into the description: code page 1252, at most 255 bytes.
    bool Stored(const TEntry& e, const std::string& utf8, std::string& out) {
        // For example, "é" is one byte in code page 1252, so 256 of them make 256 bytes and are
        // refused. `out` changes only on success.
        auto converted = zpkg::Utf8ToCp1252(utf8);
        if (!converted) return Fail(e.Line, e.Key + ": \"" + utf8 + "\" holds a character code page 1252 cannot write");
        if (converted->size() > 255)
            return Fail(e.Line, e.Key + ": the text is " + std::to_string(converted->size()) +
                                    " bytes long in code page 1252; at most 255 fit");
        out = std::move(*converted);
        return true;
    }

    bool YesNo(const TEntry& e, std::uint8_t& out) {
        // The value is folded, so "Yes", "TRUE" and "1" all give 1. On failure `out` keeps its
        // previous value.
        const std::string v = FoldCase(e.Value);
        if (v == "yes" || v == "true" || v == "1") out = 1;
        else if (v == "no" || v == "false" || v == "0") out = 0;
        else return Fail(e.Line, e.Key + " must be yes or no, not \"" + e.Value + "\"");
        return true;
    }

    // A path on the disc, relative to the installer's folder, as stored names spell it.
    bool DiscPath(const TEntry& e, TSetting& out) {
        // Forward slashes become backslashes before conversion, so "bin/app.exe" is stored as
        // "bin\app.exe".
        std::string path = e.Value;
        for (char& c : path)
            if (c == '/') c = '\\';
        if (path.empty()) return Fail(e.Line, e.Key + " is empty");
        // Line is set even if conversion then fails, so Required does not add a second "needs"
        // error on top of the conversion error.
        out.Line = e.Line;
        return Stored(e, path, out.Value);
    }

    bool Required(const TSetting& setting, const char* key) {
        if (setting.Line == 0) return Fail(s_.Line, "[" + s_.Name + "] needs " + key);
        return true;
    }

    // A folder path of the installing machine, written as Windows writes it:
    // backslashes, no name Windows refuses or keeps for a device.
    bool WindowsFolder(const TEntry& e, bool allowSeparators, const char* container) {
        // The checks run in order: first slashes (with the corrected spelling suggested), then
        // names leaving the container or holding refused characters, then device names.
        // allowSeparators lets folders such as ProgramGroup hold subfolders, and `container` only
        // names the place in the message.
        if (e.Value.find('/') != std::string::npos) {
            std::string fixed = e.Value;
            std::replace(fixed.begin(), fixed.end(), '/', '\\');
            return Fail(e.Line, e.Key + " \"" + e.Value + "\" uses \"/\"; folders on the installing machine are "
                                "separated by backslashes: write \"" + fixed + "\"");
        }
        if (!zpkg::IsContainedName(e.Value) || !IsPortableName(e.Value, allowSeparators))
            return Fail(e.Line, e.Key + " \"" + e.Value + "\" would leave " + container +
                                    " or holds a character Windows refuses in names (< > : \" | ? * or a trailing "
                                    "dot or blank)");
        if (zpkg::HasReservedDeviceName(e.Value))
            return Fail(e.Line, e.Key + " \"" + e.Value + "\" holds a name Windows keeps for a device (CON, PRN, AUX, "
                                "NUL, COM1-COM9, LPT1-LPT9, with any extension); choose another name");
        return true;
    }

private:
    const TSection& s_;
    TDiagnostics& diag_;
};

bool ReadPackage(const TSection& s, TManifest& m, TDiagnostics& diag) {
    TSectionReader r(s, diag);
    auto& p = m.Package;
    // The defaults carry the section's line, so a package that omits ProgramGroup or Installer
    // still counts as having them.
    p.Line = s.Line;
    p.ProgramGroup = TSetting{zpkg::kNono, s.Line};
    p.Installer = TSetting{"{dist}/Instalar.exe", s.Line};
    const bool ok = r.Each(
        {"DisplayName", "ProgramGroup", "Demo", "Installer", "Uninstaller", "StartFile", "BeforeRemoval", "Revision"},
        {},
        [&](std::string_view key, const TEntry& e) {
            if (key == "DisplayName") {
                if (e.Value.empty()) return r.Fail(e.Line, "DisplayName is empty");
                p.DisplayName.Line = e.Line;
                return r.Stored(e, e.Value, p.DisplayName.Value);
            }
            if (key == "ProgramGroup") {
                // Empty means the default: the display name.
                if (e.Value.empty()) return true;
                if (!r.WindowsFolder(e, true, "the programs menu")) return false;
                p.ProgramGroup.Line = e.Line;
                return r.Stored(e, e.Value, p.ProgramGroup.Value);
            }
            // Demo goes straight into p.DemoMode through YesNo.
            if (key == "Demo") return r.YesNo(e, p.DemoMode);
            if (key == "Installer") {
                if (e.Value.empty()) return r.Fail(e.Line, "Installer is empty");
                // The Installer and Uninstaller values are kept as written, without code page
                // conversion or length checks.
                p.Installer = TSetting{e.Value, e.Line};
                return true;
            }
            if (key == "Uninstaller") {
                if (!e.Value.empty()) p.Uninstaller = TSetting{e.Value, e.Line};
                return true;
            }
            if (key == "StartFile" || key == "BeforeRemoval") {
                auto& target = key == "StartFile" ? p.StartFile : p.BeforeRemoval;
                // An empty StartFile or BeforeRemoval leaves the setting unset, not
                // empty-but-given.
                if (e.Value.empty()) return true;
                TSetting path;
                if (!r.DiscPath(e, path)) return false;
                target = std::move(path);
                return true;
            }
            // Revision
            unsigned value = 0;
            // from_chars must consume the whole value, so "12a", "+5" and "300" are all refused.
            auto [next, ec] = std::from_chars(e.Value.data(), e.Value.data() + e.Value.size(), value);
            if (ec != std::errc() || next != e.Value.data() + e.Value.size() || value > 255)
                return r.Fail(e.Line, "Revision must be a number from 0 to 255, not \"" + e.Value +
                                          "\" (it numbers the description format, not the application's version; "
                                          "leave it out)");
            p.Revision = static_cast<std::uint8_t>(value);
            return true;
        });
    // Required runs before `ok` is tested, so a missing DisplayName is reported even when other
    // entries failed.
    return r.Required(p.DisplayName, "DisplayName") && ok;
}

// Each token is eight characters long, which IsBaseFolder relies on when it reads the character at
// index 8 and cuts at 9.
constexpr const char* kFolderTokens[] = {"<Arquiv>", "<WinDir>", "<SysDir>"};

// A folder token must open the text (the installer replaces the token and
// keeps what follows its ninth character); anything else must be absolute.
// `rest` is what follows the token or the drive, to be checked as a path.
bool IsBaseFolder(const std::string& s, std::string& rest) {
    // For example, "<WinDir>+\Fonts" has its token at 0, '+' at index 8, and rest "\Fonts".
    // "<WinDir>" alone is accepted, "<Arquiv>" alone is not, and a token anywhere other than the
    // start fails.
    for (const char* token : kFolderTokens) {
        const auto at = s.find(token);
        if (at == std::string::npos) continue;
        if (at != 0) return false;
        if (s.size() == 8) return std::string_view(token) != "<Arquiv>";
        rest = s.substr(9);
        return s[8] == '+';
    }
    // Lowercasing with |0x20 accepts both letter cases, as in "C:\App". The UNC form needs two
    // separators and then a name, so "\\server\share" gives the rest "server\share". Slashes are
    // accepted here so that CheckBaseFolder can suggest backslashes.
    const bool drive = s.size() >= 3 && ((s[0] | 0x20) >= 'a' && (s[0] | 0x20) <= 'z') && s[1] == ':' &&
                       (s[2] == '\\' || s[2] == '/');
    const bool unc = s.size() >= 3 && (s[0] == '\\' || s[0] == '/') && (s[1] == '\\' || s[1] == '/') &&
                     s[2] != '\\' && s[2] != '/';
    if (!drive && !unc) return false;
    rest = s.substr(drive ? 3 : 2);
    return true;
}

bool CheckBaseFolder(TSectionReader& r, const TEntry& e) {
    std::string rest;
    if (!IsBaseFolder(e.Value, rest))
        return r.Fail(e.Line, "BaseFolder \"" + e.Value +
                                  "\" must begin with <Arquiv>+, <WinDir>, <WinDir>+, <SysDir> or <SysDir>+, "
                                  "or be an absolute path such as C:\\Marvolent");
    if (e.Value.find('/') != std::string::npos) {
        std::string fixed = e.Value;
        std::replace(fixed.begin(), fixed.end(), '/', '\\');
        return r.Fail(e.Line, "BaseFolder \"" + e.Value + "\" uses \"/\"; folders on the installing machine are "
                                  "separated by backslashes: write \"" + fixed + "\"");
    }
    // Only the rest is checked, so the token's "<", ">" and the drive's ":" are not flagged.
    const auto bad = rest.find_first_of(":*?\"<>|");
    if (bad != std::string::npos)
        return r.Fail(e.Line, "BaseFolder \"" + e.Value + "\" holds \"" + rest[bad] +
                                  "\", which Windows refuses in a path (none of : * ? \" < > | may follow the "
                                  "token or the drive)");
    for (char c : rest)
        if (static_cast<unsigned char>(c) < 0x20) return r.Fail(e.Line, "BaseFolder holds a control character");
    // A device name is searched for in the part after the token or the drive.
    if (zpkg::HasReservedDeviceName(rest))
        return r.Fail(e.Line, "BaseFolder \"" + e.Value + "\" holds a name Windows keeps for a device (CON, PRN, "
                                  "AUX, NUL, COM1-COM9, LPT1-LPT9, with any extension); choose another name");
    return true;
}

bool ReadGroup(const TSection& s, TManifest& m, TDiagnostics& diag) {
    TSectionReader r(s, diag);
    // The group is built locally and appended only once its Source is known.
    TManifestGroup g;
    g.Line = s.Line;
    const bool ok = r.Each({"BaseFolder", "Locked", "Source", "Exclude", "KeepVersionControl"}, {"Exclude"},
                           [&](std::string_view key, const TEntry& e) {
        if (key == "BaseFolder") {
            // Line is set before the checks, so a bad BaseFolder is not also reported as missing.
            g.BaseFolder.Line = e.Line;
            if (!CheckBaseFolder(r, e) || !r.Stored(e, e.Value, g.BaseFolder.Value)) return false;
            // The Windows and system folders come without their backslash.
            if ((e.Value.rfind("<WinDir>+", 0) == 0 || e.Value.rfind("<SysDir>+", 0) == 0) && e.Value.size() > 9 &&
                e.Value[9] != '\\')
                r.Warn(e.Line, "BaseFolder \"" + e.Value + "\" joins \"" + e.Value.substr(9) +
                                   "\" to the folder's own name (C:\\WINDOWS" + e.Value.substr(9) +
                                   "); for a folder inside it write \"" + e.Value.substr(0, 9) + "\\" +
                                   e.Value.substr(9) + "\"");
            // The installer gives the base folder its trailing backslash. With a
            // token it is measured only on the machine that expands it; even the
            // shortest expansion, a drive root, leaves every stored text room.
            const std::string& stored = g.BaseFolder.Value;
            // A 255-byte text without a token is refused and reported as 256 bytes once the
            // backslash is counted.
            if (!zpkg::HasFolderToken(stored) && !zpkg::FitsWithBackslash(stored))
                return r.Fail(e.Line, "BaseFolder: with the backslash the installer adds, the text is " +
                                          std::to_string(stored.size() + 1) +
                                          " bytes long in code page 1252; at most 255 fit");
            return true;
        }
        if (key == "Locked") return r.YesNo(e, g.Locked);
        if (key == "KeepVersionControl") {
            std::uint8_t keep = 0;
            if (!r.YesNo(e, keep)) return false;
            g.KeepVersionControl = keep != 0;
            return true;
        }
        // Exclude is the only repeatable key here. Slashes become backslashes to match the
        // separator MatchesExclusion expects.
        if (key == "Exclude") {
            if (e.Value.empty()) return r.Fail(e.Line, "Exclude is empty");
            TSetting pattern{std::string(), e.Line};
            std::string text = e.Value;
            std::replace(text.begin(), text.end(), '/', '\\');
            if (!r.Stored(e, text, pattern.Value)) return false;
            g.Excludes.push_back(std::move(pattern));
            return true;
        }
        // Source is a build-side path, so it is kept as written without conversion.
        if (e.Value.empty()) return r.Fail(e.Line, "Source is empty");
        g.Source = TSetting{e.Value, e.Line};
        return true;
    });
    // A missing BaseFolder is reported, but the group is still added.
    r.Required(g.BaseFolder, "BaseFolder");
    // Without its staged folder the group cannot be planned at all.
    if (!r.Required(g.Source, "Source")) {
        // Incomplete keeps ParseManifest from also claiming that there is no [Group] section.
        m.Incomplete = true;
        return false;
    }
    m.Groups.push_back(std::move(g));
    return ok;
}

struct TRoot {
    const char* Short;
    const char* Long;
};
// The position in this table is the root digit written into each key line, in the same order as
// kRootNames in the dump. Roots with a null short name accept only their full HKEY_ name.
constexpr TRoot kRoots[] = {{"HKCR", "HKEY_CLASSES_ROOT"}, {"HKCU", "HKEY_CURRENT_USER"},
                            {"HKLM", "HKEY_LOCAL_MACHINE"}, {"HKU", "HKEY_USERS"},
                            {nullptr, "HKEY_PERFORMANCE_DATA"}, {"HKCC", "HKEY_CURRENT_CONFIG"},
                            {nullptr, "HKEY_DYN_DATA"}};

// Whether stored data would be read as a token by the installer.
bool ReadsAsToken(const std::string& data) {
    // The data tokens are matched case-sensitively and spelled exactly.
    auto startsWith = [&](const char* p) { return data.rfind(p, 0) == 0; };
    return data == "<HostDrive>" || data == "<DstPath>" || startsWith("<DstPath>+") || startsWith("<int>") ||
           startsWith("<bol>");
}

// Checks the data as written and gives what is stored: "<<" at the start
// stands for a text that really begins with "<".
bool RegData(TSectionReader& r, const TEntry& e, const std::string& written, std::string& stored) {
    // For example, "<<abc>" stores "<abc>", but "<<int>5" stores "<int>5", which would still read
    // as a token and is refused.
    auto startsWith = [&](const char* p) { return written.rfind(p, 0) == 0; };
    if (startsWith("<<")) {
        stored = written.substr(1);
        if (ReadsAsToken(stored))
            return r.Fail(e.Line, "\"" + written + "\" would still be read as the token " +
                                      stored.substr(0, stored.find('>') + 1) + "; a token cannot be stored as text");
        return true;
    }
    stored = written;
    // The number is checked here but stored as written, "<int>" included.
    if (startsWith("<int>") && !zpkg::ParseInteger(written.substr(5)))
        return r.Fail(e.Line, "<int> data \"" + written.substr(5) + "\" is not an integer (write decimal, or $ "
                                  "and hexadecimal digits)");
    if (startsWith("<bol>")) {
        const std::string v = FoldCase(written.substr(5));
        if (v != "true" && v != "false") return r.Fail(e.Line, "<bol> data must be true or false");
    }
    // "<DstPath>x" fails, while "<DstPath>" and "<DstPath>+Sub" pass.
    if (startsWith("<DstPath>") && written != "<DstPath>" && !startsWith("<DstPath>+"))
        return r.Fail(e.Line, "<DstPath> is followed by \"+\" and a subfolder, or by nothing");
    // A misspelt token would silently be stored as plain text.
    if (startsWith("<") && !ReadsAsToken(written)) {
        const auto close = written.find('>');
        const std::string slip = close == std::string::npos ? written : written.substr(0, close + 1);
        return r.Fail(e.Line, "\"" + slip + "\" is not a data token; the tokens are " + kDataTokens +
                                  ", spelt exactly so (to store a text that begins with \"<\", write \"<<\")");
    }
    return true;
}

bool ReadRegistry(const TSection& s, TManifest& m, TDiagnostics& diag) {
    TSectionReader r(s, diag);
    m.RegistryLine = s.Line;
    // Values after a key that could not be read are not checked against it.
    bool keyOk = true;
    // Both keys are repeatable, and each Value belongs to the last Key above it.
    return r.Each({"Key", "Value"}, {"Key", "Value"}, [&](std::string_view key, const TEntry& e) {
        if (key == "Key") {
            // keyOk stays false until this key is fully stored, so the values below a failed key
            // are checked but not kept.
            keyOk = false;
            // The 255 limit keeps every key's index within the byte that each value's KeyIndex
            // holds.
            if (m.RegKeys.size() == 255) return r.Fail(e.Line, "more than 255 registry keys");
            // The root is the text before the first backslash. For example, "HKLM\Software\X" has
            // root "HKLM" at index 2 and becomes "/2 \Software\X".
            const auto slash = e.Value.find('\\');
            const std::string root = e.Value.substr(0, slash);
            int index = -1;
            for (int i = 0; i < 7; ++i)
                if ((kRoots[i].Short && EqualsIgnoreCase(root, kRoots[i].Short)) ||
                    EqualsIgnoreCase(root, kRoots[i].Long))
                    index = i;
            if (index < 0)
                return r.Fail(e.Line, "bad registry root \"" + root +
                                          "\" (use HKCR, HKCU, HKLM, HKU, HKCC or a full HKEY_ name)");
            // A bare root such as "HKCU" or "HKCU\" is refused.
            if (slash == std::string::npos || slash + 1 == e.Value.size())
                return r.Fail(e.Line, "registry key \"" + e.Value + "\" needs a path below its root");
            std::string keyLine = "/";
            keyLine += static_cast<char>('0' + index);
            keyLine += ' ';
            keyLine.append(e.Value, slash, std::string::npos);
            std::string line;
            if (!r.Stored(e, keyLine, line)) return false;
            m.RegKeys.push_back(std::move(line));
            m.RegKeyLines.push_back(e.Line);
            keyOk = true;
            return true;
        }
        // The error appears only when no earlier Key failed, so a bad Key is not reported twice.
        if (m.RegKeys.empty() && keyOk) return r.Fail(e.Line, "Value before any Key in [Registry]");
        if (m.RegValues.size() == 255) return r.Fail(e.Line, "more than 255 registry values");
        const auto bar = e.Value.find('|');
        if (bar == std::string::npos) return r.Fail(e.Line, "Value must be written Name|Data");
        TManifestValue v;
        v.Line = e.Line;
        // The value belongs to the most recently stored key.
        v.KeyIndex = static_cast<std::uint8_t>(m.RegKeys.empty() ? 0 : m.RegKeys.size() - 1);
        std::string data;
        // The name is converted before the data is checked, so errors in both parts are reported
        // on one pass.
        const bool nameOk = r.Stored(e, e.Value.substr(0, bar), v.Name);
        if (!RegData(r, e, e.Value.substr(bar + 1), data) || !r.Stored(e, data, v.Data) || !nameOk) return false;
        // A value under a failed key returns success so it adds no error, but it is dropped.
        if (keyOk) m.RegValues.push_back(std::move(v));
        return true;
    });
}

bool ReadShortcut(const TSection& s, TManifest& m, TDiagnostics& diag) {
    TSectionReader r(s, diag);
    TManifestShortcut sc;
    sc.Line = s.Line;
    const bool ok = r.Each({"Target", "SubFolder", "Name", "StartIn", "Desktop"}, {},
                           [&](std::string_view key, const TEntry& e) {
        // The target gets the same slash conversion and code page checks as StartFile.
        if (key == "Target") return r.DiscPath(e, sc.Target);
        if (key == "StartIn") return r.YesNo(e, sc.StartInFolder);
        if (key == "Desktop") {
            std::uint8_t desktop = 0;
            if (!r.YesNo(e, desktop)) return false;
            sc.Desktop = desktop != 0;
            return true;
        }
        // SubFolder and Name: empty means the default.
        if (e.Value.empty()) return true;
        // Only Name is refused for holding a separator. SubFolder may hold one.
        if (key == "Name" && (e.Value.find('\\') != std::string::npos || e.Value.find('/') != std::string::npos))
            return r.Fail(e.Line, "Name \"" + e.Value + "\" must not hold a backslash; use SubFolder");
        if (!r.WindowsFolder(e, key == "SubFolder", "the program group")) return false;
        return r.Stored(e, e.Value, key == "Name" ? sc.LinkName : sc.SubFolder);
    });
    // Without a Target the shortcut is dropped, not counted.
    if (!r.Required(sc.Target, "Target")) return false;
    // A shortcut with a mistake is still counted, so that the desktop index
    // of the others stays right.
    m.Shortcuts.push_back(std::move(sc));
    return ok;
}

} // namespace

// The result has the form "file:line: what", with the file name taken from the diagnostics.
std::string TManifest::At(int line, const std::string& what) const {
    return FileName + ":" + std::to_string(line) + ": " + what;
}

// Folding is done byte by byte in code page 1252. ASCII capitals and the 1252 capitals from 0xC0
// to 0xDE (except 0xD7) move up by 32, the three capitals at 0x8A, 0x8C and 0x8E move up by 16,
// and 0x9F maps to 0xFF.
std::string FoldCase(std::string_view s) {
    std::string out(s);
    for (char& ch : out) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 'A' && c <= 'Z') ch = static_cast<char>(c + 32);
        else if (c >= 0xC0 && c <= 0xDE && c != 0xD7) ch = static_cast<char>(c + 32);
        else if (c == 0x8A || c == 0x8C || c == 0x8E) ch = static_cast<char>(c + 16);
        else if (c == 0x9F) ch = static_cast<char>(0xFF);
    }
    return out;
}

bool IsPortableName(std::string_view name, bool allowSeparators) {
    // An empty name is never portable.
    if (name.empty()) return false;
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || std::string_view("<>:\"|?*").find(ch) != std::string_view::npos) return false;
        if (!allowSeparators && (c == '\\' || c == '/')) return false;
    }
    // Windows drops a trailing dot or blank, so the name would not be the one stored.
    return name.back() != '.' && name.back() != ' ';
}

bool MatchesExclusion(std::string_view pattern, std::string_view path) {
    // A pattern without a backslash is matched against the last path component only. For example,
    // "*.bak" tests "x.bak" of "sub\x.bak".
    if (pattern.find('\\') == std::string_view::npos) {
        const auto cut = path.rfind('\\');
        if (cut != std::string_view::npos) path.remove_prefix(cut + 1);
    }
    const std::string p = FoldCase(pattern), t = FoldCase(path);
    // Iterative matching with one backtrack point: the last "*" seen.
    std::size_t i = 0, j = 0, star = std::string::npos, resume = 0;
    while (j < t.size()) {
        // "?" matches any single character except a backslash.
        if (i < p.size() && (p[i] == t[j] || (p[i] == '?' && t[j] != '\\'))) {
            ++i;
            ++j;
        } else if (i < p.size() && p[i] == '*') {
            star = i++;
            resume = j;
        } else if (star != std::string::npos && t[resume] != '\\') {
            i = star + 1;
            j = ++resume;
        } else {
            return false;
        }
    }
    while (i < p.size() && p[i] == '*') ++i;
    return i == p.size();
}

// This list is shown to the user when RegData meets an unknown token.
const char* const kDataTokens = "<HostDrive>, <DstPath>, <DstPath>+subfolder, <int>number and <bol>true or false";

bool ParseManifest(std::string_view text, TManifest& m, TDiagnostics& diag) {
    const int errorsBefore = diag.Errors();
    // The manifest is reset first, so nothing from a previous parse survives.
    m = TManifest{};
    m.FileName = diag.FileName();
    std::vector<TSection> sections;
    Tokenize(text, diag, sections);
    int packageLine = 0;
    for (const auto& s : sections) {
        // What an unknown section held may have been meant for a group.
        if (s.Name.empty()) {
            // Entries under an unknown header might have been meant for a group, so the "no
            // [Group]" error is held back.
            if (!s.Entries.empty()) m.Incomplete = true;
            continue;
        }
        if (s.Name == "Package" || s.Name == "Registry") {
            int& first = s.Name == "Package" ? packageLine : m.RegistryLine;
            // A second [Package] or [Registry] section is reported and skipped entirely.
            if (first != 0) {
                diag.Error(s.Line, "[" + s.Name + "] appears twice (first on line " + std::to_string(first) +
                                       "); write all its keys in one section");
                continue;
            }
            first = s.Line;
            // The readers' results are ignored here. Success is judged by the error count at the
            // end.
            if (s.Name == "Package") ReadPackage(s, m, diag);
            else ReadRegistry(s, m, diag);
        } else if (s.Name == "Group") {
            ReadGroup(s, m, diag);
        } else {
            ReadShortcut(s, m, diag);
        }
    }
    if (packageLine == 0) diag.Error(0, "no [Package] section");
    if (m.Groups.empty() && !m.Incomplete) diag.Error(0, "no [Group] section; a package needs at least one");
    const TManifestShortcut* desktop = nullptr;
    // The first shortcut marked Desktop is kept, and every later one is reported.
    for (const auto& sc : m.Shortcuts) {
        if (!sc.Desktop) continue;
        if (desktop) {
            diag.Error(sc.Line, "a second desktop shortcut (the first is on line " + std::to_string(desktop->Line) +
                                    "); only one is offered");
            continue;
        }
        desktop = &sc;
    }
    // The desktop shortcut's index is stored in one byte.
    if (desktop && desktop - m.Shortcuts.data() > 255)
        diag.Error(desktop->Line, "the desktop shortcut must be one of the first 256 shortcuts");
    // Errors are counted from this call only, so diagnostics that already held errors do not fail
    // the parse.
    return diag.Errors() == errorsBefore;
}

bool ParseManifest(std::string_view text, const std::string& fileName, TManifest& m, std::string& error) {
    TDiagnostics diag(fileName);
    const bool ok = ParseManifest(text, m, diag);
    // On success `error` is left untouched.
    if (!ok) {
        error = diag.Report();
        // The report's last newline is removed so the caller can print the message as one piece.
        if (!error.empty() && error.back() == '\n') error.pop_back();
    }
    return ok;
}

} // namespace zemp
