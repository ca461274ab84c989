#pragma once
// Little-endian writer into a growing byte vector. A short string longer than
// 255 bytes is refused (the call returns false and writes nothing), so a length
// byte always equals the bytes that follow it.
#include <cstdint>
#include <string_view>
#include <vector>

namespace zpkg {

constexpr std::size_t kMaxShortString = 255;

class ByteWriter {
public:
    void Byte(std::uint8_t b) { out_.push_back(b); }
    void U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    [[nodiscard]] bool ShortString(std::string_view s) {
        if (s.size() > kMaxShortString) return false;
        out_.push_back(static_cast<std::uint8_t>(s.size()));
        out_.insert(out_.end(), s.begin(), s.end());
        return true;
    }
    void Bytes(const std::vector<std::uint8_t>& b) { out_.insert(out_.end(), b.begin(), b.end()); }
    void PatchU32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    std::size_t Size() const { return out_.size(); }
    std::vector<std::uint8_t>& Data() { return out_; }

private:
    std::vector<std::uint8_t> out_;
};

} // namespace zpkg
