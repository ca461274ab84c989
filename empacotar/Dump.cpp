#include "Dump.h"

#include "Cp1252.h"
#include "Json.h"
#include "PackageFormat.h"
#include "UninstallLog.h"

namespace zemp {
namespace {

TJson Text(const std::string& cp1252) { return TJson::String(zpkg::Cp1252ToUtf8(cp1252)); }
TJson Num(std::int64_t n) { return TJson::Number(n); }

TJson TextList(const std::vector<std::string>& lines) {
    TJson list = TJson::Array();
    for (const auto& l : lines) list.Push(Text(l));
    return list;
}

} // namespace

bool DumpDescription(std::span<const std::uint8_t> file, std::string& json, std::string& error) {
    zpkg::TDescription d;
    if (!zpkg::ParseDescription(file, d, error) || !zpkg::ParseLinkBlock(file, d, error)) return false;

    TJson values = TJson::Array();
    for (const auto& v : d.RegValues)
        values.Push(TJson::Object().Add("Key", Num(v.KeyIndex)).Add("Name", Text(v.Name)).Add("Data", Text(v.Data)));
    TJson links = TJson::Array();
    for (const auto& l : d.Links)
        links.Push(TJson::Object()
                       .Add("GroupIndex", Num(l.GroupIndex))
                       .Add("FolderIndex", Num(l.FolderIndex))
                       .Add("FileIndex", Num(l.FileIndex))
                       .Add("SubFolder", Text(l.SubFolder))
                       .Add("LinkName", Text(l.LinkName))
                       .Add("StartInFolder", Num(l.StartInFolder)));
    TJson groups = TJson::Array();
    for (const auto& g : d.Groups) {
        TJson folders = TJson::Array();
        for (const auto& f : g.Folders) {
            TJson files = TJson::Array();
            for (const auto& file : f.Files)
                files.Push(TJson::Object()
                               .Add("Name", Text(file.Name))
                               .Add("Size", Num(file.Size))
                               .Add("FileDate", Num(file.FileDate)));
            folders.Push(TJson::Object().Add("Text", Text(f.Text)).Add("Files", std::move(files)));
        }
        groups.Push(TJson::Object()
                        .Add("Locked", Num(g.Locked))
                        .Add("BaseFolder", Text(g.BaseFolder))
                        .Add("Folders", std::move(folders)));
    }
    json = TJson::Object()
               .Add("Revision", Num(d.Revision))
               .Add("DemoMode", Num(d.DemoMode))
               .Add("RecordsEnd", Num(d.RecordsEnd))
               .Add("RegKeys", TextList(d.RegKeys))
               .Add("RegValues", std::move(values))
               .Add("RequiredBytes", Num(d.RequiredBytes))
               .Add("StartFileRef", Text(d.StartFileRef))
               .Add("PreRemovalRef", Text(d.PreRemovalRef))
               .Add("UninstallerName", Text(d.UninstallerName))
               .Add("OfferDesktopLink", Num(d.OfferDesktopLink))
               .Add("DesktopLinkIndex", Num(d.DesktopLinkIndex))
               .Add("DisplayName", Text(d.DisplayName))
               .Add("GroupName", Text(d.GroupName))
               .Add("Links", std::move(links))
               .Add("Groups", std::move(groups))
               .Dump();
    return true;
}

bool DumpUninstallLog(std::span<const std::uint8_t> file, std::string& json, std::string& error) {
    zpkg::TLoadedLog log;
    if (!zpkg::ParseUninstallLog(file, log)) {
        error = "not a sound uninstall log (damaged or cut short)";
        return false;
    }
    TJson keys = TJson::Array();
    for (std::size_t i = 0; i < log.KeySpecs.size(); ++i) {
        const int levels = i < log.KeyLevels.size() ? log.KeyLevels[i] : 0;
        keys.Push(TJson::Object().Add("Levels", Num(levels)).Add("Line", Text(log.KeySpecs[i])));
    }
    TJson groups = TJson::Array();
    for (const auto& g : log.Groups) {
        TJson folders = TJson::Array();
        for (std::size_t f = 0; f < g->Folders.size(); ++f) {
            TJson files = TJson::Array();
            if (f < g->FileLists.size() && g->FileLists[f]) {
                for (const auto& item : g->FileLists[f]->Items) {
                    if (!item) continue;
                    files.Push(TJson::Object()
                                   .Add("Name", Text(item->Name))
                                   .Add("Size", Num(item->Size))
                                   .Add("FileDate", Num(item->FileDate))
                                   .Add("Copied", Num(item->Copied)));
                }
            }
            const auto& folder = g->Folders[f];
            folders.Push(TJson::Object()
                             .Add("Text", Text(folder.Text))
                             .Add("Created", Num(folder.Data ? folder.Data->Created : 0))
                             .Add("Files", std::move(files)));
        }
        groups.Push(TJson::Object()
                        .Add("CreatedLevels", Num(g->CreatedLevels))
                        .Add("BaseFolder", Text(g->BaseFolder))
                        .Add("Folders", std::move(folders)));
    }
    const auto& h = log.Header;
    json = TJson::Object()
               .Add("Format", Num(h.Format))
               .Add("FantaName", Text(h.FantaName))
               .Add("GroupLevels", Num(h.GroupLevels))
               .Add("RegKeys", std::move(keys))
               .Add("TotalBytes", Num(h.TotalBytes))
               .Add("PreRemovalRef", Text(h.PreRemovalRef))
               .Add("UninstallKey", Text(h.UninstallKey))
               .Add("GroupFolder", Text(h.GroupFolder))
               .Add("LinkList", TextList(log.LinkList.value_or(std::vector<std::string>{})))
               .Add("Groups", std::move(groups))
               .Dump();
    return true;
}

} // namespace zemp
