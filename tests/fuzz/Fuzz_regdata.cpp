// The data text of a registry value, with its tokens, and the integer reader.
#include <cstdint>
#include <string>

#include "FuzzCommon.h"
#include "PathTokens.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    zpkg::InterpretRegData(text, "D:\\disco\\", "C:\\Jogos\\Exemplo\\");
    zpkg::ParseInteger(text);
    return 0;
}
