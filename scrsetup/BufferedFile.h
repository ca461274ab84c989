#pragma once
// A binary file read or written through a 4096-byte buffer. Used to copy the
// saver's files; reads larger than the buffer bypass it, and so does what is
// left of a write once the buffer is full.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "WinHandle.h"

class CBufferedFile {
public:
    static constexpr std::size_t kBufferSize = 4096;

    // Last error numbers; the buffered file's own range starts at 100000.
    enum : int {
        kNoError = 0,
        kErrOpen = 100000,
        kErrCreate,
        kErrSeek,
        kErrRead,
        kErrWrite,
        kErrClose,
        kErrNotOpen,
        kErrNoMemory,
    };

    enum : int { kSeekBegin = 0, kSeekCurrent = 1, kSeekEnd = 2 };

    CBufferedFile() = default;
    ~CBufferedFile() { Close(); }
    CBufferedFile(const CBufferedFile&) = delete;
    CBufferedFile& operator=(const CBufferedFile&) = delete;

    // Read-only, binary, with a sequential-access hint.
    bool OpenRead(const std::string& path);
    // Creates the file or truncates an existing one (not read-only), then
    // reopens it write-only.
    bool Create(const std::string& path);
    // origin: kSeekBegin, kSeekCurrent or kSeekEnd. The new position, or -1.
    std::int64_t Seek(std::int64_t offset, int origin);
    // The number of bytes moved; fewer than asked at the end of the file or on failure.
    std::size_t Read(void* buffer, std::size_t count);
    std::size_t Write(const void* buffer, std::size_t count);
    // Writes out what is still buffered and closes the file; false when
    // either fails (buffered data that did not reach the file is a failed write).
    bool Close();

    bool IsOpen() const { return file_.Valid(); }
    const std::string& Path() const { return path_; }
    int LastError() const { return lastError_; }

private:
    enum class TMode { Read, Write };

    bool Open(const std::string& path, TMode mode);
    bool Fail(int error);
    bool Flush();
    bool ReadFromFile(unsigned char* out, std::size_t count, std::size_t& got);
    bool WriteToFile(const unsigned char* data, std::size_t count);

    zwin::UniqueFile file_;
    TMode mode_ = TMode::Read;
    std::unique_ptr<unsigned char[]> buffer_;
    // Read mode: buffer_[pos_, end_) is read ahead but not yet handed out.
    // Write mode: buffer_[0, end_) waits to be written out.
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::string path_;
    int lastError_ = kNoError;
};
