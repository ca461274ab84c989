#pragma once
// The shell services of the shortcut step: shortcut files through the shell's
// link object, the special folders and the folder browser. Texts are code
// page 1252; the shell is called with UTF-16.
#include <windows.h>
#include <objbase.h>

#include <string>
#include <utility>

namespace zwin {

// Holds one reference to a COM interface and releases it once.
template <typename T>
class TComPtr {
public:
    TComPtr() = default;
    ~TComPtr() { Reset(); }
    TComPtr(const TComPtr&) = delete;
    TComPtr& operator=(const TComPtr&) = delete;
    TComPtr(TComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    TComPtr& operator=(TComPtr&& o) noexcept {
        if (this != &o) {
            Reset();
            p_ = std::exchange(o.p_, nullptr);
        }
        return *this;
    }
    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // For a call that hands out a new reference; what was held is released first.
    T** Put() {
        Reset();
        return &p_;
    }
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }
    void Reset() {
        if (p_) p_->Release();
        p_ = nullptr;
    }

private:
    T* p_ = nullptr;
};

// COM on this thread for the life of the object; released only when this
// object's own initialisation counted (success or already initialised).
class TComInit {
public:
    TComInit() : hr_(CoInitialize(nullptr)) {}
    ~TComInit() {
        if (Ok()) CoUninitialize();
    }
    TComInit(const TComInit&) = delete;
    TComInit& operator=(const TComInit&) = delete;
    bool Ok() const { return hr_ == S_OK || hr_ == S_FALSE; }
    HRESULT Result() const { return hr_; }

private:
    HRESULT hr_;
};

// Makes the shortcut file `linkFile` starting `target` with `arguments` in
// `workingFolder` (both left unset when empty). The result of saving the file,
// or the failure of creating the link object.
HRESULT CreateShellLink(const std::string& target, const std::string& arguments, const std::string& linkFile,
                        const std::string& description, const std::string& workingFolder);

// Loads and resolves a shortcut file (the shell may ask `owner` about a target
// that moved) and gives its target's short path, "|" and its description; ""
// when any step fails. Characters code page 1252 lacks read as '?': the
// answer serves to tell whether the file is a loadable shortcut.
std::string ReadShellLink(HWND owner, const std::string& linkFile);

// The path of a special folder (CSIDL value), "" when the system has none or
// when code page 1252 cannot hold it.
std::string GetSpecialFolder(int csidl);

// The folder the user picks in the system's folder browser, rooted at a
// special folder; "" on cancel, on failure or when code page 1252 cannot hold it.
std::string BrowseFolder(int rootCsidl, const std::string& title, HWND owner);

} // namespace zwin
