/*
 * Checks the installer's pure helpers against fixed inputs: path joining and splitting, folder and
 * registry-data tokens, font-height scaling and environment figures, code page 1252 conversion,
 * DOS date packing, and number and date formatting. Lambdas in TFolderQueries stand in for the
 * system's folder queries, so token expansion runs against known folders.
 */
#include <gtest/gtest.h>

#include "Cp1252.h"
#include "DosTime.h"
#include "Formats.h"
#include "PathTokens.h"

using namespace zpkg;

// AddBackslash adds a separator only when the folder lacks a trailing one, and gives "" for an
// empty folder even when a name is given.
TEST(Paths, AddAndRemoveBackslash) {
    struct Case {
        const char *folder, *name, *result;
    } add[] = {
        {"C:\\Jogos", "", "C:\\Jogos\\"},
        {"C:\\Jogos\\", "a.exe", "C:\\Jogos\\a.exe"},
        {"C:\\Jogos", "a.exe", "C:\\Jogos\\a.exe"},
        {"", "a.exe", ""},
        {"", "", ""},
        {"C:\\Jogos\\\\", "", "C:\\Jogos\\\\"},
    };
    for (const auto& c : add) EXPECT_EQ(AddBackslash(c.folder, c.name), c.result) << c.folder << "|" << c.name;

    // Only one trailing backslash is stripped, so a doubled one leaves one behind;
    // ExtractFileDrive of a UNC path gives the server and share.
    EXPECT_EQ(RemoveBackslash("C:\\Jogos\\\\"), "C:\\Jogos\\");
    EXPECT_EQ(RemoveBackslash("C:\\Jogos\\"), "C:\\Jogos");
    EXPECT_EQ(RemoveBackslash("C:\\Jogos"), "C:\\Jogos");
    EXPECT_EQ(RemoveBackslash(""), "");
    EXPECT_EQ(ExtractFilePath("D:\\Disco\\Instalar.exe"), "D:\\Disco\\");
    EXPECT_EQ(ExtractFileDrive("D:\\Disco\\"), "D:");
    EXPECT_EQ(ExtractFileDrive("\\\\server\\share\\disco\\"), "\\\\server\\share");
}

TEST(Paths, FolderTokens) {
    // The first lambda answers the program-files folder, and the second answers a folder by kind,
    // with "" for kinds other than 0 and 1.
    TFolderQueries q{[] { return std::string("C:\\Program Files\\"); },
                     [](int kind) {
                         return kind == 0 ? std::string("C:\\WINDOWS") : kind == 1 ? std::string("C:\\WINDOWS\\SYSTEM")
                                                                                     : std::string();
                     }};
    struct Case {
        const char *text, *result;
    } cases[] = {
        {"<Arquiv>+Marvolent\\Jogo", "C:\\Program Files\\Marvolent\\Jogo"},
        {"<WinDir>+\\Fontes", "C:\\WINDOWS\\Fontes"},
        {"<WinDir>+Fontes", "C:\\WINDOWSFontes"},  // no separator is added
        {"<WinDir>Fontes", "C:\\WINDOWS"},          // without the plus the rest is dropped
        {"<SysDir>+\\drivers", "C:\\WINDOWS\\SYSTEM\\drivers"},
        {"<SysDir>", "C:\\WINDOWS\\SYSTEM"},
        {"D:\\Jogos\\Marvolent", "D:\\Jogos\\Marvolent"},
        {"<Arquiv>+", "C:\\Program Files\\"},
        // The first token that occurs anywhere decides.
        {"<WinDir>+<Arquiv>+x", "C:\\Program Files\\<Arquiv>+x"},
    };
    // Everything after the first + is appended as plain text, later tokens included.
    for (const auto& c : cases) EXPECT_EQ(ExpandFolderTokens(c.text, q), c.result) << c.text;

    TFolderQueries noProgramFiles{[] { return std::string(); }, [](int) { return std::string(); }};
    EXPECT_EQ(ExpandFolderTokens("<Arquiv>+Marvolent", noProgramFiles), "Marvolent");
}

// Tokens count only at the start of the data. <HostDrive> gives the source's drive plus a
// backslash, and <DstPath> gives the destination with one added. <int> takes decimal or $ hex,
// with -1 wrapping to 0xFFFFFFFF, and <bol> is 1 only for true in any case.
TEST(Paths, RegistryDataTokens) {
    using K = TRegValue::Kind;
    const std::string src = "D:\\Disco\\", dst = "C:\\Jogos\\Exemplo";
    struct Case {
        const char* data;
        K kind;
        const char* text;
        std::uint32_t number;
    } cases[] = {
        {"<HostDrive>", K::String, "D:\\", 0},
        {"x<HostDrive>", K::String, "x<HostDrive>", 0},
        {"<DstPath>", K::String, "C:\\Jogos\\Exemplo\\", 0},
        {"<DstPath>+", K::String, "C:\\Jogos\\Exemplo\\", 0},
        {"<DstPath>+dados\\x.dat", K::String, "C:\\Jogos\\Exemplo\\dados\\x.dat", 0},
        {"<int>42", K::DWord, "", 42},
        {"<int>-1", K::DWord, "", 0xFFFFFFFF},
        {"<int>$1F", K::DWord, "", 31},
        {"<bol>TRUE", K::DWord, "", 1},
        {"<bol>true", K::DWord, "", 1},
        {"<bol>sim", K::DWord, "", 0},
        {"<bol>", K::DWord, "", 0},
        {"texto simples", K::String, "texto simples", 0},
        {"", K::String, "", 0},
    };
    for (const auto& c : cases) {
        auto v = InterpretRegData(c.data, src, dst);
        ASSERT_TRUE(v) << c.data;
        EXPECT_EQ(v->Type, c.kind) << c.data;
        EXPECT_EQ(v->Text, c.text) << c.data;
        EXPECT_EQ(v->Number, c.number) << c.data;
    }
    // No digits, a bad digit, trailing text or a value past 32 bits each give an empty optional.
    for (const char* bad : {"<int>", "<int>abc", "<int>12x", "<int>99999999999"})
        EXPECT_FALSE(InterpretRegData(bad, src, dst)) << bad;
}

TEST(Environment, FontScalingAndFigures) {
    // 96 dpi: the main-window family keeps -11, the prompt family gets +11.
    EXPECT_EQ(ScaledFontHeight(-11, FormScaleFromDpi(96), FontScaleRule::CharacterHeight), -11);
    EXPECT_EQ(ScaledFontHeight(-11, FormScaleFromDpi(96), FontScaleRule::CellHeight), 11);
    // 120 dpi: -11 / 1.25 = -8.8 -> -9. Ties go to even: -2.5 -> -2, -3.5 -> -4.
    EXPECT_EQ(ScaledFontHeight(-11, FormScaleFromDpi(120), FontScaleRule::CharacterHeight), -9);
    // CellHeight returns the rounded height made positive: -14 / 4.0 = -3.5 rounds to -4, giving
    // 4, and -10 / 4.0 = -2.5 rounds to -2, giving 2.
    EXPECT_EQ(ScaledFontHeight(-14, 4.0, FontScaleRule::CellHeight), 4);
    EXPECT_EQ(ScaledFontHeight(-10, 4.0, FontScaleRule::CellHeight), 2);
    EXPECT_EQ(ScaledFontHeight(-10, 4.0, FontScaleRule::CharacterHeight), -2);
    EXPECT_DOUBLE_EQ(FormScaleFromDpi(0), 0.1);

    // Each word splits into its high and low 16 bits, so 0x00010002 gives 1.2 and 0x00000006 gives
    // 0.6.
    EXPECT_EQ(VersionText(0x00010002, 0x00000006), "1.2.0.6");
    // Letters count from A as 1, with case ignored, so c gives 3.
    EXPECT_EQ(DriveNumberOf("c:\\x"), 3);
    EXPECT_EQ(DriveNumberOf("A:"), 1);
    EXPECT_EQ(DriveNumberOf("\\\\server"), 28);  // no drive: its free space cannot be queried
    // The first argument is the free amount and the second the need. Equal amounts pass, a byte
    // short fails, and a negative free amount fails even for a need of 0.
    EXPECT_TRUE(HasRoomFor(5'000'000'000LL, 0x7FFFFFFF));
    EXPECT_FALSE(HasRoomFor(-1, 0));
    EXPECT_FALSE(HasRoomFor(1023, 1024));
    EXPECT_TRUE(HasRoomFor(1024, 1024));
}

TEST(Text, CodePage1252) {
    EXPECT_EQ(Cp1252ToUtf8("A\xE7\xE3o \x80\x99"), "Ação €™");
    EXPECT_EQ(Utf8ToCp1252("Ação €™"), std::optional<std::string>("A\xE7\xE3o \x80\x99"));
    EXPECT_EQ(Utf8ToCp1252("\xC2\x81"), std::optional<std::string>("\x81"));  // undefined byte, kept as its C1 control
    EXPECT_FALSE(Utf8ToCp1252("日本"));
    EXPECT_FALSE(Utf8ToCp1252("\xC3"));        // cut short
    EXPECT_FALSE(Utf8ToCp1252("\xC0\xA0"));    // overlong
    for (int b = 0; b < 256; ++b) {
        std::string one(1, static_cast<char>(b));
        EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(one)), std::optional<std::string>(one)) << b;
    }
}

TEST(Text, DosDateTimes) {
    // The year is stored as an offset from 1980 and seconds in two-second steps, so 2026 becomes
    // 46 and 31 seconds become 15, which unpacks as 30.
    EXPECT_EQ(PackDosDateTime({2026, 12, 16, 9, 47, 31}), ((46u << 9 | 12u << 5 | 16u) << 16) | (9u << 11 | 47u << 5 | 15u));
    EXPECT_EQ(UnpackDosDateTime(PackDosDateTime({2026, 12, 16, 9, 47, 31})), (TCalendarTime{2026, 12, 16, 9, 47, 30}));
    // A time before the format's range clamps to its first moment, and one after it clamps to its
    // last.
    EXPECT_EQ(PackDosDateTime({1975, 5, 5, 1, 1, 1}), PackDosDateTime({1980, 1, 1, 0, 0, 0}));
    EXPECT_EQ(UnpackDosDateTime(PackDosDateTime({2200, 1, 1, 0, 0, 0})), (TCalendarTime{2107, 12, 31, 23, 59, 58}));
}

TEST(Text, NumberAndDateFormats) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {0, 1, "0.0"},          {1234567.25, 1, "1,234,567.3"}, {999.95, 1, "1,000.0"},
        {1023.5, 0, "1,024"},   {15.0 / 1024, 0, "0"},          {123456789, 0, "123,456,789"},
        {0.05, 1, "0.1"},       {100, 0, "100"},                {-1500.5, 0, "-1,501"},
    };
    // The third argument is the group separator and the fourth the decimal mark. Halves round away
    // from zero, 1023.5 to 1,024 and -1500.5 to -1,501, unlike ScaledFontHeight's ties to even;
    // 999.95 at one place carries into a new group.
    for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.value, c.decimals, ",", "."), c.text) << c.value;
    EXPECT_EQ(FormatNumber(1234567.25, 1, ".", ","), "1.234.567,3");
    EXPECT_EQ(FormatDateTime({2026, 3, 7, 9, 5, 4}), "07/03/26 - 09:05:04");
}
