/*
 * RAII owners that close a Win32 handle, a registry key or the screen's device context when
 * destroyed; UniqueFile can also be moved, while the others stay with one owner.
 */
#pragma once
// Owners for Win32 handles: each closes what it holds exactly once.
#include <windows.h>

#include <utility>

namespace zwin {

class UniqueFile {
public:
    UniqueFile() = default;
    explicit UniqueFile(HANDLE h) : h_(h) {}
    ~UniqueFile() { Reset(); }
    UniqueFile(const UniqueFile&) = delete;
    UniqueFile& operator=(const UniqueFile&) = delete;
    // The source is left invalid, so its destructor closes nothing and the handle is closed once.
    UniqueFile(UniqueFile&& o) noexcept : h_(std::exchange(o.h_, INVALID_HANDLE_VALUE)) {}
    UniqueFile& operator=(UniqueFile&& o) noexcept {
        if (this != &o) {
            Reset();
            h_ = std::exchange(o.h_, INVALID_HANDLE_VALUE);
        }
        return *this;
    }
    HANDLE Get() const { return h_; }
    // Both null and INVALID_HANDLE_VALUE count as empty: CreateFile fails with the latter, event,
    // process and thread calls with null, so one owner serves all of them.
    bool Valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    void Reset() {
        if (Valid()) CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE h_ = INVALID_HANDLE_VALUE;
};

// Events, processes and threads close the same way as files.
using UniqueHandle = UniqueFile;

class UniqueRegKey {
public:
    UniqueRegKey() = default;
    ~UniqueRegKey() {
        if (k_) RegCloseKey(k_);
    }
    UniqueRegKey(const UniqueRegKey&) = delete;
    UniqueRegKey& operator=(const UniqueRegKey&) = delete;
    HKEY Get() const { return k_; }
    // The address for RegOpenKeyExW to fill; the destructor closes the key only when it is
    // non-null.
    HKEY* Put() { return &k_; }

private:
    HKEY k_ = nullptr;
};

class ScreenDC {
public:
    ScreenDC() : dc_(GetDC(nullptr)) {}
    ~ScreenDC() {
        if (dc_) ReleaseDC(nullptr, dc_);
    }
    ScreenDC(const ScreenDC&) = delete;
    ScreenDC& operator=(const ScreenDC&) = delete;
    HDC Get() const { return dc_; }

private:
    HDC dc_;
};

} // namespace zwin
