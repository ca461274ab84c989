// An author's manifest as empacotar reads it.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCommon.h"
#include "Manifest.h"

// Any input must either parse or leave a message in error; a refusal that leaves error empty is a
// finding and aborts the run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zemp::TManifest manifest;
    std::string error;
    const bool ok = zemp::ParseManifest(std::string_view(reinterpret_cast<const char*>(data), size), "pacote.manifest",
                                        manifest, error);
    zfuzz::Check(ok || !error.empty(), "a refused manifest without a message");
    return 0;
}
