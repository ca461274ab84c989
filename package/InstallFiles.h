#pragma once
// The file system as the installer's engines see it. One Win32
// implementation; tests may give a fake where the decisions are what is tested.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace zpkg {

struct TEntryInfo {
    bool IsFolder = false;
    std::string FoundName;  // the name the search returned
};

struct TFileStamp {
    std::int64_t Size = 0;
    std::uint32_t DosDate = 0;  // last write, local time of that date, MS-DOS format
};

class IReadStream {
public:
    virtual ~IReadStream() = default;
    // Bytes read, 0 at the end, -1 on an error.
    virtual int Read(std::uint8_t* buffer, int count) = 0;
};

class IWriteStream {
public:
    virtual ~IWriteStream() = default;
    virtual bool Write(const std::uint8_t* data, int count) = 0;
    // Sets the last-write time through the open handle (local time of that date).
    virtual bool SetDate(std::uint32_t dosDate) = 0;
};

class IInstallFiles {
public:
    virtual ~IInstallFiles() = default;
    // Any entry of that name, hidden and system ones included; nullopt when none.
    virtual std::optional<TEntryInfo> Lookup(const std::string& path) = 0;
    // Whether any entry of that name exists: the cheap question asked per file.
    virtual bool Exists(const std::string& path) = 0;
    virtual std::optional<TFileStamp> Stamp(const std::string& path) = 0;
    virtual bool CreateFolder(const std::string& path) = 0;
    virtual bool RemoveFolder(const std::string& path) = 0;
    // The full path the system makes of a relative one; the path as given
    // when it cannot expand it; nullopt when code page 1252 cannot hold it.
    virtual std::optional<std::string> FullPath(const std::string& path) = 0;
    // Free bytes of drive 1 = A, 2 = B, ...; -1 when it cannot be queried.
    virtual std::int64_t FreeBytes(int driveNumber) = 0;
    virtual bool ClearReadOnly(const std::string& path) = 0;
    // Creates (or replaces) a file for writing.
    virtual std::unique_ptr<IWriteStream> Create(const std::string& path) = 0;
    // Opens a file for reading, denying writers.
    virtual std::unique_ptr<IReadStream> OpenRead(const std::string& path) = 0;
    virtual bool RemoveFile(const std::string& path) = 0;
    // Gives a file another name on the same volume, keeping its content,
    // attributes and date; false when `to` exists or the move fails.
    virtual bool Rename(const std::string& from, const std::string& to) = 0;
};

} // namespace zpkg
