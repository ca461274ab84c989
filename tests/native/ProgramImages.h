#pragma once
// Small synthetic program files for tests, built byte by byte:
//
//   MakePeImage(machine, subsystem, productName)
//     0x000  MZ header, e_lfanew = 0x80
//     0x080  "PE\0\0", COFF header (one section), optional header: PE32 for
//            every machine but x86-64 and ARM64, which get PE32+
//            (SizeOfOptionalHeader 224 / 240, 16 data directories)
//     0x178 / 0x188  the section table's one section
//     0x200  the section's 0x200 bytes: ".text" (a lone `ret`) when
//            productName is empty; otherwise ".rsrc" at RVA 0x1000, named by
//            data directory 2, holding one RT_VERSION resource (id 1,
//            language 0x409) whose StringFileInfo table "040904B0" has
//            "FileDescription" and "ProductName" = productName, then a
//            VarFileInfo. productName is UTF-8 and is stored as UTF-16.
//   MakeDosImage()  an MZ program of 0x60 bytes whose e_lfanew is 0
//   MakeNeImage()   an MZ stub with a 64-byte "NE" header at 0x80
//
// The offsets below let a test damage a chosen field.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace progimg {

constexpr std::size_t kNewHeaderAt = 0x80;        // "PE\0\0" or "NE"
constexpr std::size_t kCoffAt = kNewHeaderAt + 4;  // Machine, NumberOfSections, ..., SizeOfOptionalHeader at +16
constexpr std::size_t kOptionalHeaderAt = kCoffAt + 20;
constexpr std::size_t kSectionDataAt = 0x200;
constexpr std::uint32_t kSectionRva = 0x1000;

inline bool IsPe32Plus(std::uint16_t machine) { return machine == 0x8664 || machine == 0xAA64; }
inline std::size_t SectionTableAt(std::uint16_t machine) { return kOptionalHeaderAt + (IsPe32Plus(machine) ? 240 : 224); }

inline void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    if (b.size() < at + 2) b.resize(at + 2);
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

inline std::u16string Utf16(const std::string& utf8) {
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        std::uint32_t c = n == 1 ? lead : n == 2 ? lead & 0x1F : n == 3 ? lead & 0x0F : lead & 0x07;
        for (std::size_t k = 1; k < n && i + k < utf8.size(); ++k) c = (c << 6) | (utf8[i + k] & 0x3F);
        i += n;
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

// One version-resource node: wLength, wValueLength, wType, key, padding,
// value, padding, children (each padded to 4).
inline std::vector<std::uint8_t> VersionNode(const std::string& key, std::uint16_t type,
                                             const std::vector<std::uint8_t>& value, std::uint16_t valueLength,
                                             const std::vector<std::vector<std::uint8_t>>& children = {}) {
    std::vector<std::uint8_t> n(6, 0);
    for (char16_t c : Utf16(key) + u'\0') {
        n.push_back(static_cast<std::uint8_t>(c));
        n.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    n.resize((n.size() + 3) & ~std::size_t{3});
    n.insert(n.end(), value.begin(), value.end());
    for (const auto& child : children) {
        n.resize((n.size() + 3) & ~std::size_t{3});
        n.insert(n.end(), child.begin(), child.end());
    }
    Put16(n, 0, static_cast<std::uint32_t>(n.size()));
    Put16(n, 2, valueLength);
    Put16(n, 4, type);
    return n;
}

inline std::vector<std::uint8_t> VersionText(const std::string& key, const std::string& text) {
    std::vector<std::uint8_t> value;
    const std::u16string wide = Utf16(text) + u'\0';
    for (char16_t c : wide) {
        value.push_back(static_cast<std::uint8_t>(c));
        value.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return VersionNode(key, 1, value, static_cast<std::uint16_t>(wide.size()));
}

// The VS_VERSIONINFO block.
inline std::vector<std::uint8_t> VersionInfo(const std::string& productName) {
    std::vector<std::uint8_t> fixed(52, 0);
    Put32(fixed, 0, 0xFEEF04BD);  // signature
    Put32(fixed, 4, 0x00010000);  // structure version
    const auto table = VersionNode("040904B0", 1, {}, 0,
                                   {VersionText("FileDescription", productName), VersionText("ProductName", productName)});
    std::vector<std::uint8_t> translation;
    Put32(translation, 0, 0x04B00409);
    const auto var = VersionNode("VarFileInfo", 1, {}, 0, {VersionNode("Translation", 0, translation, 4)});
    return VersionNode("VS_VERSION_INFO", 0, fixed, 52, {VersionNode("StringFileInfo", 1, {}, 0, {table}), var});
}

inline std::vector<std::uint8_t> MakePeImage(std::uint16_t machine = 0x14C, std::uint16_t subsystem = 2,
                                             std::string productName = "") {
    const bool plus = IsPe32Plus(machine);
    const bool resources = !productName.empty();
    std::vector<std::uint8_t> b(kSectionDataAt, 0);
    b[0] = 'M';
    b[1] = 'Z';
    Put32(b, 0x3C, kNewHeaderAt);
    b[kNewHeaderAt] = 'P';
    b[kNewHeaderAt + 1] = 'E';
    Put16(b, kCoffAt, machine);
    Put16(b, kCoffAt + 2, 1);                       // NumberOfSections
    Put16(b, kCoffAt + 16, plus ? 240 : 224);       // SizeOfOptionalHeader
    Put16(b, kCoffAt + 18, plus ? 0x0022 : 0x0102);  // executable; large-address-aware / 32-bit
    const std::size_t o = kOptionalHeaderAt;
    Put16(b, o, plus ? 0x20B : 0x10B);
    Put32(b, o + 16, kSectionRva);  // AddressOfEntryPoint
    Put32(b, o + 32, 0x1000);       // SectionAlignment
    Put32(b, o + 36, 0x200);        // FileAlignment
    Put16(b, o + 40, 4);            // operating system version 4.0
    Put16(b, o + 48, 4);            // subsystem version 4.0
    Put32(b, o + 56, 0x2000);       // SizeOfImage
    Put32(b, o + 60, kSectionDataAt);  // SizeOfHeaders
    Put16(b, o + 68, subsystem);
    Put32(b, o + (plus ? 108 : 92), 16);  // NumberOfRvaAndSizes

    std::vector<std::uint8_t> data(0x200, 0);
    if (resources) {
        // Root (type 16) -> name 1 -> language 0x409 -> data entry -> VS_VERSIONINFO.
        Put16(data, 14, 1);
        Put32(data, 16, 16);
        Put32(data, 20, 0x80000000 | 24);
        Put16(data, 24 + 14, 1);
        Put32(data, 24 + 16, 1);
        Put32(data, 24 + 20, 0x80000000 | 48);
        Put16(data, 48 + 14, 1);
        Put32(data, 48 + 16, 0x409);
        Put32(data, 48 + 20, 72);
        const auto info = VersionInfo(productName);
        Put32(data, 72, kSectionRva + 88);
        Put32(data, 76, static_cast<std::uint32_t>(info.size()));
        data.resize(88);
        data.insert(data.end(), info.begin(), info.end());
        data.resize((data.size() + 0x1FF) & ~std::size_t{0x1FF});
        const std::size_t directories = o + (plus ? 112 : 96);
        Put32(b, directories + 2 * 8, kSectionRva);
        Put32(b, directories + 2 * 8 + 4, static_cast<std::uint32_t>(data.size()));
    } else {
        data[0] = 0xC3;  // ret
    }
    const std::size_t s = SectionTableAt(machine);
    const char* name = resources ? ".rsrc" : ".text";
    for (std::size_t i = 0; name[i]; ++i) b[s + i] = static_cast<std::uint8_t>(name[i]);
    Put32(b, s + 8, static_cast<std::uint32_t>(data.size()));   // VirtualSize
    Put32(b, s + 12, kSectionRva);                               // VirtualAddress
    Put32(b, s + 16, static_cast<std::uint32_t>(data.size()));  // SizeOfRawData
    Put32(b, s + 20, kSectionDataAt);                            // PointerToRawData
    Put32(b, s + 36, resources ? 0x40000040 : 0x60000020);      // read data / read and run code
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

inline std::vector<std::uint8_t> MakeDosImage() {
    std::vector<std::uint8_t> b(0x60, 0);
    b[0] = 'M';
    b[1] = 'Z';
    Put16(b, 2, 0x60);  // bytes in the last page
    Put16(b, 4, 1);     // pages
    Put16(b, 8, 4);     // header paragraphs
    Put16(b, 0x18, 0x40);  // relocation table offset
    // mov ax,4C00h; int 21h
    const std::uint8_t code[] = {0xB8, 0x00, 0x4C, 0xCD, 0x21};
    for (std::size_t i = 0; i < sizeof code; ++i) b[0x40 + i] = code[i];
    return b;
}

inline std::vector<std::uint8_t> MakeNeImage() {
    std::vector<std::uint8_t> b = MakeDosImage();
    b.resize(kNewHeaderAt + 0x40, 0);
    Put32(b, 0x3C, kNewHeaderAt);
    b[kNewHeaderAt] = 'N';
    b[kNewHeaderAt + 1] = 'E';
    b[kNewHeaderAt + 2] = 5;  // linker version
    b[kNewHeaderAt + 0x36] = 2;  // target operating system: Windows
    return b;
}

} // namespace progimg

// The builders by their plain names, as the tests call them.
using progimg::MakeDosImage;
using progimg::MakeNeImage;
using progimg::MakePeImage;
