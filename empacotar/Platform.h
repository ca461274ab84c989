#pragma once
// What differs between the Linux and the Windows build of the tool: how a
// UTF-8 text becomes a file system path, file times, where the program lies,
// and how text reaches the console. Everything else is portable.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zemp {

namespace fs = std::filesystem;

// Linux names are UTF-8 bytes already; Windows names go through UTF-16.
fs::path PathFromUtf8(std::string_view utf8);
// Never throws: a Windows name with a lone surrogate gets U+FFFD, which code
// page 1252 then refuses with a message naming the file.
std::string Utf8FromPath(const fs::path& path);

struct TFileFacts {
    std::uint64_t Size = 0;
    std::uint32_t DosDateTime = 0;  // modification time in local time
};
// False when the file cannot be queried.
bool QueryFile(const fs::path& path, TFileFacts& out);

// The folder of the running program; empty when it cannot be found.
fs::path ExecutableFolder();

unsigned long ProcessId();
// Whether a process of that number runs (for temporary folders named after
// the build that made them).
bool ProcessRuns(unsigned long pid);

// Ctrl-C, Ctrl-Break, closing the console or a termination signal no longer
// end the program at once: they set a flag that the build polls, so that it
// removes what it made before it ends.
void CatchInterruptions();
bool Interrupted();

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const fs::path& path);
bool WriteWholeFile(const fs::path& path, std::span<const std::uint8_t> bytes);

// Writes UTF-8 text to stdout (which = 1) or stderr (2). A Windows console
// receives UTF-16 so that accents show whatever its code page; a pipe or a
// file receives the UTF-8 bytes unchanged.
void WriteOutput(int which, const std::string& utf8);

} // namespace zemp
