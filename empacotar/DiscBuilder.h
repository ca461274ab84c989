#pragma once
// From a parsed manifest to a distribution disc: the installer program with
// the description appended, and every package file where the installer will
// look for it (its folder + folder text + name; the first folder of every
// group is the disc root).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Manifest.h"
#include "PackageFormat.h"

namespace zemp {

namespace fs = std::filesystem;

struct TDiscFile {
    fs::path Source;
    fs::path DiscPath;  // relative to the disc root
    std::uint64_t Size = 0;
    std::uint32_t DosDateTime = 0;
};

// Something the build reads, and the manifest line that names it.
struct TDiscInput {
    fs::path Path;
    int Line = 0;
};

struct TDiscPlan {
    zpkg::TDescription Description;
    fs::path InstallerName;               // the installer's file name on the disc
    std::vector<std::uint8_t> Installer;  // image, description and trailer
    std::vector<fs::path> Folders;        // disc folders to make, parents first
    std::vector<TDiscFile> Files;
    std::vector<TDiscInput> Inputs;
};

// The name a shortcut gets in the program group (without ".lnk"): its own,
// or its target's file name less the last four characters (the whole name
// when nothing would be left), code page 1252.
std::string LinkFileName(const TManifestShortcut& shortcut);

// The product name in the version resource of our installer program.
inline constexpr const char* kInstallerProduct = "Instalador Marvolent";

// Reads the staged files and checks everything, adding every error and
// warning to `diagnostics`; writes nothing. True when there is no error.
// Relative manifest paths are taken from `manifestFolder`, "{dist}" is
// `distFolder`.
bool PlanDisc(const TManifest& manifest, const fs::path& manifestFolder, const fs::path& distFolder, TDiscPlan& plan,
              TDiagnostics& diagnostics);

// Writes the disc into a temporary sibling of `outDir` and moves it into
// place only when complete; an interruption (see Platform.h) removes the
// temporary folder. Temporary folders that interrupted builds left beside
// `outDir` are removed first. An existing `outDir` is replaced only when it
// is empty or holds a previous disc. On success `error` may still hold a
// warning (a previous disc that could not be removed after the swap).
bool WriteDisc(const TManifest& manifest, const TDiscPlan& plan, const fs::path& outDir, std::string& error);

// The program in the folder's root that carries a sound description, or an
// empty path.
fs::path DiscInstaller(const fs::path& folder);

// True when the folder holds, in its root, a program carrying a sound description.
bool HoldsDisc(const fs::path& folder);

} // namespace zemp
