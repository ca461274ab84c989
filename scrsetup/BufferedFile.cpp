#include "BufferedFile.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "WinText.h"

namespace {

// The system's calls move at most a DWORD at a time.
constexpr std::size_t kMaxChunk = 0x40000000;

// Other programs may read and write the file while it is open here, and a file
// another program holds open for writing still opens: the installed check must
// find a saver file that, say, a running saver or an editor has open.
HANDLE OpenHandle(const std::string& path, DWORD access, DWORD disposition, DWORD flags) {
    return CreateFileW(zwin::Widen(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                       flags, nullptr);
}

} // namespace

bool CBufferedFile::Fail(int error) {
    lastError_ = error;
    return false;
}

bool CBufferedFile::OpenRead(const std::string& path) { return Open(path, TMode::Read); }

bool CBufferedFile::Create(const std::string& path) {
    Close();
    // Made (or emptied) with read and write access and a normal, writable
    // attribute first; the copy itself only ever writes.
    zwin::UniqueFile made(OpenHandle(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL));
    if (!made.Valid()) return Fail(kErrCreate);
    if (!made.Close()) return Fail(kErrCreate);
    return Open(path, TMode::Write);
}

bool CBufferedFile::Open(const std::string& path, TMode mode) {
    Close();
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kBufferSize]);
    if (!buffer) return Fail(kErrNoMemory);
    const DWORD access = mode == TMode::Read ? GENERIC_READ : GENERIC_WRITE;
    zwin::UniqueFile file(OpenHandle(path, access, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN));
    if (!file.Valid()) return Fail(mode == TMode::Read ? kErrOpen : kErrCreate);
    file_ = std::move(file);
    buffer_ = std::move(buffer);
    mode_ = mode;
    pos_ = 0;
    end_ = 0;
    path_ = path;
    lastError_ = kNoError;
    return true;
}

bool CBufferedFile::ReadFromFile(unsigned char* out, std::size_t count, std::size_t& got) {
    got = 0;
    while (got < count) {
        DWORD n = 0;
        const DWORD ask = static_cast<DWORD>(std::min(count - got, kMaxChunk));
        if (!ReadFile(file_.Get(), out + got, ask, &n, nullptr)) return Fail(kErrRead);
        if (n == 0) break;  // end of file
        got += n;
    }
    return true;
}

bool CBufferedFile::WriteToFile(const unsigned char* data, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        DWORD n = 0;
        const DWORD ask = static_cast<DWORD>(std::min(count - done, kMaxChunk));
        if (!WriteFile(file_.Get(), data + done, ask, &n, nullptr) || n == 0) return Fail(kErrWrite);
        done += n;
    }
    return true;
}

bool CBufferedFile::Flush() {
    if (mode_ != TMode::Write || end_ == 0) return true;
    const std::size_t pending = end_;
    // Dropped whether or not it arrives: a failed write is reported once, not repeated.
    end_ = 0;
    return WriteToFile(buffer_.get(), pending);
}

std::int64_t CBufferedFile::Seek(std::int64_t offset, int origin) {
    if (!IsOpen()) {
        Fail(kErrNotOpen);
        return -1;
    }
    DWORD method = 0;
    switch (origin) {
    case kSeekBegin: method = FILE_BEGIN; break;
    case kSeekCurrent: method = FILE_CURRENT; break;
    case kSeekEnd: method = FILE_END; break;
    default: {
        Fail(kErrSeek);
        return -1;
    }
    }
    if (mode_ == TMode::Write) {
        if (!Flush()) return -1;
    } else {
        // The file stands past what was read ahead; the caller's position is behind it.
        if (origin == kSeekCurrent) offset -= static_cast<std::int64_t>(end_ - pos_);
        pos_ = end_ = 0;
    }
    LARGE_INTEGER distance{};
    distance.QuadPart = offset;
    LARGE_INTEGER now{};
    if (!SetFilePointerEx(file_.Get(), distance, &now, method)) {
        Fail(kErrSeek);
        return -1;
    }
    return now.QuadPart;
}

std::size_t CBufferedFile::Read(void* buffer, std::size_t count) {
    if (!IsOpen()) {
        Fail(kErrNotOpen);
        return 0;
    }
    if (mode_ != TMode::Read) {
        Fail(kErrRead);
        return 0;
    }
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = std::min(count, end_ - pos_);
    if (done) std::memcpy(out, buffer_.get() + pos_, done);
    pos_ += done;
    const std::size_t rest = count - done;
    if (rest == 0) return done;
    std::size_t got = 0;
    if (rest > kBufferSize) {
        ReadFromFile(out + done, rest, got);
        return done + got;
    }
    if (!ReadFromFile(buffer_.get(), kBufferSize, got)) return done;
    pos_ = 0;
    end_ = got;
    const std::size_t take = std::min(rest, end_);
    if (take) std::memcpy(out + done, buffer_.get(), take);
    pos_ = take;
    return done + take;
}

std::size_t CBufferedFile::Write(const void* buffer, std::size_t count) {
    if (!IsOpen()) {
        Fail(kErrNotOpen);
        return 0;
    }
    if (mode_ != TMode::Write) {
        Fail(kErrWrite);
        return 0;
    }
    const auto* data = static_cast<const unsigned char*>(buffer);
    const std::size_t take = std::min(count, kBufferSize - end_);
    if (take) std::memcpy(buffer_.get() + end_, data, take);
    end_ += take;
    if (end_ < kBufferSize) return take;
    // Nothing of this call counts as written when the full buffer cannot go out.
    if (!Flush()) return 0;
    if (!WriteToFile(data + take, count - take)) return take;
    return count;
}

bool CBufferedFile::Close() {
    if (!IsOpen()) return true;
    bool ok = Flush();
    if (!file_.Close()) ok = Fail(kErrClose);
    buffer_.reset();
    pos_ = end_ = 0;
    path_.clear();
    return ok;
}
