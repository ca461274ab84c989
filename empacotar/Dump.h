#pragma once
// The dump commands: a built installer's description and an uninstall log as
// JSON, texts converted from code page 1252 to UTF-8, "nono" kept as stored.
#include <cstdint>
#include <span>
#include <string>

namespace zemp {

// False (with `error`) when the file holds no sound description.
bool DumpDescription(std::span<const std::uint8_t> file, std::string& json, std::string& error);

// False (with `error`) when the log is damaged or cut short.
bool DumpUninstallLog(std::span<const std::uint8_t> file, std::string& json, std::string& error);

} // namespace zemp
