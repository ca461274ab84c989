#pragma once
// Bounds-checked little-endian reader over bytes in memory. Every read checks
// what is left; a read that would run past the end fails and leaves the
// position unchanged, so nothing is ever read out of bounds.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace zpkg {

class ByteReader {
public:
    // base: the absolute offset of data[0] in its file; positions are absolute.
    explicit ByteReader(std::span<const std::uint8_t> data, std::int64_t base = 0)
        : data_(data), base_(base) {}

    std::int64_t Position() const { return base_ + static_cast<std::int64_t>(pos_); }
    std::int64_t End() const { return base_ + static_cast<std::int64_t>(data_.size()); }
    std::size_t Remaining() const { return data_.size() - pos_; }

    // Moves to an absolute offset inside the data or exactly at its end.
    bool Seek(std::int64_t absolute) {
        if (absolute < base_ || absolute > End()) return false;
        pos_ = static_cast<std::size_t>(absolute - base_);
        return true;
    }

    // Narrows the readable end to an absolute offset at or before the current end.
    bool Limit(std::int64_t absoluteEnd) {
        if (absoluteEnd < Position() || absoluteEnd > End()) return false;
        data_ = data_.first(static_cast<std::size_t>(absoluteEnd - base_));
        return true;
    }

    bool ReadByte(std::uint8_t& out) {
        if (Remaining() < 1) return false;
        out = data_[pos_++];
        return true;
    }

    bool ReadU32(std::uint32_t& out) {
        if (Remaining() < 4) return false;
        out = static_cast<std::uint32_t>(data_[pos_]) | (static_cast<std::uint32_t>(data_[pos_ + 1]) << 8) |
              (static_cast<std::uint32_t>(data_[pos_ + 2]) << 16) | (static_cast<std::uint32_t>(data_[pos_ + 3]) << 24);
        pos_ += 4;
        return true;
    }

    bool ReadI32(std::int32_t& out) {
        std::uint32_t u;
        if (!ReadU32(u)) return false;
        out = static_cast<std::int32_t>(u);
        return true;
    }

    // One length byte, then that many bytes of text.
    bool ReadShortString(std::string& out) {
        if (Remaining() < 1) return false;
        std::size_t len = data_[pos_];
        if (Remaining() < 1 + len) return false;
        out.assign(reinterpret_cast<const char*>(data_.data() + pos_ + 1), len);
        pos_ += 1 + len;
        return true;
    }

private:
    std::span<const std::uint8_t> data_;
    std::int64_t base_;
    std::size_t pos_ = 0;
};

} // namespace zpkg
