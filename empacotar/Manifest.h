#pragma once
// The manifest: what the author writes to describe a package. Parsing checks
// everything that needs no file system (sections, keys, yes/no values,
// registry roots and data tokens, Windows paths and names, stored texts in
// code page 1252 and within 255 bytes), reports every mistake of the text in
// one pass, and keeps the line of every setting for the later checks.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Diagnostics.h"

namespace zemp {

// A setting and the line it was written on. For a default, the line of its
// section's header.
struct TSetting {
    std::string Value;
    int Line = 0;
};

// Texts meant for the description are code page 1252; paths of the
// authoring machine (Installer, Uninstaller, Source) stay UTF-8.
struct TManifestPackage {
    int Line = 0;
    TSetting DisplayName;
    TSetting ProgramGroup;  // "nono" unless given
    std::uint8_t DemoMode = 0;
    TSetting Installer;     // "{dist}/Instalar.exe" unless given
    std::optional<TSetting> Uninstaller;
    std::optional<TSetting> StartFile;      // disc path, backslashes
    std::optional<TSetting> BeforeRemoval;  // disc path, backslashes
    std::uint8_t Revision = 2;
};

struct TManifestGroup {
    int Line = 0;
    TSetting BaseFolder;
    std::uint8_t Locked = 0;
    TSetting Source;
    std::vector<TSetting> Excludes;  // patterns, code page 1252 with backslashes
    bool KeepVersionControl = false;
};

struct TManifestValue {
    int Line = 0;
    std::uint8_t KeyIndex = 0;
    std::string Name;
    std::string Data;
};

struct TManifestShortcut {
    int Line = 0;
    TSetting Target;  // disc path, backslashes
    std::string SubFolder = "nono";
    std::string LinkName = "nono";
    std::uint8_t StartInFolder = 0;
    bool Desktop = false;
};

struct TManifest {
    std::string FileName;  // as given, for messages
    TManifestPackage Package;
    std::vector<TManifestGroup> Groups;
    std::vector<std::string> RegKeys;  // stored key lines, "/1 \Software\..."
    std::vector<int> RegKeyLines;
    std::vector<TManifestValue> RegValues;
    std::vector<TManifestShortcut> Shortcuts;
    int RegistryLine = 0;
    // A section or group was left out for its errors: references to its
    // files would only repeat them.
    bool Incomplete = false;

    // "file:line: what" for a message about a line of this manifest.
    std::string At(int line, const std::string& what) const;
};

// Parses UTF-8 manifest text (a leading BOM is skipped) into `out`, adding
// every error and warning to `diagnostics`; true when there is no error.
bool ParseManifest(std::string_view text, TManifest& out, TDiagnostics& diagnostics);
// The same with `fileName` for the messages; on failure `error` is the whole
// report, "file:line: what" a line.
bool ParseManifest(std::string_view text, const std::string& fileName, TManifest& out, std::string& error);

// The data tokens of registry values, as they must be spelt.
extern const char* const kDataTokens;

// Code page 1252 case folding, as Windows compares file names.
std::string FoldCase(std::string_view cp1252);

// A name Windows can create as written: no control character, none of
// < > : " | ? *, no trailing dot or blank, and no separator unless allowed.
bool IsPortableName(std::string_view name, bool allowSeparators);

// Whether a path inside a staged folder ("dados\x.txt", code page 1252,
// backslashes) is matched by an exclusion pattern: `*` any run of characters
// within one name, `?` one character, case folded as Windows folds it. A
// pattern without a separator matches the last name at any depth; with one,
// the whole path.
bool MatchesExclusion(std::string_view pattern, std::string_view path);

} // namespace zemp
