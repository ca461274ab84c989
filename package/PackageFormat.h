#pragma once
// The package description, appended behind the installer's own image.
//
//   ... installer image ...
//   D:  int32  records end        absolute offset where the record stream ends
//                                  (= offset of the trailer in a well-formed file)
//       byte   revision            2 for descriptions of this installer
//       byte   demo flag           0 = normal, other = demonstration
//       byte   key count K
//       K x string  key lines      "/r \path", root key 0x80000000 + r
//       byte   value count V       only when K > 0
//       V x { byte key index, string name, string data }
//       int32  required bytes      sum of all file sizes
//       string start file          file reference "g,f,i" or empty
//       string before-removal      file reference or empty
//       string uninstaller name    file name of the uninstaller in the package, or empty
//       byte   desktop shortcut offered
//       byte   desktop shortcut index
//       string display name
//       string program group       "nono" = the display name
//       int32  shortcut block length L
//       L bytes shortcut block     records until the block's end:
//                                  int32 group, int32 folder, int32 file,
//                                  string subfolder ("nono" = none),
//                                  string name ("nono" = target name less extension),
//                                  byte start-in flag
//       record stream, up to records end, each record a tag byte then:
//         2 group:  byte lock flag, string base folder (may start with a folder token)
//         1 folder: string folder text relative to the base folder
//         0 file:   string name, int32 size, int32 MS-DOS date-time
//         other tags: nothing follows
//   trailer: int32 D                the last four bytes of the file
//
// A string is one length byte and that many bytes of code page 1252 text.
// Integers are little-endian.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Model.h"

namespace zpkg {

enum TRecordTag : std::uint8_t { kTagFile = 0, kTagFolder = 1, kTagGroup = 2 };

constexpr std::uint8_t kDescriptionRevision = 2;
constexpr const char* kNono = "nono";

// The description exactly as stored: tokens unexpanded, "nono" kept.
struct TRawValue {
    std::uint8_t KeyIndex = 0;
    std::string Name;
    std::string Data;
};
struct TRawFile {
    std::string Name;
    std::int32_t Size = 0;
    std::uint32_t FileDate = 0;
};
struct TRawFolder {
    std::string Text;
    std::vector<TRawFile> Files;
};
struct TRawGroup {
    std::uint8_t Locked = 0;
    std::string BaseFolder;
    std::vector<TRawFolder> Folders;
};
// A shortcut record as stored ("nono" kept), in the model's own shape.
using TRawLink = TLinkData;
struct TDescription {
    std::int32_t RecordsEnd = 0;
    std::uint8_t Revision = kDescriptionRevision;
    std::uint8_t DemoMode = 0;
    std::vector<std::string> RegKeys;
    std::vector<TRawValue> RegValues;
    std::int32_t RequiredBytes = 0;
    std::string StartFileRef;
    std::string PreRemovalRef;
    std::string UninstallerName;
    std::uint8_t OfferDesktopLink = 0;
    std::uint8_t DesktopLinkIndex = 0;
    std::string DisplayName;
    std::string GroupName;
    std::int64_t LinkBlockStart = 0;
    std::int64_t LinkBlockEnd = 0;
    std::vector<TRawLink> Links;  // filled by ParseLinkBlock
    std::vector<TRawGroup> Groups;
};

// Parses the description of a whole installer file. Strict: every length and
// count is checked against the data, the records must end exactly at the
// trailer, records must follow their group and folder, and a name that would
// leave its base folder is refused. On failure `error` says what is wrong.
bool ParseDescription(std::span<const std::uint8_t> file, TDescription& out, std::string& error);

// Parses the shortcut block [LinkBlockStart, LinkBlockEnd) into out.Links.
// The records read before a failure stay.
bool ParseLinkBlock(std::span<const std::uint8_t> file, TDescription& out, std::string& error);

// The description and its trailer, to be appended to an image of `imageSize`
// bytes. Link records are written as given; RecordsEnd is computed. nullopt
// (with `error`) when a text exceeds 255 bytes, a count exceeds a byte, or the
// file would pass 2 GB.
std::optional<std::vector<std::uint8_t>> BuildDescription(const TDescription& d, std::int64_t imageSize,
                                                          std::string& error);

// True when a folder text or file name stays inside the folder it is joined to:
// no ".." component, no drive or colon, no leading backslash.
bool IsContainedName(const std::string& name);

// True when one path component is a name Windows keeps for a device: CON,
// PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, in any case, with or without an
// extension, and with trailing dots or blanks (Windows drops them).
bool IsReservedDeviceName(std::string_view component);

// True when any component of a path (separated by "\" or "/") is a device name.
bool HasReservedDeviceName(std::string_view path);

} // namespace zpkg
