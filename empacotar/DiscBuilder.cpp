#include "DiscBuilder.h"

#include <algorithm>
#include <fstream>
#include <map>

#include "Cp1252.h"
#include "Model.h"
#include "Platform.h"

namespace zemp {
namespace {

std::string Quoted(const fs::path& p) { return "\"" + Utf8FromPath(p) + "\""; }

// Folder text "dados\imagens\" or "" for the root, as a disc path without the
// trailing backslash.
std::string ShownFolder(const std::string& text) {
    return text.empty() ? "the disc root" : "\"" + zpkg::Cp1252ToUtf8(text.substr(0, text.size() - 1)) + "\"";
}

bool ResolvePath(const TManifest& m, const TSetting& s, const fs::path& manifestFolder, const fs::path& dist,
                 fs::path& out, std::string& error) {
    std::string text = s.Value;
    fs::path base = manifestFolder;
    if (FoldCase(text.substr(0, 6)) == "{dist}") {
        if (dist.empty())
            return error = m.At(s.Line, "the folder of empacotar is unknown, so {dist} cannot be used"), false;
        base = dist;
        const auto rest = text.find_first_not_of("/\\", 6);
        text = rest == std::string::npos ? std::string() : text.substr(rest);
    }
#ifndef _WIN32
    std::replace(text.begin(), text.end(), '\\', '/');
#endif
    const fs::path p = PathFromUtf8(text);
    out = p.is_absolute() ? p : base / p;
    return true;
}

struct TEntry {
    std::string Name;  // code page 1252
    fs::path Path;
    bool Folder = false;
};

class TPlanner {
public:
    TPlanner(const TManifest& m, TDiscPlan& plan, std::string& error) : m_(m), plan_(plan), error_(error) {}

    bool Fail(int line, const std::string& what) {
        error_ = m_.At(line, what);
        return false;
    }

    // The group's staging folder, walked into folder records: the folder
    // itself first (the disc root), then every subfolder before its own subfolders.
    bool AddGroup(const TManifestGroup& mg, const fs::path& source) {
        std::error_code ec;
        if (!fs::is_directory(source, ec))
            return Fail(mg.Source.Line, "staged folder " + Quoted(source) + " does not exist");
        zpkg::TRawGroup g;
        g.Locked = mg.Locked;
        g.BaseFolder = mg.BaseFolder.Value;
        plan_.Description.Groups.push_back(std::move(g));
        return Walk(mg.Source.Line, source, fs::path(), std::string());
    }

    // A single file in the first folder of group 0 (the uninstaller).
    bool AddRootFile(int line, const fs::path& path) {
        TDiscFile file;
        std::string name;
        if (!CheckFile(line, path, file) || !CheckName(line, path, path.filename(), name)) return false;
        file.DiscPath = path.filename();
        auto& root = plan_.Description.Groups.front().Folders.front().Files;
        for (const auto& staged : root)
            if (FoldCase(staged.Name) == FoldCase(name))
                return Fail(line, "the first group's staged folder holds \"" + zpkg::Cp1252ToUtf8(staged.Name) +
                                      "\" already; the uninstaller would take its place on the disc");
        root.push_back(zpkg::TRawFile{name, static_cast<std::int32_t>(file.Size), file.DosDateTime});
        plan_.Files.push_back(std::move(file));
        plan_.Description.UninstallerName = name;
        return true;
    }

    // Each group claims the disc folders of its folder records (the root only
    // when it holds files); one disc folder serves one group, and one disc
    // path holds one thing.
    bool CheckLayout(const std::vector<int>& groupLines, const std::string& installerName, int installerLine) {
        std::map<std::string, std::size_t> claims;
        std::map<std::string, std::string> paths;
        if (!installerName.empty()) paths.emplace(FoldCase(installerName), "the installer program");
        const auto& groups = plan_.Description.Groups;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            const int line = groupLines[g];
            for (std::size_t f = 0; f < groups[g].Folders.size(); ++f) {
                const auto& folder = groups[g].Folders[f];
                if (f > 0 || !folder.Files.empty()) {
                    auto [it, fresh] = claims.emplace(FoldCase(folder.Text), g);
                    if (!fresh && it->second != g)
                        return Fail(line, "group " + std::to_string(g + 1) + " would share " +
                                              ShownFolder(folder.Text) + " with group " +
                                              std::to_string(it->second + 1) + " (line " +
                                              std::to_string(groupLines[it->second]) +
                                              "); the installer reads every group's first folder from the disc "
                                              "root and its subfolders from the disc folders of the same name");
                }
                std::vector<std::pair<std::string, std::string>> here;
                if (f > 0)
                    here.emplace_back(folder.Text.substr(0, folder.Text.size() - 1),
                                      "folder of group " + std::to_string(g + 1));
                for (const auto& file : folder.Files)
                    here.emplace_back(folder.Text + file.Name, "file of group " + std::to_string(g + 1));
                for (auto& [path, what] : here) {
                    auto [it, fresh] = paths.emplace(FoldCase(path), what);
                    if (!fresh) {
                        const bool installer = it->second == "the installer program";
                        return Fail(installer ? installerLine : line,
                                    "disc path \"" + zpkg::Cp1252ToUtf8(path) + "\" is taken twice: by a " + what +
                                        " and by " + (installer ? "" : "a ") + it->second +
                                        " (names differing only in case are the same on Windows)");
                    }
                }
            }
        }
        return true;
    }

    // The reference of the package file at a disc path.
    bool Resolve(const TSetting& path, const char* key, std::string& ref) {
        const std::string wanted = FoldCase(path.Value);
        const auto& groups = plan_.Description.Groups;
        for (std::size_t g = 0; g < groups.size(); ++g)
            for (std::size_t f = 0; f < groups[g].Folders.size(); ++f) {
                const auto& folder = groups[g].Folders[f];
                for (std::size_t i = 0; i < folder.Files.size(); ++i)
                    if (FoldCase(folder.Text + folder.Files[i].Name) == wanted) {
                        ref = zpkg::FormatFileRef(
                            zpkg::TFileRef{static_cast<int>(g), static_cast<int>(f), static_cast<int>(i)});
                        return true;
                    }
            }
        return Fail(path.Line, std::string(key) + " \"" + zpkg::Cp1252ToUtf8(path.Value) +
                                   "\" is not a file of the package (write its path on the disc, e.g. "
                                   "dados\\leia.txt)");
    }

private:
    bool CheckFile(int line, const fs::path& path, TDiscFile& file) {
        TFileFacts facts;
        std::error_code ec;
        if (!fs::is_regular_file(path, ec) || !QueryFile(path, facts))
            return Fail(line, "file " + Quoted(path) + " does not exist or cannot be read");
        if (facts.Size > 0x7FFFFFFF) return Fail(line, "file " + Quoted(path) + " is larger than 2 GB");
        file.Source = path;
        file.Size = facts.Size;
        file.DosDateTime = facts.DosDateTime;
        return true;
    }

    bool CheckName(int line, const fs::path& path, const fs::path& fileName, std::string& name) {
        auto converted = zpkg::Utf8ToCp1252(Utf8FromPath(fileName));
        if (!converted)
            return Fail(line, "staged name " + Quoted(path) + " holds a character code page 1252 cannot write");
        if (!IsPortableName(*converted, false) || !zpkg::IsContainedName(*converted))
            return Fail(line, "staged name " + Quoted(path) + " is not a name Windows can hold");
        if (converted->size() > 255) return Fail(line, "staged name " + Quoted(path) + " is longer than 255 bytes");
        name = std::move(*converted);
        return true;
    }

    bool Walk(int line, const fs::path& dir, const fs::path& rel, const std::string& text) {
        if (text.size() > 255)
            return Fail(line, "staged folder " + Quoted(dir) +
                                  " is nested too deep: its folder text with its trailing backslash passes 255 bytes");
        plan_.Description.Groups.back().Folders.push_back(zpkg::TRawFolder{text, {}});
        const std::size_t folderIndex = plan_.Description.Groups.back().Folders.size() - 1;
        if (!rel.empty()) plan_.Folders.push_back(rel);

        std::vector<TEntry> entries;
        std::error_code ec;
        fs::directory_iterator it(dir, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            TEntry e;
            e.Path = it->path();
            if (!CheckName(line, e.Path, e.Path.filename(), e.Name)) return false;
            const auto status = it->symlink_status(ec);
            if (ec) break;
            e.Folder = fs::is_directory(it->status(ec));
            ec.clear();
            // A link to a folder could lead back into the staging tree.
            if (e.Folder && fs::is_symlink(status))
                return Fail(line, "staged folder " + Quoted(e.Path) + " is a symbolic link; stage a real folder");
            entries.push_back(std::move(e));
        }
        if (ec) return Fail(line, "staged folder " + Quoted(dir) + " cannot be read: " + ec.message());
        // The order of the records must not depend on the file system.
        std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
            const std::string fa = FoldCase(a.Name), fb = FoldCase(b.Name);
            return fa != fb ? fa < fb : a.Name < b.Name;
        });
        for (const auto& e : entries) {
            if (e.Folder) continue;
            TDiscFile file;
            if (!CheckFile(line, e.Path, file)) return false;
            file.DiscPath = rel / e.Path.filename();
            plan_.Description.Groups.back().Folders[folderIndex].Files.push_back(
                zpkg::TRawFile{e.Name, static_cast<std::int32_t>(file.Size), file.DosDateTime});
            plan_.Files.push_back(std::move(file));
        }
        for (const auto& e : entries)
            if (e.Folder && !Walk(line, e.Path, rel / e.Path.filename(), text + e.Name + "\\")) return false;
        return true;
    }

    const TManifest& m_;
    TDiscPlan& plan_;
    std::string& error_;
};

bool Inside(const fs::path& child, const fs::path& parent) {
    std::error_code ec;
    const fs::path c = fs::weakly_canonical(child, ec);
    if (ec) return false;
    const fs::path p = fs::weakly_canonical(parent, ec);
    if (ec) return false;
    const fs::path rel = c.lexically_relative(p);
    return !rel.empty() && *rel.begin() != "..";
}

// "out/" and "out" name the same folder; its siblings are made by appending
// to the last component.
fs::path WithoutTrailingSeparator(const fs::path& p) {
    std::error_code ec;
    fs::path clean = fs::absolute(p, ec).lexically_normal();
    if (clean.filename().empty() && clean.has_parent_path() && clean != clean.root_path()) clean = clean.parent_path();
    return clean;
}

bool CopyInto(const fs::path& root, const TDiscPlan& plan, std::string& error) {
    std::error_code ec;
    for (const auto& folder : plan.Folders) {
        if (!fs::create_directory(root / folder, ec) && ec)
            return error = "cannot make folder " + Quoted(root / folder) + ": " + ec.message(), false;
    }
    if (!WriteWholeFile(root / plan.InstallerName, plan.Installer))
        return error = "cannot write " + Quoted(root / plan.InstallerName), false;
    for (const auto& file : plan.Files) {
        const fs::path to = root / file.DiscPath;
        if (!fs::copy_file(file.Source, to, ec))
            return error = "cannot copy " + Quoted(file.Source) + ": " + ec.message(), false;
        fs::last_write_time(to, fs::last_write_time(file.Source, ec), ec);
        // The description already holds the size and date read before: the
        // disc must carry exactly that file.
        TFileFacts now, copied;
        if (!QueryFile(file.Source, now) || now.Size != file.Size || now.DosDateTime != file.DosDateTime ||
            !QueryFile(to, copied) || copied.Size != file.Size)
            return error = "file " + Quoted(file.Source) + " changed while the disc was being built; build again",
                   false;
    }
    return true;
}

// Whether the last four bytes could point at a description inside the file:
// most programs fail this without being read whole.
bool HasPlausibleTrailer(const fs::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    unsigned char b[4];
    if (size < 4 || size > 0x7FFFFFFF || !in.seekg(size - 4) || !in.read(reinterpret_cast<char*>(b), 4)) return false;
    const std::uint32_t start = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    return start < static_cast<std::uint64_t>(size - 4);
}

} // namespace

fs::path DiscInstaller(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || FoldCase(Utf8FromPath(it->path().extension())) != ".exe" ||
            !HasPlausibleTrailer(it->path()))
            continue;
        const auto bytes = ReadWholeFile(it->path());
        zpkg::TDescription d;
        std::string error;
        if (bytes && zpkg::ParseDescription(*bytes, d, error)) return it->path();
    }
    return fs::path();
}

bool HoldsDisc(const fs::path& folder) { return !DiscInstaller(folder).empty(); }

bool PlanDisc(const TManifest& m, const fs::path& manifestFolder, const fs::path& dist, TDiscPlan& plan,
              std::string& error) {
    plan = TDiscPlan{};
    TPlanner planner(m, plan, error);
    auto& d = plan.Description;
    const auto& p = m.Package;
    d.Revision = p.Revision;
    d.DemoMode = p.DemoMode;
    d.DisplayName = p.DisplayName.Value;
    d.GroupName = p.ProgramGroup.Value;
    d.RegKeys = m.RegKeys;
    for (const auto& v : m.RegValues) d.RegValues.push_back(zpkg::TRawValue{v.KeyIndex, v.Name, v.Data});

    std::vector<int> groupLines;
    for (const auto& g : m.Groups) {
        fs::path source;
        if (!ResolvePath(m, g.Source, manifestFolder, dist, source, error) || !planner.AddGroup(g, source))
            return false;
        plan.Inputs.push_back(TDiscInput{source, g.Source.Line});
        groupLines.push_back(g.Source.Line);
    }
    if (p.Uninstaller) {
        fs::path path;
        if (!ResolvePath(m, *p.Uninstaller, manifestFolder, dist, path, error) ||
            !planner.AddRootFile(p.Uninstaller->Line, path))
            return false;
        plan.Inputs.push_back(TDiscInput{path, p.Uninstaller->Line});
    }

    fs::path image;
    if (!ResolvePath(m, p.Installer, manifestFolder, dist, image, error)) return false;
    std::error_code ec;
    const auto imageBytes = fs::is_regular_file(image, ec) ? ReadWholeFile(image) : std::nullopt;
    if (!imageBytes) return planner.Fail(p.Installer.Line, "installer program " + Quoted(image) + " cannot be read");
    zpkg::TDescription carried;
    std::string ignored;
    if (zpkg::ParseDescription(*imageBytes, carried, ignored))
        return planner.Fail(p.Installer.Line, "installer program " + Quoted(image) +
                                                  " already carries a package description; use the program as built");
    plan.InstallerName = image.filename();
    plan.Inputs.push_back(TDiscInput{image, p.Installer.Line});
    const std::string installerName = zpkg::Utf8ToCp1252(Utf8FromPath(plan.InstallerName)).value_or("");
    if (!planner.CheckLayout(groupLines, installerName, p.Installer.Line)) return false;

    std::int64_t total = 0;
    for (const auto& f : plan.Files) total += static_cast<std::int64_t>(f.Size);
    if (total > 0x7FFFFFFF)
        return planner.Fail(p.Line, "the package files add up to " + std::to_string(total) +
                                        " bytes; the description holds at most 2147483647");
    d.RequiredBytes = static_cast<std::int32_t>(total);
    if (p.StartFile && !planner.Resolve(*p.StartFile, "StartFile", d.StartFileRef)) return false;
    if (p.BeforeRemoval && !planner.Resolve(*p.BeforeRemoval, "BeforeRemoval", d.PreRemovalRef)) return false;
    for (std::size_t i = 0; i < m.Shortcuts.size(); ++i) {
        const auto& sc = m.Shortcuts[i];
        std::string ref;
        zpkg::TFileRef target;
        if (!planner.Resolve(sc.Target, "Target", ref) || !zpkg::ParseFileRef(ref, target)) return false;
        d.Links.push_back(zpkg::TRawLink{target.Group, target.Folder, target.File, sc.SubFolder, sc.LinkName,
                                         sc.StartInFolder});
        if (sc.Desktop) {
            d.OfferDesktopLink = 1;
            d.DesktopLinkIndex = static_cast<std::uint8_t>(i);
        }
    }

    auto description = zpkg::BuildDescription(d, static_cast<std::int64_t>(imageBytes->size()), error);
    if (!description) return planner.Fail(p.Line, "the description cannot be written: " + error);
    plan.Installer = *imageBytes;
    plan.Installer.insert(plan.Installer.end(), description->begin(), description->end());
    // Keep what the installer will read back, RecordsEnd and the shortcut block included.
    if (!zpkg::ParseDescription(plan.Installer, d, error) || !zpkg::ParseLinkBlock(plan.Installer, d, error))
        return planner.Fail(p.Line, "the written description does not read back: " + error);
    return true;
}

bool WriteDisc(const TManifest& m, const TDiscPlan& plan, const fs::path& outDir, std::string& error) {
    const std::string shown = "\"" + Utf8FromPath(outDir) + "\"";
    const fs::path out = WithoutTrailingSeparator(outDir);
    std::error_code ec;
    const bool exists = fs::exists(fs::symlink_status(out, ec));
    if (exists) {
        if (!fs::is_directory(fs::symlink_status(out, ec)))
            return error = "output folder " + shown + " exists and is not a folder; nothing was written", false;
        if (!fs::is_empty(out, ec) && !HoldsDisc(out))
            return error = "output folder " + shown +
                           " is neither empty nor a previous disc; nothing was written (remove it or choose another)",
                   false;
    }
    for (const auto& input : plan.Inputs) {
        if (Inside(input.Path, out))
            return error = m.At(input.Line, Quoted(input.Path) + " lies inside the output folder " + shown +
                                                ", which the build replaces"),
                   false;
        if (Inside(out, input.Path))
            return error = m.At(input.Line, "the output folder " + shown + " lies inside " + Quoted(input.Path) +
                                                ", which the build reads"),
                   false;
    }

    const std::string suffix = "-" + std::to_string(ProcessId());
    const fs::path temp = out.parent_path() / PathFromUtf8(Utf8FromPath(out.filename()) + ".tmp" + suffix);
    const fs::path old = out.parent_path() / PathFromUtf8(Utf8FromPath(out.filename()) + ".old" + suffix);
    if (!fs::create_directory(temp, ec))
        return error = "cannot make the temporary folder " + Quoted(temp) +
                       (ec ? ": " + ec.message() : std::string(": it exists already")),
               false;
    auto abandon = [&](const std::string& what) {
        std::error_code ignored;
        fs::remove_all(temp, ignored);
        error = what + "; nothing was written";
        return false;
    };
    if (!CopyInto(temp, plan, error)) return abandon(error);
    if (exists) {
        fs::rename(out, old, ec);
        if (ec) return abandon("cannot move the previous disc " + shown + " aside: " + ec.message());
    }
    fs::rename(temp, out, ec);
    if (ec) {
        std::error_code ignored;
        if (exists) fs::rename(old, out, ignored);
        return abandon("cannot move the new disc into " + shown + ": " + ec.message());
    }
    if (exists) fs::remove_all(old, ec);
    if (ec) error = "the previous disc stays in " + Quoted(old) + ": " + ec.message();
    return true;
}

} // namespace zemp
