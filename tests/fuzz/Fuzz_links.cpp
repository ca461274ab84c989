// The shortcut block on its own: the whole input is the block.
#include <cstdint>
#include <span>

#include "FuzzCommon.h"
#include "PackageFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zpkg::TDescription d;
    d.LinkBlockStart = 0;
    d.LinkBlockEnd = static_cast<std::int64_t>(size);
    std::string error;
    zpkg::ParseLinkBlock(std::span<const std::uint8_t>(data, size), d, error);
    return 0;
}
