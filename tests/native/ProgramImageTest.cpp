// The program checks of empacotar on synthetic images (ProgramImages.h), on
// damaged ones, and on the cross-built installer when this tree has one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "ProgramImage.h"
#include "ProgramImages.h"

using namespace zemp;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Put32 and Put16 grow the vector when the field lies past its end, so these helpers can also
// lengthen an image. The copy taken by value leaves the caller's image untouched.
Bytes With32(Bytes b, std::size_t at, std::uint32_t v) {
    progimg::Put32(b, at, v);
    return b;
}
Bytes With16(Bytes b, std::size_t at, std::uint16_t v) {
    progimg::Put16(b, at, v);
    return b;
}
// Resizing keeps the first size bytes. A size larger than the image would pad it with zero bytes.
Bytes Cut(Bytes b, std::size_t size) {
    b.resize(size);
    return b;
}

// Names the kind so that a failing EXPECT_STREQ prints readable text. "?" covers a value outside
// the enumerators.
const char* KindName(TProgramKind k) {
    switch (k) {
    case TProgramKind::NotProgram: return "NotProgram";
    case TProgramKind::Dos: return "Dos";
    case TProgramKind::Win16: return "Win16";
    case TProgramKind::Win32: return "Win32";
    case TProgramKind::Win64: return "Win64";
    case TProgramKind::Other: return "Other";
    }
    return "?";
}

// The section table sits after the 224-byte PE32 optional header. This offset holds only for PE32
// images such as the default 0x14C one. The fields at +12, +16 and +20 are the section's virtual
// address, raw size and raw data pointer.
const std::size_t kSections32 = progimg::SectionTableAt(0x14C);

// A machine or subsystem of 0 is what the table expects whenever InspectProgram reports none: for
// every non-PE image and every damaged PE.
struct KindCase {
    const char* what;
    Bytes image;
    TProgramKind kind;
    std::uint16_t machine;
    std::uint16_t subsystem;
};

std::vector<KindCase> KindCases() {
    const Bytes pe = MakePeImage();
    Bytes le = MakeNeImage();
    // The NE signature is rewritten as "LX". The NE builder's other header bytes stay as they
    // were, so only the signature tells the two cases apart.
    le[progimg::kNewHeaderAt + 1] = 'X';
    le[progimg::kNewHeaderAt] = 'L';
    // An MZ file whose e_lfanew points outside the file still counts as DOS. A new header that is
    // found but cut short or inconsistent gives Other, with machine and subsystem 0. Only files
    // without the MZ mark are NotProgram.
    return {
        {"PE32 GUI", pe, TProgramKind::Win32, 0x14C, 2},
        {"PE32 console", MakePeImage(0x14C, 3), TProgramKind::Win32, 0x14C, 3},
        {"PE32 with resources", MakePeImage(0x14C, 2, "Exemplo"), TProgramKind::Win32, 0x14C, 2},
        {"PE32+ x86-64", MakePeImage(0x8664), TProgramKind::Win64, 0x8664, 2},
        {"PE32 ARM", MakePeImage(0x1C4), TProgramKind::Other, 0x1C4, 2},
        {"PE32+ ARM64", MakePeImage(0xAA64, 3), TProgramKind::Other, 0xAA64, 3},
        {"NE", MakeNeImage(), TProgramKind::Win16, 0, 0},
        {"LX", le, TProgramKind::Other, 0, 0},
        {"DOS MZ", MakeDosImage(), TProgramKind::Dos, 0, 0},
        {"MZ shorter than its header", Text("MZ\x90"), TProgramKind::Dos, 0, 0},
        {"e_lfanew past the end", With32(pe, 0x3C, static_cast<std::uint32_t>(pe.size())), TProgramKind::Dos, 0, 0},
        {"e_lfanew at the very top", With32(pe, 0x3C, 0xFFFFFFFF), TProgramKind::Dos, 0, 0},
        {"NE header cut", Cut(MakeNeImage(), progimg::kNewHeaderAt + 8), TProgramKind::Other, 0, 0},
        {"plain .com", Bytes{0xB8, 0x00, 0x4C, 0xCD, 0x21}, TProgramKind::NotProgram, 0, 0},
        {"text file", Text("Leia-me\r\n"), TProgramKind::NotProgram, 0, 0},
        {"empty file", Bytes{}, TProgramKind::NotProgram, 0, 0},
        {"PE cut inside the COFF header", Cut(pe, progimg::kCoffAt + 10), TProgramKind::Other, 0, 0},
        {"PE cut inside the optional header", Cut(pe, progimg::kOptionalHeaderAt + 50), TProgramKind::Other, 0, 0},
        {"PE cut inside its section", Cut(pe, progimg::kSectionDataAt + 0x100), TProgramKind::Other, 0, 0},
        {"unknown optional-header magic", With16(pe, progimg::kOptionalHeaderAt, 0x107), TProgramKind::Other, 0, 0},
        {"i386 with a PE32+ header", With16(pe, progimg::kOptionalHeaderAt, 0x20B), TProgramKind::Other, 0, 0},
        {"optional header too small", With16(pe, progimg::kCoffAt + 16, 64), TProgramKind::Other, 0, 0},
        {"optional header past the end", With16(pe, progimg::kCoffAt + 16, 0xFFFF), TProgramKind::Other, 0, 0},
        {"section table past the end", With16(pe, progimg::kCoffAt + 2, 0xFFFF), TProgramKind::Other, 0, 0},
        {"section data past the end", With32(pe, kSections32 + 20, 0xFFFFFE00), TProgramKind::Other, 0, 0},
        {"section size past the end", With32(pe, kSections32 + 16, 0x80000000), TProgramKind::Other, 0, 0},
    };
}

} // namespace

TEST(ProgramImage, KindsFromTheHeaders) {
    for (const auto& c : KindCases()) {
        const TProgramFacts f = InspectProgram(c.image);
        EXPECT_STREQ(KindName(f.Kind), KindName(c.kind)) << c.what;
        EXPECT_EQ(f.Machine, c.machine) << c.what;
        EXPECT_EQ(f.Subsystem, c.subsystem) << c.what;
    }
}

// A name must end in .exe or .com, compared without regard to case. A file with no header starts
// only as .com and only up to 0xFF00 bytes, so 0xFF00 passes and 0xFF01 fails. A 64-bit or
// foreign-machine program starts only when extraMachine equals its machine. The last case points
// e_lfanew far past the end, so the file is read as DOS and starts.
TEST(ProgramImage, WhichFilesStart) {
    const Bytes pe = MakePeImage();
    const Bytes com{0xB8, 0x00, 0x4C, 0xCD, 0x21};
    struct Case {
        Bytes image;
        const char* name;
        std::uint16_t extraMachine;
        bool starts;
        const char* why;
    } cases[] = {
        {pe, "Instalar.exe", 0, true, ""},
        {pe, "SETUP.EXE", 0, true, ""},
        {pe, "Instalar.exe.txt", 0, false, "it is not a .exe or .com file"},
        {pe, "Instalar", 0, false, "it is not a .exe or .com file"},
        {pe, "Instalar.bat", 0, false, "it is not a .exe or .com file"},
        {MakePeImage(0x14C, 3), "ferramenta.exe", 0, true, ""},
        {MakeDosImage(), "jogo.exe", 0, true, ""},
        {MakeDosImage(), "JOGO.COM", 0, true, ""},
        {MakeNeImage(), "velho.exe", 0, true, ""},
        {com, "menu.com", 0, true, ""},
        {Bytes(0xFF00, 0x90), "grande.com", 0, true, ""},
        {Bytes(0xFF01, 0x90), "grande.com", 0, false, "it has no program header and is too large for a .com program"},
        {Bytes{}, "vazio.com", 0, false, "it is empty"},
        {com, "menu.exe", 0, false, "it has no program header"},
        {Text("Leia-me"), "leia.exe", 0, false, "it has no program header"},
        {MakePeImage(0x8664), "Instalar.exe", 0, false, "it is a 64-bit program"},
        {MakePeImage(0x8664), "Instalar.exe", 0x14C, false, "it is a 64-bit program"},
        {MakePeImage(0x8664), "Instalar.exe", 0x8664, true, ""},
        {MakePeImage(0x1C4), "braco.exe", 0, false, "it is a program for another processor (machine 0x01C4)"},
        {MakePeImage(0xAA64), "braco.exe", 0x8664, false, "it is a program for another processor (machine 0xAA64)"},
        {MakePeImage(0xAA64), "braco.exe", 0xAA64, true, ""},
        {Cut(pe, progimg::kCoffAt + 10), "cortado.exe", 0, false, "its program header is damaged"},
        {With16(pe, progimg::kCoffAt + 2, 0xFFFF), "mentira.exe", 0, false, "its program header is damaged"},
        {With32(pe, 0x3C, 0x7FFFFFF0), "antigo.exe", 0, true, ""},  // a DOS program after all
    };
    // why is preset so that a refusal leaves a readable message in the failure output. It is
    // compared only for refused files; what a started file leaves in it is not checked.
    for (const auto& c : cases) {
        std::string why = "unchanged";
        EXPECT_EQ(IsStartableProgram(c.image, c.name, c.extraMachine, why), c.starts) << c.name << " " << why;
        if (!c.starts) {
            EXPECT_EQ(why, c.why) << c.name;
        }
    }
    // LE/LX programs are for OS/2 or are Windows device drivers.
    Bytes lx = MakeNeImage();
    // Only the first signature byte changes, giving "LE". The file is refused even though 0x8664
    // is allowed, and the reason must mention OS/2.
    lx[progimg::kNewHeaderAt] = 'L';
    std::string why;
    EXPECT_FALSE(IsStartableProgram(lx, "driver.exe", 0x8664, why));
    EXPECT_NE(why.find("OS/2"), std::string::npos) << why;
}

TEST(ProgramImage, VersionStringsOfTheSyntheticImage) {
    // "Exemplo Pé ☂": two- and three-byte UTF-8 become UTF-16 and come back.
    const std::string name = "Exemplo P\xC3\xA9 \xE2\x98\x82";
    // These machines give both the PE32 and the PE32+ optional-header layouts, so the resource
    // reader is exercised at both data-directory offsets. 0x1C4 is included even though it would
    // not start.
    for (std::uint16_t machine : {std::uint16_t{0x14C}, std::uint16_t{0x8664}, std::uint16_t{0x1C4}}) {
        const Bytes image = MakePeImage(machine, 2, name);
        EXPECT_EQ(VersionString(image, "ProductName"), name) << machine;
        EXPECT_EQ(VersionString(image, "FileDescription"), name) << machine;
        EXPECT_EQ(VersionString(image, "productname"), name) << machine;  // keys compare as VerQueryValue does
        EXPECT_EQ(VersionString(image, "CompanyName"), std::nullopt) << machine;
        EXPECT_EQ(VersionString(image, "Translation"), std::nullopt) << machine;  // not a string table entry
    }
    // A four-byte UTF-8 character is stored as a UTF-16 surrogate pair and must come back joined
    // as the same four bytes.
    EXPECT_EQ(VersionString(MakePeImage(0x14C, 2, "\xF0\x9F\x93\xA6"), "ProductName"), "\xF0\x9F\x93\xA6");
    EXPECT_EQ(VersionString(MakePeImage(), "ProductName"), std::nullopt);  // no resources at all
    EXPECT_EQ(VersionString(MakeDosImage(), "ProductName"), std::nullopt);
    EXPECT_EQ(VersionString(MakeNeImage(), "ProductName"), std::nullopt);
    EXPECT_EQ(VersionString(Text("ProductName"), "ProductName"), std::nullopt);

    // The resource directory's size reaching past the section: no resources read.
    const Bytes image = MakePeImage(0x14C, 2, "Exemplo");
    // This is data directory 2's size field in a PE32 header: the directories start 96 bytes into
    // the optional header, entry 2 is 16 bytes further on, and its size follows its address.
    // 0x10000 runs past the 0x200-byte section. Moving the section's virtual address to 0x3000
    // likewise leaves the resource RVA 0x1000 inside no section.
    const std::size_t resourceSize = progimg::kOptionalHeaderAt + 96 + 2 * 8 + 4;
    EXPECT_EQ(VersionString(With32(image, resourceSize, 0x10000), "ProductName"), std::nullopt);
    // A section table that puts the resources at another address.
    EXPECT_EQ(VersionString(With32(image, kSections32 + 12, 0x3000), "ProductName"), std::nullopt);
}

TEST(ProgramImage, EveryCutAndByteFlipIsHandled) {
    // Whatever the bytes, the readers stay inside the image; a flip may leave
    // a readable string, but never a crash.
    const Bytes image = MakePeImage(0x14C, 2, "Exemplo");
    // The results of InspectProgram are ignored; the test only requires that it returns for every
    // length.
    for (std::size_t len = 0; len < image.size(); ++len) {
        const Bytes cut = Cut(image, len);
        InspectProgram(cut);
        // The section's data is the file's last bytes, so any cut damages the header.
        EXPECT_EQ(VersionString(cut, "ProductName"), std::nullopt) << len;
    }
    // Each mask flips the lowest bit, the top bit or the whole byte at every offset. Each damaged
    // image goes through all three readers, and only returning is required.
    for (std::size_t at = 0; at < image.size(); ++at) {
        for (std::uint8_t mask : {0x01, 0x80, 0xFF}) {
            Bytes bad = image;
            bad[at] ^= mask;
            InspectProgram(bad);
            VersionString(bad, "ProductName");
            std::string why;
            IsStartableProgram(bad, "x.exe", 0x8664, why);
        }
    }
}

// Reads the installer built elsewhere in this tree and checks it as a real program rather than a
// synthetic one.
TEST(ProgramImage, TheCrossBuiltInstaller) {
    const std::filesystem::path path = std::filesystem::path(ZTEST_SOURCE_DIR) / "build/win/installer/Instalar.exe";
    std::ifstream in(path, std::ios::binary);
    // GTEST_SKIP ends the test here, reported as skipped, when the file cannot be opened.
    if (!in) GTEST_SKIP() << "no cross-built installer at " << path;
    const Bytes image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const TProgramFacts f = InspectProgram(image);
    // Either word size is accepted, but the subsystem must be 2, the GUI value used by the
    // synthetic images. The two version strings must match the ones the installer is built with.
    EXPECT_TRUE(f.Kind == TProgramKind::Win32 || f.Kind == TProgramKind::Win64) << KindName(f.Kind);
    EXPECT_EQ(f.Subsystem, 2);
    EXPECT_EQ(VersionString(image, "ProductName"), "Instalador Marvolent");
    EXPECT_EQ(VersionString(image, "CompanyName"), "Marvolent");
    std::string why;
    // With 0x8664 allowed as the extra machine, both a 32-bit build and an x86-64 build must pass
    // as startable.
    EXPECT_TRUE(IsStartableProgram(image, "Instalar.exe", 0x8664, why)) << why;
}
