#pragma once
// What a program file is, read from its header alone: the checks that a
// disc's installer, start file and before-removal program are programs the
// installing machine can start.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zemp {

enum class TProgramKind {
    NotProgram,  // no MZ header (a .com may still be a plain DOS program)
    Dos,         // MZ without a Windows header
    Win16,       // NE
    Win32,       // PE, 32-bit (i386)
    Win64,       // PE32+, x86-64
    Other        // PE of another machine, LE/LX, or a header that does not hold together
};

struct TProgramFacts {
    TProgramKind Kind = TProgramKind::NotProgram;
    std::uint16_t Machine = 0;    // PE only
    std::uint16_t Subsystem = 0;  // PE only: 2 GUI, 3 console
};

// Never reads outside `image`; a damaged header gives Other.
TProgramFacts InspectProgram(std::span<const std::uint8_t> image);

// A string of the program's version resource ("ProductName",
// "FileDescription", ...) from its first string table, as UTF-8; nullopt
// when the image is not a PE or carries no such string.
std::optional<std::string> VersionString(std::span<const std::uint8_t> image, std::string_view key);

// Whether Windows starts the file directly as a process: a ".exe" or
// ".com" name (any case) holding a DOS, 16-bit or 32-bit Windows program, or
// one of `extraMachine` (a PE machine number, 0 for none); a ".com" without
// a header is a DOS program when it fits in one 64 KB segment. Otherwise
// false with `why`, one clause naming what the file is instead.
bool IsStartableProgram(std::span<const std::uint8_t> image, std::string_view fileNameUtf8,
                        std::uint16_t extraMachine, std::string& why);

} // namespace zemp
