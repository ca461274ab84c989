#pragma once
// The uninstall log (".und"): what one installation made, for the uninstaller.
//
//   byte   format                1
//   string application name      "Aplicação desconhecida" when the display name is empty
//   byte   group created levels  program group folder levels the installer made
//   byte   key count N
//   N x { byte levels, string key line "/r \path" }
//   int32  total bytes           the package's required bytes
//   string before-removal ref    file reference or empty
//   string uninstall key name    or "nono"
//   string program group folder  full path with trailing backslash, or "nono"
//   int32  shortcut count M
//   M x string                   full paths of the shortcut files made
//   record stream to the end of the file, each record a tag byte then:
//     2 group:  byte created levels, string base folder
//     1 folder: string folder text (root = ""), byte created flag
//     0 file:   string name, int32 size, int32 DOS date-time, byte copied flag
//
// Strings are one length byte and at most 255 bytes of code page 1252 text.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Model.h"

namespace zpkg {

// What the installer hands the writer.
struct TLogSource {
    std::string DisplayName;
    std::uint8_t GroupCreatedLevels = 0;
    std::vector<std::string> RegKeys;
    std::vector<int> RegKeyLevels;  // index-aligned with RegKeys; missing entries count 0
    std::int32_t RequiredBytes = 0;
    std::string PreRemovalRef;
    std::string UninstallKeyName;
    std::string GroupFolder;
    const std::vector<std::string>* CreatedLinks = nullptr;  // absent until the shortcut step ran
    const TGroupList* Groups = nullptr;
};

// The log's bytes, or nullopt when a text would not fit a 255-byte string
// (nothing is then written).
std::optional<std::vector<std::uint8_t>> BuildUninstallLog(const TLogSource& source);

// The uninstaller's header record.
struct TUninsData {
    std::uint8_t Format = 0;
    std::string LogFolder;
    std::string FantaName;
    std::string PreRemovalRef;
    std::uint8_t GroupLevels = 0;
    std::int32_t TotalBytes = 0;
    std::string UninstallKey;
    std::string GroupFolder;
};

struct TLoadedLog {
    TUninsData Header;
    std::vector<std::string> KeySpecs;
    std::vector<int> KeyLevels;
    std::optional<std::vector<std::string>> LinkList;  // only made when the count is above 0
    TGroupList Groups;
};

// What a loaded log hands the writer again: the same log, written anew.
TLogSource LogSourceOf(const TLoadedLog& log);

// Every read must deliver all its bytes; a log that ends inside a field or
// whose records refer to a group or folder that does not exist yet fails whole.
bool ParseUninstallLog(std::span<const std::uint8_t> data, TLoadedLog& out);

// Name of the log: DestRoot\stem.und, then stem1.und, stem2.und ... the first
// that does not exist. "" when the uninstaller name is empty.
std::string ChooseLogName(const std::string& destRoot, const std::string& uninstallerName,
                          const std::function<bool(const std::string&)>& exists);

constexpr const char* kUnknownApplication = "Aplica\xE7\xE3o desconhecida";

} // namespace zpkg
