#pragma once
// The installer's file system on Win32. File times are converted to and from
// local time with the time-zone rules in force at that date, so a date written
// at installation still compares equal after a daylight-saving change.
#include <windows.h>

#include <optional>
#include <string>

#include "InstallFiles.h"
#include "Uninstall.h"

namespace zwin {

std::optional<std::uint32_t> DosDateFromFileTime(const FILETIME& utc);
std::optional<FILETIME> FileTimeFromDosDate(std::uint32_t dosDate);

class TWinInstallFiles : public zpkg::IInstallFiles {
public:
    std::optional<zpkg::TEntryInfo> Lookup(const std::string& path) override;
    bool Exists(const std::string& path) override;
    std::optional<zpkg::TFileStamp> Stamp(const std::string& path) override;
    bool CreateFolder(const std::string& path) override;
    bool RemoveFolder(const std::string& path) override;
    std::optional<std::string> FullPath(const std::string& path) override;
    std::int64_t FreeBytes(int driveNumber) override;
    bool ClearReadOnly(const std::string& path) override;
    std::unique_ptr<zpkg::IWriteStream> Create(const std::string& path) override;
    std::unique_ptr<zpkg::IReadStream> OpenRead(const std::string& path) override;
    bool RemoveFile(const std::string& path) override;
    bool Rename(const std::string& from, const std::string& to) override;
};

// A folder's entries for the failure summary's retry. An entry whose long
// name the code page cannot hold is given by its short name; one with
// neither cannot be named and is left out (the folder then stays).
class TWinFolderListing : public zpkg::IFolderListing {
public:
    std::optional<std::vector<zpkg::TEntryInfo>> List(const std::string& folder) override;
};

} // namespace zwin
