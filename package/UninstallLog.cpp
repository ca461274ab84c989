/*
 * Writes and reads the uninstall log as one byte stream. It holds a format byte, the name, the
 * group levels, counted registry key lines, the total bytes, the before-removal reference, the
 * uninstall key, the group folder and counted shortcut paths. After these come tagged group,
 * folder and file records up to the end of the data. BuildUninstallLog and ParseUninstallLog
 * mirror each other field for field. LogSourceOf turns a loaded log back into a source so it can
 * be written again, and ChooseLogName picks a free name for the file.
 */
#include "UninstallLog.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "PackageFormat.h"
#include "PathTokens.h"

namespace zpkg {

std::optional<std::vector<std::uint8_t>> BuildUninstallLog(const TLogSource& s) {
    ByteWriter w;
    bool ok = true;
    // The reader stores this byte in Header.Format without checking it.
    w.Byte(1);
    // Every ShortString result is collected in ok and checked once at the end: writing goes on,
    // but any string that does not fit makes the whole log nullopt.
    ok &= w.ShortString(s.DisplayName.empty() ? std::string(kUnknownApplication) : s.DisplayName);
    w.Byte(s.GroupCreatedLevels);
    w.Byte(static_cast<std::uint8_t>(s.RegKeys.size()));
    // The count byte keeps only the low eight bits; more lines than it can
    // count would leave lines the reader does not expect, so they are refused.
    if (s.RegKeys.size() > 255) return std::nullopt;
    for (std::size_t i = 0; i < s.RegKeys.size(); ++i) {
        // A line without a level count is written as 0, which the uninstaller reads as a key that
        // existed before.
        int levels = i < s.RegKeyLevels.size() ? s.RegKeyLevels[i] : 0;
        w.Byte(static_cast<std::uint8_t>(levels));
        ok &= w.ShortString(s.RegKeys[i]);
    }
    w.I32(s.RequiredBytes);
    ok &= w.ShortString(s.PreRemovalRef);
    // Empty values are written as kNono, which the parser turns back into empty strings.
    ok &= w.ShortString(s.UninstallKeyName.empty() ? std::string(kNono) : s.UninstallKeyName);
    ok &= w.ShortString(s.GroupFolder.empty() ? std::string(kNono) : s.GroupFolder);
    // Without shortcuts the count is 0, and the parser then leaves LinkList unset, so an empty
    // list and no list load alike.
    if (s.CreatedLinks) {
        w.U32(static_cast<std::uint32_t>(s.CreatedLinks->size()));
        for (const auto& link : *s.CreatedLinks) ok &= w.ShortString(link);
    } else {
        w.U32(0);
    }
    if (s.Groups) {
        for (const auto& g : *s.Groups) {
            w.Byte(kTagGroup);
            w.Byte(g->CreatedLevels);
            ok &= w.ShortString(g->BaseFolder);
            for (std::size_t f = 0; f < g->Folders.size(); ++f) {
                w.Byte(kTagFolder);
                ok &= w.ShortString(g->Folders[f].Text);
                // A folder without data is written with a created byte of 0.
                w.Byte(g->Folders[f].Data ? g->Folders[f].Data->Created : 0);
                // A folder beyond the file lists gets its folder record only.
                if (f >= g->FileLists.size()) continue;
                for (const auto& file : g->FileLists[f]->Items) {
                    // Null entries are not written.
                    if (!file) continue;
                    w.Byte(kTagFile);
                    ok &= w.ShortString(file->Name);
                    w.I32(file->Size);
                    w.U32(file->FileDate);
                    w.Byte(file->Copied);
                }
            }
        }
    }
    if (!ok) return std::nullopt;
    return std::move(w.Data());
}

bool ParseUninstallLog(std::span<const std::uint8_t> data, TLoadedLog& out) {
    ByteReader in(data);
    TUninsData& h = out.Header;
    std::uint8_t keyCount;
    if (!in.ReadByte(h.Format) || !in.ReadShortString(h.FantaName) || !in.ReadByte(h.GroupLevels) ||
        !in.ReadByte(keyCount))
        return false;
    // keyCount is a byte, so at most 255 lines are read.
    for (int i = 0; i < keyCount; ++i) {
        std::uint8_t levels;
        std::string line;
        if (!in.ReadByte(levels) || !in.ReadShortString(line)) return false;
        out.KeyLevels.push_back(levels);
        out.KeySpecs.push_back(std::move(line));
    }
    std::string key, groupFolder;
    if (!in.ReadI32(h.TotalBytes) || !in.ReadShortString(h.PreRemovalRef) || !in.ReadShortString(key) ||
        !in.ReadShortString(groupFolder))
        return false;
    h.UninstallKey = key == kNono ? std::string() : key;
    // The reader adds a missing backslash; a folder it would push past 255
    // bytes could never be written again, so such a log is not one the
    // installer wrote.
    if (groupFolder != kNono && !FitsWithBackslash(groupFolder)) return false;
    h.GroupFolder = groupFolder == kNono ? std::string() : AddBackslash(groupFolder, "");
    std::int32_t linkCount;
    if (!in.ReadI32(linkCount)) return false;
    // A count of zero or less leaves LinkList unset.
    if (linkCount > 0) {
        out.LinkList.emplace();
        // Each path takes at least its length byte, so the count cannot outrun the data.
        if (static_cast<std::size_t>(linkCount) > in.Remaining()) return false;
        for (std::int32_t i = 0; i < linkCount; ++i) {
            std::string path;
            if (!in.ReadShortString(path)) return false;
            out.LinkList->push_back(std::move(path));
        }
    }
    out.Groups.clear();
    TZGrupo* group = nullptr;
    int folder = -1;
    // Records run to the end of the data. A byte that is none of the three tags is passed over,
    // and the next byte is read as a tag.
    while (in.Remaining() > 0) {
        std::uint8_t tag;
        if (!in.ReadByte(tag)) return false;
        if (tag == kTagGroup) {
            auto g = std::make_unique<TZGrupo>();
            if (!in.ReadByte(g->CreatedLevels) || !in.ReadShortString(g->BaseFolder)) return false;
            group = g.get();
            out.Groups.push_back(std::move(g));
            // The folder index carries over, as the format has it; a file record
            // must then still find that folder in the new group.
        } else if (tag == kTagFolder) {
            std::string text;
            std::uint8_t created;
            if (!in.ReadShortString(text) || !in.ReadByte(created)) return false;
            // A folder before any group fails. AddFolder's index becomes the folder that later
            // file records join.
            if (!group || !FitsWithBackslash(text)) return false;
            folder = group->AddFolder(AddBackslash(text, ""), created);
        } else if (tag == kTagFile) {
            std::string name;
            std::int32_t size;
            std::uint32_t date;
            std::uint8_t copied;
            if (!in.ReadShortString(name) || !in.ReadI32(size) || !in.ReadU32(date) || !in.ReadByte(copied))
                return false;
            // Example: after a group with three folders, folder is still 2. A file record in a new
            // group with one folder fails unless a folder record comes first.
            if (!group || folder < 0 || folder >= static_cast<int>(group->FileLists.size())) return false;
            auto& list = *group->FileLists[static_cast<std::size_t>(folder)];
            list.AddFile(std::move(name), size, date);
            // The copied flag goes to the entry just added, the last of the list.
            list.SetCopied(list.Count() - 1, copied);
        }
    }
    return true;
}

std::string ChooseLogName(const std::string& destRoot, const std::string& uninstallerName,
                          const std::function<bool(const std::string&)>& exists) {
    // Without an uninstaller there is no log name: the result is empty.
    if (uninstallerName.empty()) return std::string();
    // The last four characters are dropped; a name of four characters or fewer is used whole.
    std::string stem = uninstallerName.size() > 4 ? uninstallerName.substr(0, uninstallerName.size() - 4)
                                                  : std::string();
    if (stem.empty()) stem = uninstallerName;
    const std::string base = AddBackslash(destRoot, stem);
    std::string candidate = base + ".und";
    // Numbers start at 1: when "X.und" and "X1.und" exist, the result is "X2.und".
    for (unsigned n = 1; exists(candidate); ++n) candidate = base + std::to_string(n) + ".und";
    return candidate;
}

TLogSource LogSourceOf(const TLoadedLog& log) {
    TLogSource s;
    s.DisplayName = log.Header.FantaName;
    s.GroupCreatedLevels = log.Header.GroupLevels;
    s.RegKeys = log.KeySpecs;
    s.RegKeyLevels = log.KeyLevels;
    s.RequiredBytes = log.Header.TotalBytes;
    s.PreRemovalRef = log.Header.PreRemovalRef;
    s.UninstallKeyName = log.Header.UninstallKey;
    s.GroupFolder = log.Header.GroupFolder;
    // The source points into the log, so the log must outlive it; the shortcut pointer is null
    // when the log has no list.
    s.CreatedLinks = log.LinkList ? &*log.LinkList : nullptr;
    s.Groups = &log.Groups;
    return s;
}

} // namespace zpkg
