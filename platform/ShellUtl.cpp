/*
 * Carries out the shell calls behind the shortcut step through COM: texts are widened to UTF-16
 * for each call and results narrowed back to code page 1252, with an empty string standing for a
 * failure. Shell item lists are held by TItemList so that every return path frees them, and
 * shortcut files are reached by creating the shell's link object and asking it for its
 * IPersistFile side to save or load. COM must already be initialised on the calling thread, or
 * creating the link object fails.
 */
#include "ShellUtl.h"

#include <shlobj.h>
#include <shobjidl.h>

#include "WinText.h"

namespace zwin {

namespace {

// An item identifier list the shell handed out, freed with its allocator.
class TItemList {
public:
    TItemList() = default;
    ~TItemList() { CoTaskMemFree(p_); }
    TItemList(const TItemList&) = delete;
    TItemList& operator=(const TItemList&) = delete;
    LPITEMIDLIST Get() const { return p_; }
    // Frees any list still held before handing out its address, so a reused holder never leaks the
    // earlier list.
    LPITEMIDLIST* Put() {
        CoTaskMemFree(p_);
        p_ = nullptr;
        return &p_;
    }
    void Reset(LPITEMIDLIST p) {
        CoTaskMemFree(p_);
        p_ = p;
    }

private:
    LPITEMIDLIST p_ = nullptr;
};

// A null list (a cancelled browse) and a list with no file-system path both give ""; so does a
// path code page 1252 cannot hold.
std::string PathOfItemList(LPCITEMIDLIST list) {
    wchar_t buffer[MAX_PATH] = {};
    if (!list || !SHGetPathFromIDListW(list, buffer)) return std::string();
    return Narrow(buffer).value_or(std::string());
}

HRESULT NewShellLink(TComPtr<IShellLinkW>& link) {
    return CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.PutVoid());
}

} // namespace

HRESULT CreateShellLink(const std::string& target, const std::string& arguments, const std::string& linkFile,
                        const std::string& description, const std::string& workingFolder) {
    TComPtr<IShellLinkW> link;
    const HRESULT created = NewShellLink(link);
    if (FAILED(created)) return created;
    link->SetPath(Widen(target).c_str());
    link->SetDescription(Widen(description).c_str());
    if (!workingFolder.empty()) link->SetWorkingDirectory(Widen(workingFolder).c_str());
    if (!arguments.empty()) link->SetArguments(Widen(arguments).c_str());
    TComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.PutVoid())) || !file) return created;
    const std::wstring name = Widen(linkFile);
    // TRUE makes the saved name the object's current file; SaveCompleted then tells the object the
    // save is over.
    const HRESULT saved = file->Save(name.c_str(), TRUE);
    file->SaveCompleted(name.c_str());
    return saved;
}

std::string ReadShellLink(HWND owner, const std::string& linkFile) {
    TComPtr<IShellLinkW> link;
    if (FAILED(NewShellLink(link))) return std::string();
    TComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.PutVoid())) || !file) return std::string();
    if (FAILED(file->Load(Widen(linkFile).c_str(), STGM_READWRITE))) return std::string();
    // SLR_UPDATE without SLR_NO_UI: the shell may look for a moved target.
    if (FAILED(link->Resolve(owner, SLR_UPDATE))) return std::string();
    wchar_t path[MAX_PATH] = {};
    WIN32_FIND_DATAW data{};
    // SLGP_SHORTPATH asks for the target's short path; the find data is filled but not used.
    if (FAILED(link->GetPath(path, MAX_PATH, &data, SLGP_SHORTPATH))) return std::string();
    wchar_t description[MAX_PATH] = {};
    if (FAILED(link->GetDescription(description, MAX_PATH))) return std::string();
    return NarrowLossy(path) + "|" + NarrowLossy(description);
}

std::string GetSpecialFolder(int csidl) {
    TItemList list;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, list.Put()))) return std::string();
    return PathOfItemList(list.Get());
}

std::string BrowseFolder(int rootCsidl, const std::string& title, HWND owner) {
    TItemList root;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, rootCsidl, root.Put()))) return std::string();
    wchar_t displayName[MAX_PATH] = {};
    const std::wstring wideTitle = Widen(title);
    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.pidlRoot = root.Get();
    info.pszDisplayName = displayName;
    info.lpszTitle = wideTitle.c_str();
    TItemList picked;
    // SHBrowseForFolderW gives null on cancel; Reset takes ownership so the chosen list is freed
    // when picked goes out of scope.
    picked.Reset(SHBrowseForFolderW(&info));
    return PathOfItemList(picked.Get());
}

} // namespace zwin
