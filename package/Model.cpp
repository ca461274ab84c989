/*
 * Implements the model's file lists and groups, the run-record reset and the "g,f,i" file
 * references. Every TZDataList accessor goes through At, so an index outside [0, Count()) or an
 * empty slot makes the setters do nothing and the getters return -1, "" or 0. AddFolder keeps
 * FileLists at least as long as Folders, so a folder index is also a file-list index, which
 * ResolveFileRef walks as group, list and item.
 */
#include "Model.h"

#include <charconv>

namespace zpkg {

void TZDataList::AddFile(std::string name, std::int32_t size, std::uint32_t date) {
    auto item = std::make_unique<TZData>();
    item->Name = std::move(name);
    item->Size = size;
    item->FileDate = date;
    Items.push_back(std::move(item));
}

void TZDataList::DeleteEntry(int index) {
    if (index < 0 || index >= Count()) return;
    Items.erase(Items.begin() + index);
}

const TZData* TZDataList::At(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return Items[static_cast<std::size_t>(index)].get();
}

void TZDataList::SetValue(int index, int selector, std::int64_t value) {
    // The const_cast only drops the const that At adds; the item belongs to this non-const list.
    auto* item = const_cast<TZData*>(At(index));
    if (!item) return;
    // The 64-bit value is cut to 32 bits, so 0x100000005 stores 5.
    if (selector == 0) item->Size = static_cast<std::int32_t>(value);
    else if (selector == 1) item->FileDate = static_cast<std::uint32_t>(value);
}

std::int64_t TZDataList::GetValue(int index, int selector) const {
    const TZData* item = At(index);
    if (!item) return -1;
    if (selector == 0) return item->Size;
    if (selector == 1) return item->FileDate;
    return -1;
}

std::string TZDataList::GetName(int index) const {
    const TZData* item = At(index);
    return item ? item->Name : std::string();
}

void TZDataList::SetCopied(int index, std::uint8_t flag) {
    if (auto* item = const_cast<TZData*>(At(index))) item->Copied = flag;
}

std::uint8_t TZDataList::GetCopied(int index) const {
    const TZData* item = At(index);
    return item ? item->Copied : 0;
}

int TZGrupo::AddFolder(std::string text, std::uint8_t created) {
    auto data = std::make_unique<TDirData>();
    data->Created = created;
    Folders.push_back(TFolder{std::move(text), std::move(data)});
    while (FileLists.size() < Folders.size()) FileLists.push_back(std::make_unique<TZDataList>());
    // The new folder's index, which file references and shortcut records use.
    return static_cast<int>(Folders.size()) - 1;
}

void TZGrupo::ClearFolders() { Folders.clear(); }

void ResetRunRecords(TGroupList& groups) {
    for (auto& group : groups) {
        if (!group) continue;
        group->CreatedLevels = 0;
        for (auto& folder : group->Folders)
            if (folder.Data) folder.Data->Created = 0;
        for (auto& list : group->FileLists)
            if (list)
                for (auto& item : list->Items)
                    if (item) item->Copied = 0;
    }
}

// Accepts exactly three decimal integers joined by single commas. "1,2,3" succeeds. " 1,2,3" and
// "+1,2,3" fail because from_chars takes no blank or plus sign. "-1,2,3" parses and is then
// refused. A value too large for int fails, and `out` is untouched on any failure.
bool ParseFileRef(const std::string& text, TFileRef& out) {
    int values[3];
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 3; ++i) {
        auto [next, ec] = std::from_chars(p, end, values[i]);
        if (ec != std::errc() || values[i] < 0) return false;
        p = next;
        if (i < 2) {
            if (p == end || *p != ',') return false;
            ++p;
        }
    }
    // Trailing text is refused, so "1,2,3x" fails.
    if (p != end) return false;
    out = TFileRef{values[0], values[1], values[2]};
    return true;
}

std::string FormatFileRef(const TFileRef& ref) {
    return std::to_string(ref.Group) + "," + std::to_string(ref.Folder) + "," + std::to_string(ref.File);
}

const TZData* ResolveFileRef(const TGroupList& groups, const TFileRef& ref) {
    if (ref.Group < 0 || ref.Group >= static_cast<int>(groups.size())) return nullptr;
    const TZGrupo& g = *groups[static_cast<std::size_t>(ref.Group)];
    if (ref.Folder < 0 || ref.Folder >= static_cast<int>(g.FileLists.size())) return nullptr;
    const TZDataList& list = *g.FileLists[static_cast<std::size_t>(ref.Folder)];
    if (ref.File < 0 || ref.File >= list.Count()) return nullptr;
    // The pointer stays owned by the list and is valid until that item is erased or the groups are
    // cleared.
    return list.Items[static_cast<std::size_t>(ref.File)].get();
}

} // namespace zpkg
