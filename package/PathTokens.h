#pragma once
// Path operations, folder and registry-data tokens and the other environment
// rules that do not need the system. The queries that do (folders, free space,
// the screen) live in the Win32 layer and are passed in where a rule needs them.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zpkg {

// "" when folder is empty; folder + name when folder ends in a backslash;
// otherwise folder + "\" + name.
std::string AddBackslash(const std::string& folder, const std::string& name);
// Drops one trailing backslash.
std::string RemoveBackslash(const std::string& path);
// True when the folder with the trailing backslash AddBackslash gives it still
// fits a 255-byte string of the description and the uninstall log.
bool FitsWithBackslash(const std::string& folder);

struct TFolderQueries {
    std::function<std::string()> ProgramFilesDir;  // ends in a backslash, or ""
    std::function<std::string(int)> SystemFolder;  // 0 Windows, 1 system, 2 temporary
};

// Replaces the folder token of a group's base folder text.
std::string ExpandFolderTokens(const std::string& text, const TFolderQueries& queries);
// True when ExpandFolderTokens would replace something: the length of such a
// base folder is known only on the machine that expands it.
bool HasFolderToken(const std::string& text);

// The typed value a registry data text asks for.
struct TRegValue {
    enum class Kind { String, DWord } Type = Kind::String;
    std::string Text;
    std::uint32_t Number = 0;
    bool operator==(const TRegValue&) const = default;
};
// nullopt when an "<int>" rest does not read as an integer.
std::optional<TRegValue> InterpretRegData(const std::string& data, const std::string& sourceRoot,
                                          const std::string& destRoot);

// An integer as the registry step reads it: optional blanks, optional sign,
// decimal digits, or "$"/"0x" followed by hexadecimal digits; 32 bits.
std::optional<std::int32_t> ParseInteger(const std::string& text);

// The drive part of a path: "C:" for "C:\x", "\\server\share" for a UNC path.
std::string ExtractFileDrive(const std::string& path);

// The folders on the way from `root` through the components of `rest`, each
// without a trailing backslash: "C:\" and "a\b" give "C:\a", "C:\a\b".
// Two backslashes in a row make no level of their own.
std::vector<std::string> LevelPaths(const std::string& root, const std::string& rest);

// Form fonts: the main window, shortcut and completion forms take a character
// height (always negative); the prompt, progress and summary forms a cell height.
enum class FontScaleRule { CharacterHeight, CellHeight };
int ScaledFontHeight(int designHeight, double formScale, FontScaleRule rule);

// FormScale from the logical pixels per inch.
double FormScaleFromDpi(int pixelsPerInch);

// "a.b.c.d" from the two version words of a version resource.
std::string VersionText(std::uint32_t versionMs, std::uint32_t versionLs);

// Drive number 1 = A, 2 = B, ... from a path's first character, 0 when there is none.
int DriveNumberOf(const std::string& path);

// The free-space test: -1 (unknown) never suffices; otherwise a 64-bit figure
// compared with the 32-bit requirement.
bool HasRoomFor(std::int64_t freeBytes, std::int32_t requiredBytes);

// The folder of a program's full path, with a trailing backslash.
std::string ExtractFilePath(const std::string& fullPath);

} // namespace zpkg
