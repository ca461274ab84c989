// The installer's description behind its program image, read as the
// installer reads its own file: the strict parser and the model reader must
// agree, and a failed read leaves no groups.
#include <cstdint>
#include <span>

#include "FuzzCommon.h"
#include "PackageFormat.h"
#include "ReadPackage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    zpkg::TDescription raw;
    std::string error;
    const bool parsed = zpkg::ParseDescription(file, raw, error);
    zpkg::TPackageRecord rec;
    zpkg::TGroupList groups;
    const bool read = zpkg::ReadPackageData(file, rec, groups, zfuzz::Queries());
    zfuzz::Check(parsed == read, "the parser and the reader disagree");
    zfuzz::Check(read || groups.empty(), "a failed read left groups");
    return 0;
}
