// The uninstall log as the uninstaller loads it, and the before-removal
// reference resolved against what it loaded.
#include <cstdint>
#include <span>

#include "FuzzCommon.h"
#include "Uninstall.h"
#include "UninstallLog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zpkg::TLoadedLog log;
    if (!zpkg::ParseUninstallLog(std::span<const std::uint8_t>(data, size), log)) return 0;
    zfuzz::Check(log.KeySpecs.size() == log.KeyLevels.size(), "key lines and levels differ in number");
    zpkg::PreRemovalPath(log);
    return 0;
}
