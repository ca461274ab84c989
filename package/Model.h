#pragma once
// The package model: groups of folders of files, as the description lists them
// and as the uninstall log lists them again. Indices are description order and
// are the numbers used by file references and shortcut records.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zpkg {

struct TDirData {
    std::uint8_t Created = 0;  // 1 when the installer made this folder
};

struct TZData {
    std::string Name;
    std::int32_t Size = 0;
    std::uint32_t FileDate = 0;  // MS-DOS date-time, date in the high word
    std::uint8_t Copied = 0;     // 1 when this installation created the file
};

// Owns its items; a slot may be empty (a deleted entry keeps no slot, but the
// operations still tolerate empty slots).
class TZDataList {
public:
    std::vector<std::unique_ptr<TZData>> Items;

    int Count() const { return static_cast<int>(Items.size()); }

    void AddFile(std::string name, std::int32_t size, std::uint32_t date);
    void DeleteEntry(int index);
    // selector 0: Size, 1: FileDate; anything else does nothing.
    void SetValue(int index, int selector, std::int64_t value);
    // Size or FileDate widened; -1 for a missing entry or an unknown selector.
    std::int64_t GetValue(int index, int selector) const;
    std::string GetName(int index) const;
    void SetCopied(int index, std::uint8_t flag);
    std::uint8_t GetCopied(int index) const;

private:
    const TZData* At(int index) const;
};

struct TFolder {
    std::string Text;                // relative to the base folder, trailing backslash
    std::unique_ptr<TDirData> Data;  // owned; may be absent
};

class TZGrupo {
public:
    std::vector<TFolder> Folders;
    std::vector<std::unique_ptr<TZDataList>> FileLists;  // index-aligned with Folders
    std::string BaseFolder;
    std::uint8_t Locked = 0;
    std::uint8_t CreatedLevels = 0;

    // Appends a folder with a fresh TDirData and keeps FileLists aligned.
    int AddFolder(std::string text, std::uint8_t created = 0);
    void ClearFolders();
};

using TGroupList = std::vector<std::unique_ptr<TZGrupo>>;

// Clears what an installation run records in the model (the copied flags of
// the files, the created flags of the folders, the created levels of the
// groups), so that a new run never counts as its own what an earlier run
// made. The description's own data stays as it is.
void ResetRunRecords(TGroupList& groups);

struct TLinkData {
    std::int32_t GroupIndex = 0;
    std::int32_t FolderIndex = 0;
    std::int32_t FileIndex = 0;
    std::string SubFolder;
    std::string LinkName;
    std::uint8_t StartInFolder = 0;
};

using TLinkList = std::vector<std::unique_ptr<TLinkData>>;

// The package record the installer's main window holds.
struct TPackageRecord {
    std::string ExeFileName;
    std::int32_t RecordsEnd = 0;
    std::uint8_t Revision = 0;
    std::uint8_t DemoMode = 0;
    std::vector<std::string> RegKeys;
    std::vector<int> RegValueKeys;
    std::vector<std::string> RegValueNames;
    std::vector<std::string> RegValueData;
    std::int32_t RequiredBytes = 0;
    std::string StartFileRef;
    bool HasStartFile = false;
    std::string PreRemovalRef;
    std::string UninstallerName;
    std::uint8_t OfferDesktopLink = 0;
    int DesktopLinkIndex = 0;
    std::string DisplayName;
    std::string GroupName;  // "nono" already replaced by DisplayName
    std::int64_t LinkBlockStart = 0;
    std::int64_t LinkBlockEnd = 0;
};

// A file reference "g,f,i": three 0-based decimal indices.
struct TFileRef {
    int Group = 0;
    int Folder = 0;
    int File = 0;
};
bool ParseFileRef(const std::string& text, TFileRef& out);
std::string FormatFileRef(const TFileRef& ref);

// The file the reference names, or nullptr when an index does not exist.
const TZData* ResolveFileRef(const TGroupList& groups, const TFileRef& ref);

} // namespace zpkg
