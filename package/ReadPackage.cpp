/*
 * Turns the installer file's description into the main window's record, group model and shortcut
 * list. ReadPackageData validates everything through ParseDescription first, then copies the
 * fields, splits the registry values into three parallel vectors sharing one index, resolves the
 * "nono" group name and builds the groups with tokens expanded. ReadLinkBlock needs those groups
 * already built, because a "nono" shortcut name is taken from the target file's name in them.
 */
#include "ReadPackage.h"

#include "PackageFormat.h"

namespace zpkg {

bool ReadPackageData(std::span<const std::uint8_t> file, TPackageRecord& rec, TGroupList& groups,
                     const TFolderQueries& queries) {
    // Only these lists and the groups are emptied on failure; the record's scalar fields keep what
    // they held.
    rec.RegKeys.clear();
    rec.RegValueKeys.clear();
    rec.RegValueNames.clear();
    rec.RegValueData.clear();
    groups.clear();
    // The whole description is checked before the model takes any of it, so a
    // damaged description never leaves a partial model behind.
    TDescription d;
    std::string error;
    // The error text is dropped; the caller sees only false.
    if (!ParseDescription(file, d, error)) return false;

    rec.RecordsEnd = d.RecordsEnd;
    rec.Revision = d.Revision;
    rec.DemoMode = d.DemoMode;
    rec.RegKeys = d.RegKeys;
    for (const auto& v : d.RegValues) {
        rec.RegValueKeys.push_back(v.KeyIndex);
        rec.RegValueNames.push_back(v.Name);
        rec.RegValueData.push_back(v.Data);
    }
    rec.RequiredBytes = d.RequiredBytes;
    rec.StartFileRef = d.StartFileRef;
    // Only records that a text is present; the reference is not resolved here.
    rec.HasStartFile = !d.StartFileRef.empty();
    rec.PreRemovalRef = d.PreRemovalRef;
    rec.UninstallerName = d.UninstallerName;
    rec.OfferDesktopLink = d.OfferDesktopLink;
    rec.DesktopLinkIndex = d.DesktopLinkIndex;
    rec.DisplayName = d.DisplayName;
    // The match is exact and case-sensitive.
    rec.GroupName = d.GroupName == kNono ? d.DisplayName : d.GroupName;
    rec.LinkBlockStart = d.LinkBlockStart;
    rec.LinkBlockEnd = d.LinkBlockEnd;

    for (const auto& rg : d.Groups) {
        auto g = std::make_unique<TZGrupo>();
        g->Locked = rg.Locked;
        // "<Arquiv>+App" with "C:\Program Files\" becomes "C:\Program Files\App\"; an empty result
        // stays "".
        g->BaseFolder = AddBackslash(ExpandFolderTokens(rg.BaseFolder, queries), "");
        for (const auto& rf : rg.Folders) {
            // The group is fresh, so f equals the folder's description position, and FileLists[f]
            // exists because AddFolder padded it.
            int f = g->AddFolder(AddBackslash(rf.Text, ""));
            for (const auto& file : rf.Files)
                g->FileLists[static_cast<std::size_t>(f)]->AddFile(file.Name, file.Size, file.FileDate);
        }
        groups.push_back(std::move(g));
    }
    return true;
}

std::string LinkTargetName(const TGroupList& groups, const TLinkData& link) {
    const TZData* target = ResolveFileRef(groups, TFileRef{link.GroupIndex, link.FolderIndex, link.FileIndex});
    return target ? target->Name : std::string();
}

bool ReadLinkBlock(std::span<const std::uint8_t> file, const TPackageRecord& rec, const TGroupList& groups,
                   TLinkList& links) {
    links.clear();
    // This TDescription only carries the block bounds into ParseLinkBlock.
    TDescription d;
    d.LinkBlockStart = rec.LinkBlockStart;
    d.LinkBlockEnd = rec.LinkBlockEnd;
    std::string error;
    const bool ok = ParseLinkBlock(file, d, error);
    // Records read before a parse failure are still converted, so `links` can be partial when the
    // result is false.
    for (const auto& raw : d.Links) {
        auto l = std::make_unique<TLinkData>();
        l->GroupIndex = raw.GroupIndex;
        l->FolderIndex = raw.FolderIndex;
        l->FileIndex = raw.FileIndex;
        l->SubFolder = raw.SubFolder == kNono ? std::string() : raw.SubFolder;
        l->StartInFolder = raw.StartInFolder;
        if (raw.LinkName == kNono) {
            const std::string target = LinkTargetName(groups, *l);
            // Drops the last four characters: "app.exe" gives "app". "x.ab" leaves "" and so keeps
            // the full name, and an unresolved target leaves "".
            l->LinkName = target.size() > 4 ? target.substr(0, target.size() - 4) : std::string();
            if (l->LinkName.empty()) l->LinkName = target;
        } else {
            l->LinkName = raw.LinkName;
        }
        links.push_back(std::move(l));
    }
    return ok;
}

} // namespace zpkg
