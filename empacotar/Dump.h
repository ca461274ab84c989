#pragma once
// The dump commands: a built installer's description and an uninstall log as
// JSON, texts converted from code page 1252 to UTF-8, "nono" kept as stored.
// Beside the stored fields, whose keys tools read, come readable companions:
// dates as text, file references as paths, registry roots by name.
#include <cstdint>
#include <span>
#include <string>

#include "Model.h"
#include "PackageFormat.h"

namespace zemp {

// Readable forms of what the description stores, as UTF-8:
// "/1 \Software\X" as "HKEY_CURRENT_USER\Software\X";
std::string KeyLineName(const std::string& cp1252KeyLine);
// a file reference "0,1,2" as the path it names, base folder + folder text +
// name ("" when it names no file);
std::string ReferencedPath(const zpkg::TDescription& d, const std::string& ref);
// the file record a reference names, or nullptr;
const zpkg::TRawFile* FileOfRef(const zpkg::TDescription& d, const zpkg::TFileRef& ref);
// an MS-DOS date-time as "YYYY-MM-DD hh:mm:ss".
std::string DosDateText(std::uint32_t dosDateTime);

// False (with `error`) when the file holds no sound description.
bool DumpDescription(std::span<const std::uint8_t> file, std::string& json, std::string& error);

// False (with `error`) when the log is damaged or cut short.
bool DumpUninstallLog(std::span<const std::uint8_t> file, std::string& json, std::string& error);

} // namespace zemp
