// A program file's header and version resource, as empacotar reads them to
// judge an installer, a start file or a program a scan finds.
#include <cstdint>
#include <span>
#include <string>

#include "FuzzCommon.h"
#include "ProgramImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> image(data, size);
    const zemp::TProgramFacts facts = zemp::InspectProgram(image);
    zfuzz::Check(facts.Kind != zemp::TProgramKind::Win32 || facts.Machine == 0x14C, "a 32-bit program of another machine");
    zfuzz::Check(facts.Kind != zemp::TProgramKind::Win64 || facts.Machine == 0x8664, "a 64-bit program of another machine");
    (void)zemp::VersionString(image, "ProductName");
    std::string why;
    zfuzz::Check(!zemp::IsStartableProgram(image, "leia.txt", 0, why), "a text file taken for a program");
    for (const char* name : {"x.exe", "X.COM"})
        zfuzz::Check(zemp::IsStartableProgram(image, name, 0x8664, why) || !why.empty(), "a refusal without a reason");
    return 0;
}
