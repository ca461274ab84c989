/*
 * Turns a built installer's description, or an uninstall log, into JSON text. The parsed records
 * are copied field by field into TJson objects in the order the model holds them, and the JSON is
 * serialized once at the end. Stored texts go through code page 1252 to UTF-8 conversion. Readable
 * companions are built by the helpers here: registry key lines through KeyLineName, file
 * references through ReferencedPath or LoggedPath, and DOS date-times through DosDateText. An
 * index that is out of range yields an empty string or zero instead of stopping the dump.
 */
#include "Dump.h"

#include <cstdio>

#include "Cp1252.h"
#include "DosTime.h"
#include "Model.h"
#include "PathTokens.h"
#include "Json.h"
#include "PackageFormat.h"
#include "UninstallLog.h"

namespace zemp {
namespace {

// Every stored text is code page 1252, so each one passes through this conversion before it can
// become a JSON string.
TJson Text(const std::string& cp1252) { return TJson::String(zpkg::Cp1252ToUtf8(cp1252)); }
TJson Num(std::int64_t n) { return TJson::Number(n); }

// The order of the lines is kept, so an index into the stored list still matches the position in
// the JSON array.
TJson TextList(const std::vector<std::string>& lines) {
    TJson list = TJson::Array();
    for (const auto& l : lines) list.Push(Text(l));
    return list;
}

// The position is the root digit of a stored key line. Index 0 is the classes root and index 6 is
// the last one, so only the digits 0 to 6 can be named.
constexpr const char* kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                      "HKEY_USERS",        "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG",
                                      "HKEY_DYN_DATA"};

} // namespace

// For example, "/2 \Software\X" gives kRootNames[2] followed by "\Software\X". A line that is
// shorter than three bytes, or that does not start with "/" and a digit from 0 to 6, is returned
// converted but otherwise unchanged.
std::string KeyLineName(const std::string& line) {
    // "/r \path": the digit is the root, the path begins with a backslash.
    if (line.size() < 3 || line[0] != '/' || line[1] < '0' || line[1] > '6') return zpkg::Cp1252ToUtf8(line);
    return kRootNames[line[1] - '0'] + zpkg::Cp1252ToUtf8(line.substr(3));
}

// Each of the three indexes is checked against its own level before that level is used. A negative
// index, or an index past the end at any level, returns nullptr instead of reading out of bounds.
const zpkg::TRawFile* FileOfRef(const zpkg::TDescription& d, const zpkg::TFileRef& r) {
    if (r.Group < 0 || static_cast<std::size_t>(r.Group) >= d.Groups.size()) return nullptr;
    const auto& g = d.Groups[static_cast<std::size_t>(r.Group)];
    if (r.Folder < 0 || static_cast<std::size_t>(r.Folder) >= g.Folders.size()) return nullptr;
    const auto& f = g.Folders[static_cast<std::size_t>(r.Folder)];
    if (r.File < 0 || static_cast<std::size_t>(r.File) >= f.Files.size()) return nullptr;
    return &f.Files[static_cast<std::size_t>(r.File)];
}

// The path is built from the base folder, then the folder text (left out for folder 0), then the
// file name. Each of the first two parts goes through zpkg::AddBackslash first. A reference that
// cannot be parsed, or that names no file, gives "".
std::string ReferencedPath(const zpkg::TDescription& d, const std::string& ref) {
    zpkg::TFileRef r;
    const zpkg::TRawFile* file = zpkg::ParseFileRef(ref, r) ? FileOfRef(d, r) : nullptr;
    if (!file) return std::string();
    const auto& g = d.Groups[static_cast<std::size_t>(r.Group)];
    // The first folder of a group is the base folder itself, whatever its text.
    const std::string text =
        r.Folder == 0 ? std::string() : zpkg::AddBackslash(g.Folders[static_cast<std::size_t>(r.Folder)].Text, "");
    return zpkg::Cp1252ToUtf8(zpkg::AddBackslash(g.BaseFolder, "") + text + file->Name);
}

namespace {

// A file reference of the log as the installed path it names: the log holds
// base folders and folder texts as the installation made them.
std::string LoggedPath(const zpkg::TGroupList& groups, const std::string& ref) {
    // Unlike ReferencedPath, folder 0 keeps its logged text here. A folder index that resolves to
    // a file but lies past the folder list contributes an empty text.
    zpkg::TFileRef r;
    const zpkg::TZData* file = zpkg::ParseFileRef(ref, r) ? zpkg::ResolveFileRef(groups, r) : nullptr;
    if (!file) return std::string();
    const auto& g = *groups[static_cast<std::size_t>(r.Group)];
    const std::string text =
        static_cast<std::size_t>(r.Folder) < g.Folders.size() ? g.Folders[static_cast<std::size_t>(r.Folder)].Text : "";
    return zpkg::Cp1252ToUtf8(zpkg::AddBackslash(g.BaseFolder, "") + zpkg::AddBackslash(text, "") + file->Name);
}

} // namespace

// The 32-byte buffer holds the 19 characters of "YYYY-MM-DD hh:mm:ss". Wider field values are cut
// short by snprintf rather than overrunning the buffer.
std::string DosDateText(std::uint32_t dosDateTime) {
    const auto t = zpkg::UnpackDosDateTime(dosDateTime);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.Year, t.Month, t.Day, t.Hour, t.Minute,
                  t.Second);
    return text;
}

// Both the description and its link block must parse, and either parser's message is left in
// `error`. `json` is written only when both succeed.
bool DumpDescription(std::span<const std::uint8_t> file, std::string& json, std::string& error) {
    zpkg::TDescription d;
    if (!zpkg::ParseDescription(file, d, error) || !zpkg::ParseLinkBlock(file, d, error)) return false;

    TJson values = TJson::Array();
    // KeyName is empty when a value's KeyIndex points past the stored key lines, so a broken index
    // still dumps without failing.
    for (const auto& v : d.RegValues)
        values.Push(TJson::Object()
                        .Add("Key", Num(v.KeyIndex))
                        .Add("KeyName", TJson::String(v.KeyIndex < d.RegKeys.size() ? KeyLineName(d.RegKeys[v.KeyIndex])
                                                                                    : std::string()))
                        .Add("Name", Text(v.Name))
                        .Add("Data", Text(v.Data)));
    // This list sits beside the raw RegKeys list, with the same order and length, so entry i names
    // key line i.
    TJson keyNames = TJson::Array();
    for (const auto& k : d.RegKeys) keyNames.Push(TJson::String(KeyLineName(k)));
    TJson links = TJson::Array();
    // Each link's three indexes are formatted back into a file reference and resolved like the
    // start file. A link whose target is missing therefore gets an empty TargetPath.
    for (const auto& l : d.Links)
        links.Push(TJson::Object()
                       .Add("GroupIndex", Num(l.GroupIndex))
                       .Add("FolderIndex", Num(l.FolderIndex))
                       .Add("FileIndex", Num(l.FileIndex))
                       .Add("TargetPath", TJson::String(ReferencedPath(
                                              d, zpkg::FormatFileRef(
                                                     zpkg::TFileRef{l.GroupIndex, l.FolderIndex, l.FileIndex}))))
                       .Add("SubFolder", Text(l.SubFolder))
                       .Add("LinkName", Text(l.LinkName))
                       .Add("StartInFolder", Num(l.StartInFolder)));
    // Groups nest as folders and then files, mirroring the description, so a tool can rebuild any
    // reference from the array positions.
    TJson groups = TJson::Array();
    for (const auto& g : d.Groups) {
        TJson folders = TJson::Array();
        for (const auto& f : g.Folders) {
            TJson files = TJson::Array();
            for (const auto& file : f.Files)
                files.Push(TJson::Object()
                               .Add("Name", Text(file.Name))
                               .Add("Size", Num(file.Size))
                               .Add("FileDate", Num(file.FileDate))
                               .Add("FileDateText", TJson::String(DosDateText(file.FileDate))));
            folders.Push(TJson::Object().Add("Text", Text(f.Text)).Add("Files", std::move(files)));
        }
        groups.Push(TJson::Object()
                        .Add("Locked", Num(g.Locked))
                        .Add("BaseFolder", Text(g.BaseFolder))
                        .Add("Folders", std::move(folders)));
    }
    // The stored fields and their readable companions (StartFilePath, PreRemovalPath, RegKeyNames)
    // are added side by side. Dump adds the two-space indent and the final newline.
    json = TJson::Object()
               .Add("Revision", Num(d.Revision))
               .Add("DemoMode", Num(d.DemoMode))
               .Add("RecordsEnd", Num(d.RecordsEnd))
               .Add("RegKeys", TextList(d.RegKeys))
               .Add("RegKeyNames", std::move(keyNames))
               .Add("RegValues", std::move(values))
               .Add("RequiredBytes", Num(d.RequiredBytes))
               .Add("StartFileRef", Text(d.StartFileRef))
               .Add("StartFilePath", TJson::String(ReferencedPath(d, d.StartFileRef)))
               .Add("PreRemovalRef", Text(d.PreRemovalRef))
               .Add("PreRemovalPath", TJson::String(ReferencedPath(d, d.PreRemovalRef)))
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

// The log parser reports only success or failure, so the single error message is set here.
bool DumpUninstallLog(std::span<const std::uint8_t> file, std::string& json, std::string& error) {
    zpkg::TLoadedLog log;
    // On failure `json` is left untouched.
    if (!zpkg::ParseUninstallLog(file, log)) {
        error = "not a sound uninstall log (damaged or cut short)";
        return false;
    }
    TJson keys = TJson::Array();
    for (std::size_t i = 0; i < log.KeySpecs.size(); ++i) {
        // The level list can be shorter than the key list, and a missing level is dumped as 0.
        const int levels = i < log.KeyLevels.size() ? log.KeyLevels[i] : 0;
        keys.Push(TJson::Object()
                      .Add("Levels", Num(levels))
                      .Add("Line", Text(log.KeySpecs[i]))
                      .Add("KeyName", TJson::String(KeyLineName(log.KeySpecs[i]))));
    }
    TJson groups = TJson::Array();
    for (const auto& g : log.Groups) {
        TJson folders = TJson::Array();
        for (std::size_t f = 0; f < g->Folders.size(); ++f) {
            TJson files = TJson::Array();
            // A folder without a file list, or with a null list, still appears with an empty Files
            // array, so folder positions stay aligned with file references.
            if (f < g->FileLists.size() && g->FileLists[f]) {
                for (const auto& item : g->FileLists[f]->Items) {
                    // Null items are skipped, so the positions inside Files can differ from the
                    // item positions in the log.
                    if (!item) continue;
                    files.Push(TJson::Object()
                                   .Add("Name", Text(item->Name))
                                   .Add("Size", Num(item->Size))
                                   .Add("FileDate", Num(item->FileDate))
                                   .Add("FileDateText", TJson::String(DosDateText(item->FileDate)))
                                   .Add("Copied", Num(item->Copied)));
                }
            }
            // A folder whose Data is null is dumped with Created 0.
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
    // An absent link list is dumped as an empty array, so the key is always present.
    // PreRemovalPath resolves against the logged groups rather than the description.
    json = TJson::Object()
               .Add("Format", Num(h.Format))
               .Add("FantaName", Text(h.FantaName))
               .Add("GroupLevels", Num(h.GroupLevels))
               .Add("RegKeys", std::move(keys))
               .Add("TotalBytes", Num(h.TotalBytes))
               .Add("PreRemovalRef", Text(h.PreRemovalRef))
               .Add("PreRemovalPath", TJson::String(LoggedPath(log.Groups, h.PreRemovalRef)))
               .Add("UninstallKey", Text(h.UninstallKey))
               .Add("GroupFolder", Text(h.GroupFolder))
               .Add("LinkList", TextList(log.LinkList.value_or(std::vector<std::string>{})))
               .Add("Groups", std::move(groups))
               .Dump();
    return true;
}

} // namespace zemp
