#include "Manifest.h"

#include <charconv>
#include <map>

#include "Cp1252.h"
#include "PackageFormat.h"
#include "PathTokens.h"

namespace zemp {
namespace {

struct TEntry {
    std::string Key;  // as written
    std::string Value;
    int Line = 0;
};

struct TSection {
    std::string Name;  // canonical spelling
    int Line = 0;
    std::vector<TEntry> Entries;
};

const char* const kSections[] = {"Package", "Group", "Registry", "Shortcut"};

std::string Trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::string();
    const auto last = s.find_last_not_of(" \t");
    return std::string(s.substr(first, last - first + 1));
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) { return FoldCase(a) == FoldCase(b); }

bool IsValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i++]);
        const std::size_t extra = b < 0x80             ? 0
                                  : (b & 0xE0) == 0xC0 ? 1
                                  : (b & 0xF0) == 0xE0 ? 2
                                  : (b & 0xF8) == 0xF0 ? 3
                                                       : 4;
        if (extra == 4 || s.size() - i < extra) return false;
        for (std::size_t k = 0; k < extra; ++k)
            if ((static_cast<unsigned char>(s[i++]) & 0xC0) != 0x80) return false;
    }
    return true;
}

// Splits the text into sections of Key=Value entries.
bool Tokenize(std::string_view text, const TManifest& m, std::vector<TSection>& sections, std::string& error) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    int line = 0;
    for (std::size_t start = 0; start < text.size();) {
        ++line;
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(start, end - start);
        start = end + 1;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        if (!IsValidUtf8(raw)) return error = m.At(line, "the line is not valid UTF-8"), false;
        const std::string s = Trim(raw);
        if (s.empty() || s[0] == ';' || s[0] == '#') continue;
        if (s[0] == '[') {
            if (s.back() != ']') return error = m.At(line, "a section header must end with \"]\""), false;
            const std::string name = Trim(std::string_view(s).substr(1, s.size() - 2));
            const char* canonical = nullptr;
            for (const char* known : kSections)
                if (EqualsIgnoreCase(name, known)) canonical = known;
            if (!canonical) return error = m.At(line, "unknown section [" + name + "]"), false;
            sections.push_back(TSection{canonical, line, {}});
            continue;
        }
        const auto eq = s.find('=');
        if (eq == std::string::npos) return error = m.At(line, "expected Key=Value"), false;
        std::string key = Trim(std::string_view(s).substr(0, eq));
        if (key.empty()) return error = m.At(line, "a key is missing before \"=\""), false;
        if (sections.empty()) return error = m.At(line, "\"" + key + "\" before any section"), false;
        sections.back().Entries.push_back(TEntry{std::move(key), Trim(std::string_view(s).substr(eq + 1)), line});
    }
    return true;
}

// Reads the entries of one section: every key must be one of `known`, and
// appear once unless `repeatable`.
class TSectionReader {
public:
    TSectionReader(const TManifest& m, const TSection& s, std::string& error) : m_(m), s_(s), error_(error) {}

    template <class Handler>
    bool Each(std::initializer_list<const char*> known, std::initializer_list<const char*> repeatable, Handler handle) {
        std::map<std::string, int> seen;
        for (const auto& e : s_.Entries) {
            const char* canonical = nullptr;
            for (const char* k : known)
                if (EqualsIgnoreCase(e.Key, k)) canonical = k;
            if (!canonical) return Fail(e.Line, "unknown key \"" + e.Key + "\" in [" + s_.Name + "]");
            bool many = false;
            for (const char* k : repeatable) many |= std::string_view(k) == canonical;
            auto [it, fresh] = seen.emplace(canonical, e.Line);
            if (!fresh && !many)
                return Fail(e.Line, "\"" + e.Key + "\" given twice in [" + s_.Name + "] (first on line " +
                                        std::to_string(it->second) + ")");
            if (!handle(std::string_view(canonical), e)) return false;
        }
        return true;
    }

    bool Fail(int line, const std::string& what) {
        error_ = m_.At(line, what);
        return false;
    }

    // Text that goes into the description: code page 1252, at most 255 bytes.
    bool Stored(const TEntry& e, const std::string& utf8, std::string& out) {
        auto converted = zpkg::Utf8ToCp1252(utf8);
        if (!converted) return Fail(e.Line, e.Key + ": \"" + utf8 + "\" holds a character code page 1252 cannot write");
        if (converted->size() > 255)
            return Fail(e.Line, e.Key + ": the text is " + std::to_string(converted->size()) +
                                    " bytes long in code page 1252; at most 255 fit");
        out = std::move(*converted);
        return true;
    }

    bool YesNo(const TEntry& e, std::uint8_t& out) {
        const std::string v = FoldCase(e.Value);
        if (v == "yes" || v == "true" || v == "1") out = 1;
        else if (v == "no" || v == "false" || v == "0") out = 0;
        else return Fail(e.Line, e.Key + " must be yes or no, not \"" + e.Value + "\"");
        return true;
    }

    // A path on the disc, relative to the installer's folder, as stored names spell it.
    bool DiscPath(const TEntry& e, TSetting& out) {
        std::string path = e.Value;
        for (char& c : path)
            if (c == '/') c = '\\';
        if (path.empty()) return Fail(e.Line, e.Key + " is empty");
        out.Line = e.Line;
        return Stored(e, path, out.Value);
    }

    bool Required(const TSetting& setting, const char* key) {
        if (setting.Line == 0) return Fail(s_.Line, "[" + s_.Name + "] needs " + key);
        return true;
    }

private:
    const TManifest& m_;
    const TSection& s_;
    std::string& error_;
};

bool ReadPackage(const TSection& s, TManifest& m, std::string& error) {
    TSectionReader r(m, s, error);
    auto& p = m.Package;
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
                if (!zpkg::IsContainedName(e.Value) || !IsPortableName(e.Value, true))
                    return r.Fail(e.Line, "ProgramGroup \"" + e.Value +
                                              "\" would leave the programs menu or holds a character Windows "
                                              "refuses in names");
                p.ProgramGroup.Line = e.Line;
                return r.Stored(e, e.Value, p.ProgramGroup.Value);
            }
            if (key == "Demo") return r.YesNo(e, p.DemoMode);
            if (key == "Installer") {
                if (e.Value.empty()) return r.Fail(e.Line, "Installer is empty");
                p.Installer = TSetting{e.Value, e.Line};
                return true;
            }
            if (key == "Uninstaller") {
                if (!e.Value.empty()) p.Uninstaller = TSetting{e.Value, e.Line};
                return true;
            }
            if (key == "StartFile" || key == "BeforeRemoval") {
                auto& target = key == "StartFile" ? p.StartFile : p.BeforeRemoval;
                if (e.Value.empty()) return true;
                target.emplace();
                return r.DiscPath(e, *target);
            }
            // Revision
            unsigned value = 0;
            auto [next, ec] = std::from_chars(e.Value.data(), e.Value.data() + e.Value.size(), value);
            if (ec != std::errc() || next != e.Value.data() + e.Value.size() || value > 255)
                return r.Fail(e.Line, "Revision must be a number from 0 to 255, not \"" + e.Value + "\"");
            p.Revision = static_cast<std::uint8_t>(value);
            return true;
        });
    return ok && r.Required(p.DisplayName, "DisplayName");
}

// A folder token must open the text (the installer replaces the token and
// keeps what follows its ninth character); anything else must be absolute.
bool IsBaseFolder(const std::string& s) {
    for (const char* token : {"<Arquiv>", "<WinDir>", "<SysDir>"}) {
        const auto at = s.find(token);
        if (at == std::string::npos) continue;
        if (at != 0) return false;
        if (s.size() == 8) return std::string_view(token) != "<Arquiv>";
        return s[8] == '+' && s.find('<', 9) == std::string::npos;
    }
    const bool drive = s.size() >= 3 && ((s[0] | 0x20) >= 'a' && (s[0] | 0x20) <= 'z') && s[1] == ':' && s[2] == '\\';
    const bool unc = s.size() >= 3 && s[0] == '\\' && s[1] == '\\' && s[2] != '\\';
    return drive || unc;
}

bool ReadGroup(const TSection& s, TManifest& m, std::string& error) {
    TSectionReader r(m, s, error);
    TManifestGroup g;
    g.Line = s.Line;
    const bool ok = r.Each({"BaseFolder", "Locked", "Source"}, {}, [&](std::string_view key, const TEntry& e) {
        if (key == "BaseFolder") {
            if (!IsBaseFolder(e.Value))
                return r.Fail(e.Line, "BaseFolder \"" + e.Value +
                                          "\" must begin with <Arquiv>+, <WinDir>, <WinDir>+, <SysDir> or <SysDir>+, "
                                          "or be an absolute path");
            g.BaseFolder.Line = e.Line;
            if (!r.Stored(e, e.Value, g.BaseFolder.Value)) return false;
            // The installer gives the base folder its trailing backslash. With a
            // token it is measured only on the machine that expands it; even the
            // shortest expansion, a drive root, leaves every stored text room.
            const std::string& stored = g.BaseFolder.Value;
            if (!zpkg::HasFolderToken(stored) && !zpkg::FitsWithBackslash(stored))
                return r.Fail(e.Line, "BaseFolder: with the backslash the installer adds, the text is " +
                                          std::to_string(stored.size() + 1) +
                                          " bytes long in code page 1252; at most 255 fit");
            return true;
        }
        if (key == "Locked") return r.YesNo(e, g.Locked);
        if (e.Value.empty()) return r.Fail(e.Line, "Source is empty");
        g.Source = TSetting{e.Value, e.Line};
        return true;
    });
    if (!ok || !r.Required(g.BaseFolder, "BaseFolder") || !r.Required(g.Source, "Source")) return false;
    m.Groups.push_back(std::move(g));
    return true;
}

struct TRoot {
    const char* Short;
    const char* Long;
};
constexpr TRoot kRoots[] = {{"HKCR", "HKEY_CLASSES_ROOT"}, {"HKCU", "HKEY_CURRENT_USER"},
                            {"HKLM", "HKEY_LOCAL_MACHINE"}, {"HKU", "HKEY_USERS"},
                            {nullptr, "HKEY_PERFORMANCE_DATA"}, {"HKCC", "HKEY_CURRENT_CONFIG"},
                            {nullptr, "HKEY_DYN_DATA"}};

bool CheckRegData(TSectionReader& r, const TEntry& e, const std::string& data) {
    auto startsWith = [&](const char* p) { return data.rfind(p, 0) == 0; };
    if (startsWith("<int>") && !zpkg::ParseInteger(data.substr(5)))
        return r.Fail(e.Line, "<int> data \"" + data.substr(5) + "\" is not an integer");
    if (startsWith("<bol>")) {
        const std::string v = FoldCase(data.substr(5));
        if (v != "true" && v != "false") return r.Fail(e.Line, "<bol> data must be true or false");
    }
    // A misspelt token would silently be stored as plain text.
    if (startsWith("<HostDrive>") && data != "<HostDrive>")
        return r.Fail(e.Line, "<HostDrive> takes nothing after it");
    if (startsWith("<DstPath>") && data != "<DstPath>" && !startsWith("<DstPath>+"))
        return r.Fail(e.Line, "<DstPath> is followed by \"+\" and a subfolder, or by nothing");
    return true;
}

bool ReadRegistry(const TSection& s, TManifest& m, std::string& error) {
    TSectionReader r(m, s, error);
    m.RegistryLine = s.Line;
    return r.Each({"Key", "Value"}, {"Key", "Value"}, [&](std::string_view key, const TEntry& e) {
        if (key == "Key") {
            if (m.RegKeys.size() == 255) return r.Fail(e.Line, "more than 255 registry keys");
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
            return true;
        }
        if (m.RegKeys.empty()) return r.Fail(e.Line, "Value before any Key in [Registry]");
        if (m.RegValues.size() == 255) return r.Fail(e.Line, "more than 255 registry values");
        const auto bar = e.Value.find('|');
        if (bar == std::string::npos) return r.Fail(e.Line, "Value must be written Name|Data");
        TManifestValue v;
        v.Line = e.Line;
        v.KeyIndex = static_cast<std::uint8_t>(m.RegKeys.size() - 1);
        if (!r.Stored(e, e.Value.substr(0, bar), v.Name) || !r.Stored(e, e.Value.substr(bar + 1), v.Data) ||
            !CheckRegData(r, e, v.Data))
            return false;
        m.RegValues.push_back(std::move(v));
        return true;
    });
}

bool ReadShortcut(const TSection& s, TManifest& m, std::string& error) {
    TSectionReader r(m, s, error);
    TManifestShortcut sc;
    sc.Line = s.Line;
    const bool ok = r.Each({"Target", "SubFolder", "Name", "StartIn", "Desktop"}, {},
                           [&](std::string_view key, const TEntry& e) {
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
        if (key == "Name" && (e.Value.find('\\') != std::string::npos || e.Value.find('/') != std::string::npos))
            return r.Fail(e.Line, "Name \"" + e.Value + "\" must not hold a backslash; use SubFolder");
        if (!zpkg::IsContainedName(e.Value) || !IsPortableName(e.Value, key == "SubFolder"))
            return r.Fail(e.Line, std::string(key) + " \"" + e.Value + "\" would leave the program group or holds "
                                                                        "a character Windows refuses in names");
        return r.Stored(e, e.Value, key == "Name" ? sc.LinkName : sc.SubFolder);
    });
    if (!ok || !r.Required(sc.Target, "Target")) return false;
    m.Shortcuts.push_back(std::move(sc));
    return true;
}

} // namespace

std::string TManifest::At(int line, const std::string& what) const {
    return FileName + ":" + std::to_string(line) + ": " + what;
}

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
    if (name.empty()) return false;
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || std::string_view("<>:\"|?*").find(ch) != std::string_view::npos) return false;
        if (!allowSeparators && (c == '\\' || c == '/')) return false;
    }
    // Windows drops a trailing dot or blank, so the name would not be the one stored.
    return name.back() != '.' && name.back() != ' ';
}

bool ParseManifest(std::string_view text, const std::string& fileName, TManifest& m, std::string& error) {
    m = TManifest{};
    m.FileName = fileName;
    std::vector<TSection> sections;
    if (!Tokenize(text, m, sections, error)) return false;
    int packageLine = 0;
    for (const auto& s : sections) {
        bool ok = true;
        if (s.Name == "Package" || s.Name == "Registry") {
            int& first = s.Name == "Package" ? packageLine : m.RegistryLine;
            if (first != 0) {
                error = m.At(s.Line, "[" + s.Name + "] appears twice (first on line " + std::to_string(first) + ")");
                return false;
            }
            first = s.Line;
            ok = s.Name == "Package" ? ReadPackage(s, m, error) : ReadRegistry(s, m, error);
        } else if (s.Name == "Group") {
            ok = ReadGroup(s, m, error);
        } else {
            ok = ReadShortcut(s, m, error);
        }
        if (!ok) return false;
    }
    if (packageLine == 0) return error = fileName + ": no [Package] section", false;
    if (m.Groups.empty()) return error = fileName + ": no [Group] section; a package needs at least one", false;
    const TManifestShortcut* desktop = nullptr;
    for (const auto& sc : m.Shortcuts) {
        if (!sc.Desktop) continue;
        if (desktop)
            return error = m.At(sc.Line, "a second desktop shortcut (the first is on line " +
                                             std::to_string(desktop->Line) + "); only one is offered"),
                   false;
        desktop = &sc;
    }
    // The desktop shortcut's index is stored in one byte.
    if (desktop && desktop - m.Shortcuts.data() > 255)
        return error = m.At(desktop->Line, "the desktop shortcut must be one of the first 256 shortcuts"), false;
    return true;
}

} // namespace zemp
