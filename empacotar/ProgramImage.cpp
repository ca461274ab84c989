#include "ProgramImage.h"

// The headers read here, as "PE Format" (Microsoft Learn) lays them out:
//
//   MZ header     0x00 "MZ" ... 0x3C e_lfanew: int32 offset of the new header
//   new header    "PE\0\0", "NE", "LE" or "LX" at e_lfanew
//   PE:  COFF header (20 bytes) right after "PE\0\0":
//          0 Machine, 2 NumberOfSections, 4 TimeDateStamp, 8 PointerToSymbolTable,
//          12 NumberOfSymbols, 16 SizeOfOptionalHeader, 18 Characteristics
//        optional header: 0 Magic (0x10B PE32, 0x20B PE32+), 68 Subsystem,
//          92 / 108 NumberOfRvaAndSizes, then the data directories from
//          96 / 112 (PE32 / PE32+), 8 bytes each; the third is the resources
//        section table after the optional header, 40 bytes a section:
//          8 VirtualSize, 12 VirtualAddress, 16 SizeOfRawData, 20 PointerToRawData
//   resources: a directory is 16 bytes (12 named-entry count, 14 id-entry
//        count) then 8-byte entries {Name or id, offset}; an offset with the
//        high bit set is a subdirectory, else a 16-byte data entry {RVA, Size,
//        CodePage, Reserved}. Offsets count from the start of the resources.
//   version resource ("VS_VERSIONINFO"): nodes of {WORD wLength, WORD
//        wValueLength, WORD wType, WCHAR key[] with its NUL, padding to 4,
//        value, padding to 4, children up to wLength}.

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace zemp {
namespace {

constexpr std::uint16_t kMachineI386 = 0x14C;
constexpr std::uint16_t kMachineAmd64 = 0x8664;
constexpr std::uint16_t kMagicPe32 = 0x10B;
constexpr std::uint16_t kMagicPe32Plus = 0x20B;
constexpr std::uint32_t kResourceDirectory = 2;
constexpr std::uint32_t kRtVersion = 16;
// A .com program and its stack share one 64 KB segment that starts 256 bytes
// (the program segment prefix) before the program.
constexpr std::size_t kMaxComSize = 0x10000 - 0x100;

// Random-access reads over the image: each returns nullopt rather than read
// past the end, and offsets are 64-bit so that no sum of 32-bit fields wraps.
class TImageView {
public:
    explicit TImageView(std::span<const std::uint8_t> data) : data_(data) {}

    std::uint64_t Size() const { return data_.size(); }
    bool Holds(std::uint64_t at, std::uint64_t length) const {
        return at <= data_.size() && length <= data_.size() - at;
    }
    std::optional<std::uint16_t> U16(std::uint64_t at) const {
        if (!Holds(at, 2)) return std::nullopt;
        return static_cast<std::uint16_t>(data_[at] | (data_[at + 1] << 8));
    }
    std::optional<std::uint32_t> U32(std::uint64_t at) const {
        if (!Holds(at, 4)) return std::nullopt;
        return static_cast<std::uint32_t>(data_[at]) | (static_cast<std::uint32_t>(data_[at + 1]) << 8) |
               (static_cast<std::uint32_t>(data_[at + 2]) << 16) | (static_cast<std::uint32_t>(data_[at + 3]) << 24);
    }
    bool HasBytes(std::uint64_t at, std::string_view bytes) const {
        if (!Holds(at, bytes.size())) return false;
        return std::equal(bytes.begin(), bytes.end(), data_.begin() + static_cast<std::ptrdiff_t>(at),
                          [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
    }
    TImageView Slice(std::uint64_t at, std::uint64_t length) const {
        return TImageView(data_.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(length)));
    }

private:
    std::span<const std::uint8_t> data_;
};

struct TSection {
    std::uint32_t VirtualAddress = 0;
    std::uint32_t MappedSize = 0;  // the part of the section that the file holds
    std::uint32_t RawOffset = 0;
};

// What the headers say, with the reason a file is Other kept apart.
enum class TOtherReason { None, Damaged, OtherMachine, OtherFormat };

struct TInspection {
    TProgramFacts Facts;
    TOtherReason Reason = TOtherReason::None;
    std::uint64_t OptionalHeaderAt = 0;
    std::uint16_t Magic = 0;
    std::vector<TSection> Sections;
};

TInspection Damaged() {
    TInspection r;
    r.Facts.Kind = TProgramKind::Other;
    r.Reason = TOtherReason::Damaged;
    return r;
}

TInspection Inspect(const TImageView& image) {
    TInspection r;
    if (!image.HasBytes(0, "MZ")) return r;
    r.Facts.Kind = TProgramKind::Dos;
    // A DOS program keeps whatever it likes at 0x3C: only a known signature
    // where e_lfanew points makes the file more than a DOS program.
    const auto newHeader = image.U32(0x3C);
    if (!newHeader) return r;
    const std::uint64_t at = *newHeader;
    if (image.HasBytes(at, "NE")) {
        r.Facts.Kind = TProgramKind::Win16;
        if (!image.Holds(at, 0x40)) return Damaged();
        return r;
    }
    if (image.HasBytes(at, "LE") || image.HasBytes(at, "LX")) {
        r.Facts.Kind = TProgramKind::Other;
        r.Reason = TOtherReason::OtherFormat;
        return r;
    }
    if (!image.HasBytes(at, std::string_view("PE\0\0", 4))) return r;

    const std::uint64_t coff = at + 4;
    const auto machine = image.U16(coff);
    const auto sectionCount = image.U16(coff + 2);
    const auto optionalSize = image.U16(coff + 16);
    if (!machine || !sectionCount || !optionalSize) return Damaged();
    const std::uint64_t optional = coff + 20;
    const auto magic = image.U16(optional);
    if (!magic || (*magic != kMagicPe32 && *magic != kMagicPe32Plus)) return Damaged();
    const std::uint64_t directoriesAt = *magic == kMagicPe32 ? 96 : 112;
    // The optional header must hold the fields up to the data directories and
    // lie inside the file, as must the section table behind it.
    if (*optionalSize < directoriesAt || !image.Holds(optional, *optionalSize)) return Damaged();
    const std::uint64_t table = optional + *optionalSize;
    if (!image.Holds(table, std::uint64_t{40} * *sectionCount)) return Damaged();
    for (std::uint16_t i = 0; i < *sectionCount; ++i) {
        const std::uint64_t s = table + std::uint64_t{40} * i;
        const std::uint32_t virtualSize = *image.U32(s + 8);
        const std::uint32_t rawSize = *image.U32(s + 16);
        TSection section{*image.U32(s + 12), rawSize, *image.U32(s + 20)};
        // Windows will not map a section whose data the file does not hold.
        if (rawSize > 0 && !image.Holds(section.RawOffset, rawSize)) return Damaged();
        // Past VirtualSize the file's bytes are padding that is not mapped.
        if (virtualSize > 0) section.MappedSize = std::min(virtualSize, rawSize);
        r.Sections.push_back(section);
    }

    const bool pe32 = *magic == kMagicPe32;
    if ((*machine == kMachineI386 && !pe32) || (*machine == kMachineAmd64 && pe32)) return Damaged();
    r.Facts.Machine = *machine;
    r.Facts.Subsystem = *image.U16(optional + 68);
    r.OptionalHeaderAt = optional;
    r.Magic = *magic;
    if (*machine == kMachineI386) {
        r.Facts.Kind = TProgramKind::Win32;
    } else if (*machine == kMachineAmd64) {
        r.Facts.Kind = TProgramKind::Win64;
    } else {
        r.Facts.Kind = TProgramKind::Other;
        r.Reason = TOtherReason::OtherMachine;
    }
    return r;
}

// The file offset of `length` bytes at `rva`, when one section's data holds them all.
std::optional<std::uint64_t> FileOffsetOf(const TInspection& pe, std::uint32_t rva, std::uint32_t length) {
    for (const auto& s : pe.Sections) {
        if (rva < s.VirtualAddress) continue;
        const std::uint64_t into = rva - s.VirtualAddress;
        if (into < s.MappedSize && length <= s.MappedSize - into) return s.RawOffset + into;
    }
    return std::nullopt;
}

// The bytes of the first language of the first RT_VERSION resource.
std::optional<TImageView> VersionResource(const TImageView& image, const TInspection& pe) {
    const std::uint64_t directories = pe.OptionalHeaderAt + (pe.Magic == kMagicPe32 ? 96 : 112);
    const auto directoryCount = image.U32(pe.OptionalHeaderAt + (pe.Magic == kMagicPe32 ? 92 : 108));
    if (!directoryCount || *directoryCount <= kResourceDirectory) return std::nullopt;
    const auto rva = image.U32(directories + 8 * kResourceDirectory);
    const auto size = image.U32(directories + 8 * kResourceDirectory + 4);
    if (!rva || !size || *size == 0) return std::nullopt;
    const auto at = FileOffsetOf(pe, *rva, *size);
    if (!at) return std::nullopt;
    const TImageView resources = image.Slice(*at, *size);

    // Three levels: type, name, language. `wantId` picks an id entry; without
    // it the first entry of either kind. The entry's offset comes back.
    auto entry = [&](std::uint64_t directory, std::optional<std::uint32_t> wantId) -> std::optional<std::uint32_t> {
        const auto named = resources.U16(directory + 12);
        const auto ids = resources.U16(directory + 14);
        if (!named || !ids) return std::nullopt;
        const std::uint32_t total = std::uint32_t{*named} + *ids;
        for (std::uint32_t i = wantId ? *named : 0; i < total; ++i) {
            const auto name = resources.U32(directory + 16 + std::uint64_t{8} * i);
            const auto offset = resources.U32(directory + 16 + std::uint64_t{8} * i + 4);
            if (!name || !offset) return std::nullopt;
            if (!wantId || *name == *wantId) return *offset;
        }
        return std::nullopt;
    };
    constexpr std::uint32_t kSubdirectory = 0x80000000;
    std::uint64_t directory = 0;
    for (const std::optional<std::uint32_t> wantId : {std::optional<std::uint32_t>(kRtVersion),
                                                      std::optional<std::uint32_t>()}) {
        const auto offset = entry(directory, wantId);
        if (!offset || !(*offset & kSubdirectory)) return std::nullopt;
        directory = *offset & ~kSubdirectory;
    }
    const auto language = entry(directory, std::nullopt);
    if (!language || (*language & kSubdirectory)) return std::nullopt;
    const auto dataRva = resources.U32(*language);
    const auto dataSize = resources.U32(*language + 4);
    if (!dataRva || !dataSize) return std::nullopt;
    const auto dataAt = FileOffsetOf(pe, *dataRva, *dataSize);
    if (!dataAt) return std::nullopt;
    return image.Slice(*dataAt, *dataSize);
}

struct TVersionNode {
    std::u16string Key;
    std::uint64_t ValueAt = 0;
    std::uint64_t ValueEnd = 0;
    std::uint64_t ChildrenAt = 0;
    std::uint64_t End = 0;
};

std::uint64_t AlignTo4(std::uint64_t at) { return (at + 3) & ~std::uint64_t{3}; }

// The node at `at` that must end by `limit`.
std::optional<TVersionNode> ReadNode(const TImageView& v, std::uint64_t at, std::uint64_t limit) {
    const auto length = v.U16(at);
    const auto valueLength = v.U16(at + 2);
    const auto type = v.U16(at + 4);
    if (!length || !valueLength || !type || *length < 6 || at + *length > limit) return std::nullopt;
    TVersionNode node;
    node.End = at + *length;
    std::uint64_t p = at + 6;
    for (;;) {
        if (p + 2 > node.End) return std::nullopt;
        const std::uint16_t c = *v.U16(p);
        p += 2;
        if (c == 0) break;
        node.Key.push_back(static_cast<char16_t>(c));
    }
    node.ValueAt = std::min(AlignTo4(p), node.End);
    // A text value counts its length in characters, any other in bytes.
    const std::uint64_t valueBytes = *type == 1 ? std::uint64_t{2} * *valueLength : *valueLength;
    node.ValueEnd = std::min(node.ValueAt + valueBytes, node.End);
    node.ChildrenAt = std::min(AlignTo4(node.ValueEnd), node.End);
    return node;
}

// Children of `parent` in order; false when one does not hold together.
template <typename Visit>
bool ForEachChild(const TImageView& v, const TVersionNode& parent, Visit visit) {
    std::uint64_t at = parent.ChildrenAt;
    while (at + 6 <= parent.End) {
        const auto child = ReadNode(v, at, parent.End);
        if (!child) return false;
        if (visit(*child)) return true;
        at = AlignTo4(child->End);
    }
    return true;
}

// Version keys compare as VerQueryValue compares them, without regard to ASCII case.
bool SameKey(const std::u16string& a, std::string_view b) {
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char16_t x, char y) {
               return lower(x) == lower(static_cast<char16_t>(static_cast<unsigned char>(y)));
           });
}

std::string Utf8FromUtf16(const std::u16string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;  // a lone half of a pair
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

bool EndsWithIgnoringCase(std::string_view name, std::string_view suffix) {
    if (name.size() < suffix.size()) return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::equal(suffix.begin(), suffix.end(), name.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [&](char s, char n) { return s == lower(n); });
}

} // namespace

TProgramFacts InspectProgram(std::span<const std::uint8_t> image) { return Inspect(TImageView(image)).Facts; }

std::optional<std::string> VersionString(std::span<const std::uint8_t> image, std::string_view key) {
    const TImageView view(image);
    const TInspection pe = Inspect(view);
    if (pe.Magic == 0) return std::nullopt;
    const auto resource = VersionResource(view, pe);
    if (!resource) return std::nullopt;
    const TImageView& v = *resource;
    const auto root = ReadNode(v, 0, v.Size());
    if (!root || !SameKey(root->Key, "VS_VERSION_INFO")) return std::nullopt;

    std::optional<std::string> found;
    ForEachChild(v, *root, [&](const TVersionNode& info) {
        if (!SameKey(info.Key, "StringFileInfo")) return false;
        // Only the first string table: the one a person sees in the file's properties.
        ForEachChild(v, info, [&](const TVersionNode& table) {
            ForEachChild(v, table, [&](const TVersionNode& entry) {
                if (!SameKey(entry.Key, key)) return false;
                std::u16string value;
                for (std::uint64_t p = entry.ValueAt; p + 2 <= entry.ValueEnd; p += 2) {
                    const std::uint16_t c = *v.U16(p);
                    if (c == 0) break;
                    value.push_back(static_cast<char16_t>(c));
                }
                found = Utf8FromUtf16(value);
                return true;
            });
            return true;
        });
        return true;
    });
    return found;
}

bool IsStartableProgram(std::span<const std::uint8_t> image, std::string_view fileNameUtf8, std::uint16_t extraMachine,
                        std::string& why) {
    const bool com = EndsWithIgnoringCase(fileNameUtf8, ".com");
    if (!com && !EndsWithIgnoringCase(fileNameUtf8, ".exe")) {
        why = "it is not a .exe or .com file";
        return false;
    }
    const TInspection pe = Inspect(TImageView(image));
    switch (pe.Facts.Kind) {
    case TProgramKind::NotProgram:
        if (image.empty()) {
            why = "it is empty";
            return false;
        }
        if (com && image.size() <= kMaxComSize) return true;
        why = com ? "it has no program header and is too large for a .com program" : "it has no program header";
        return false;
    case TProgramKind::Dos:
    case TProgramKind::Win16:
    case TProgramKind::Win32:
        return true;
    case TProgramKind::Win64:
        if (extraMachine == kMachineAmd64) return true;
        why = "it is a 64-bit program";
        return false;
    case TProgramKind::Other:
        break;
    }
    switch (pe.Reason) {
    case TOtherReason::OtherMachine: {
        if (extraMachine != 0 && pe.Facts.Machine == extraMachine) return true;
        static const char* const kHex = "0123456789ABCDEF";
        std::string number = "0x";
        for (int shift = 12; shift >= 0; shift -= 4) number.push_back(kHex[(pe.Facts.Machine >> shift) & 0xF]);
        why = "it is a program for another processor (machine " + number + ")";
        return false;
    }
    case TOtherReason::OtherFormat:
        why = "it is an OS/2 or device-driver program, not a Windows one";
        return false;
    case TOtherReason::Damaged:
    case TOtherReason::None:
        break;
    }
    why = "its program header is damaged";
    return false;
}

} // namespace zemp
