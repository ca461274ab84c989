/*
 * Carries out zpkg's file interfaces on Win32: TWinInstallFiles answers the queries and opens
 * files as owned read and write streams, and TWinFolderListing lists a folder's entries. Paths
 * come in as code page 1252 and are widened for each call; names coming back are narrowed, with
 * the short name used where the long one cannot be held. DOS date-times pass through local time,
 * both when a stamp is read and when a written file gets its date.
 */
#include "WinInstallFiles.h"

#include "DosTime.h"
#include "WinEnviro.h"
#include "WinHandle.h"
#include "WinText.h"
#include "WinTime.h"

namespace zwin {
namespace {

class TReadStream : public zpkg::IReadStream {
public:
    explicit TReadStream(UniqueFile f) : file_(std::move(f)) {}
    // Returns the count read, 0 at the end of the file and -1 when the read fails.
    int Read(std::uint8_t* buffer, int count) override {
        DWORD got = 0;
        if (!ReadFile(file_.Get(), buffer, static_cast<DWORD>(count), &got, nullptr)) return -1;
        return static_cast<int>(got);
    }

private:
    UniqueFile file_;
};

class TWriteStream : public zpkg::IWriteStream {
public:
    explicit TWriteStream(UniqueFile f) : file_(std::move(f)) {}
    bool Write(const std::uint8_t* data, int count) override {
        DWORD done = 0;
        // A write that stores fewer bytes than asked counts as failed.
        return WriteFile(file_.Get(), data, static_cast<DWORD>(count), &done, nullptr) &&
               done == static_cast<DWORD>(count);
    }
    bool SetDate(std::uint32_t dosDate) override {
        auto ft = FileTimeFromDosDate(dosDate);
        // Only the last-write time is set; creation and last-access times stay as they were.
        return ft && SetFileTime(file_.Get(), nullptr, nullptr, &*ft);
    }

private:
    UniqueFile file_;
};

} // namespace

std::optional<std::uint32_t> DosDateFromFileTime(const FILETIME& utc) {
    // A UTC stamp becomes local time before packing; the packed value carries no time zone and
    // FileTimeFromDosDate reads it back as local time. nullopt when the conversion fails.
    const auto local = LocalTimeOf(utc);
    if (!local) return std::nullopt;
    return zpkg::PackDosDateTime(
        {local->wYear, local->wMonth, local->wDay, local->wHour, local->wMinute, local->wSecond});
}

std::optional<FILETIME> FileTimeFromDosDate(std::uint32_t dosDate) {
    const zpkg::TCalendarTime t = zpkg::UnpackDosDateTime(dosDate);
    SYSTEMTIME local{};
    local.wYear = static_cast<WORD>(t.Year);
    local.wMonth = static_cast<WORD>(t.Month);
    local.wDay = static_cast<WORD>(t.Day);
    local.wHour = static_cast<WORD>(t.Hour);
    local.wMinute = static_cast<WORD>(t.Minute);
    local.wSecond = static_cast<WORD>(t.Second);
    return MomentOf(local);
}

std::optional<zpkg::TEntryInfo> TWinInstallFiles::Lookup(const std::string& path) {
    // The search takes "?" and "*" as wildcards, but no name holds them: a
    // path with one names nothing, rather than whatever the pattern matches.
    if (path.find_first_of("?*") != std::string::npos) return std::nullopt;
    WIN32_FIND_DATAW data{};
    HANDLE h = FindFirstFileW(Widen(path).c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    // Only the first match is needed, so the search ends at once.
    FindClose(h);
    zpkg::TEntryInfo info;
    info.IsFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // The entry exists whatever it is called (a short name typed for it
    // finds it). A long name the code page cannot hold is given by its short
    // one, or not at all; it is never "." or "..".
    info.FoundName = Narrow(data.cFileName).value_or(Narrow(data.cAlternateFileName).value_or(std::string()));
    return info;
}

// True for folders as well as files.
bool TWinInstallFiles::Exists(const std::string& path) {
    // One round trip to the server, where a directory search takes three.
    return GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<zpkg::TFileStamp> TWinInstallFiles::Stamp(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(Widen(path).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    auto date = DosDateFromFileTime(data.ftLastWriteTime);
    if (!date) return std::nullopt;
    // The size joins the two 32-bit halves: high 1 and low 0x10 give 4294967312 bytes.
    return zpkg::TFileStamp{(static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow, *date};
}

// Makes one level only, so the parent must already exist; an existing folder counts as a failure.
bool TWinInstallFiles::CreateFolder(const std::string& path) { return CreateDirectoryW(Widen(path).c_str(), nullptr); }
bool TWinInstallFiles::RemoveFolder(const std::string& path) { return RemoveDirectoryW(Widen(path).c_str()); }

std::optional<std::string> TWinInstallFiles::FullPath(const std::string& path) {
    wchar_t buffer[MAX_PATH * 2] = {};
    DWORD n = GetFullPathNameW(Widen(path).c_str(), MAX_PATH * 2, buffer, nullptr);
    // When the full path cannot be made or needs 520 characters or more, the path is handed back
    // as given.
    if (n == 0 || n >= MAX_PATH * 2) return path;
    // Never handed on in a lossy form: the run refuses it instead.
    return Narrow(std::wstring(buffer, n));
}

std::int64_t TWinInstallFiles::FreeBytes(int driveNumber) { return DriveFreeBytes(driveNumber); }

bool TWinInstallFiles::ClearReadOnly(const std::string& path) {
    const std::wstring w = Widen(path);
    DWORD attributes = GetFileAttributesW(w.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    // Other attributes are kept; a file already writable needs no call.
    if (!(attributes & FILE_ATTRIBUTE_READONLY)) return true;
    return SetFileAttributesW(w.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
}

std::unique_ptr<zpkg::IWriteStream> TWinInstallFiles::Create(const std::string& path) {
    // Share mode 0 keeps others from opening the file while it is written; CREATE_ALWAYS empties
    // an existing one.
    UniqueFile f(CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                             nullptr));
    if (!f.Valid()) return nullptr;
    return std::make_unique<TWriteStream>(std::move(f));
}

std::unique_ptr<zpkg::IReadStream> TWinInstallFiles::OpenRead(const std::string& path) {
    UniqueFile f(CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!f.Valid()) return nullptr;
    return std::make_unique<TReadStream>(std::move(f));
}

bool TWinInstallFiles::RemoveFile(const std::string& path) { return DeleteFileW(Widen(path).c_str()); }

bool TWinInstallFiles::Rename(const std::string& from, const std::string& to) {
    // Flags 0: the move fails when the target exists, and a file is not copied over to another
    // volume.
    return MoveFileExW(Widen(from).c_str(), Widen(to).c_str(), 0) != FALSE;
}

std::optional<std::vector<zpkg::TEntryInfo>> TWinFolderListing::List(const std::string& folder) {
    if (folder.find_first_of("?*") != std::string::npos) return std::nullopt;
    WIN32_FIND_DATAW data{};
    // The search also returns "." and ".." for a folder below a root, and they go to the caller
    // like any other entry.
    HANDLE h = FindFirstFileW(Widen(folder + "\\*.*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    std::vector<zpkg::TEntryInfo> entries;
    bool failed = false;
    do {
        zpkg::TEntryInfo info;
        info.IsFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        auto name = Narrow(data.cFileName);
        if (!name && data.cAlternateFileName[0]) name = Narrow(data.cAlternateFileName);
        // An entry with neither name holdable in code page 1252 is left out; continue still
        // advances to the next entry.
        if (!name) continue;
        info.FoundName = *name;
        entries.push_back(std::move(info));
    } while (FindNextFileW(h, &data));
    // The loop stops at the first failed FindNextFileW; any error but the end of the list fails
    // the whole listing.
    if (GetLastError() != ERROR_NO_MORE_FILES) failed = true;
    FindClose(h);
    if (failed) return std::nullopt;
    return entries;
}

} // namespace zwin
