// The buffered file and the per-file steps of the saver's installer, in-process
// on real files of the Wine prefix.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "BufferedFile.h"
#include "SaverFiles.h"
#include "Uia.h"
#include "WinTestUtil.h"

namespace {

// The i / 251 term moves the sequence by one every 251 bytes, so unlike i * 31 alone it does not
// repeat every 256 bytes. A block written at the wrong offset then differs from the expected
// bytes.
std::vector<unsigned char> Pattern(std::size_t size, unsigned seed) {
    std::vector<unsigned char> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>((i * 31 + seed * 7 + i / 251) & 0xFF);
    return bytes;
}

// The size the file system reports, whatever a writer still holds back.
long long SizeOnDisk(const std::string& path) {
    // Joins the high and low 32-bit halves of the size; -1 means the attributes could not be read.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(uia::Wide(path).c_str(), GetFileExInfoStandard, &data)) return -1;
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Also true for folders, which the installed-check test relies on.
bool Exists(const std::string& path) { return GetFileAttributesW(uia::Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(BufferedFile, CopiesFilesOfEverySizeByteForByte) {
    wintest::TempFolder folder("lumicopy");
    // Around the buffer's size, and far above it.
    for (std::size_t size : {0u, 1u, 4095u, 4096u, 4097u, 12289u, 70000u}) {
        SCOPED_TRACE(size);
        const auto bytes = Pattern(size, static_cast<unsigned>(size));
        const std::string source = folder / "source.bin";
        const std::string destination = folder / "destination.bin";
        ASSERT_TRUE(wintest::WriteFileBytes(source, bytes));
        // A longer file already there is overwritten, not merged.
        ASSERT_TRUE(wintest::WriteFileBytes(destination, Pattern(size + 5000, 99)));
        EXPECT_EQ(CopySaverFile(source, destination), TCopyResult::Copied);
        EXPECT_EQ(wintest::ReadFileBytes(destination), bytes);
        // The old destination was 5000 bytes longer, so a copy that did not truncate would leave a
        // tail; the size on disk catches it.
        EXPECT_EQ(SizeOnDisk(destination), static_cast<long long>(size));
    }
}

TEST(BufferedFile, EachCopyFailureNamesItsStep) {
    wintest::TempFolder folder("lumifail");
    const std::string source = folder / "pic00.bmp";
    ASSERT_TRUE(wintest::WriteFileBytes(source, Pattern(6000, 1)));
    const std::string small = folder / "pic01.bmp";
    ASSERT_TRUE(wintest::WriteFileBytes(small, Pattern(100, 2)));
    struct Case {
        const char* what;
        std::string source;
        std::string destination;
        TCopyResult expected;
    };
    const Case cases[] = {
        {"missing source", folder / "none.bmp", folder / "out.bmp", TCopyResult::SourceOpenFailed},
        {"destination folder missing", source, folder / "none\\out.bmp", TCopyResult::DestinationCreateFailed},
        {"no Windows directory", source, WindowsDirPath("", "pic00.bmp"), TCopyResult::DestinationCreateFailed},
        // A full device takes the file but none of its bytes: large files fail
        // on the write, small ones only when close writes out the buffer.
        {"full device, large file", source, "Z:\\dev\\full", TCopyResult::WriteFailed},
        {"full device, small file", small, "Z:\\dev\\full", TCopyResult::WriteFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CopySaverFile(c.source, c.destination), c.expected);
    }
    // The missing source failed before out.bmp was made, so the source is opened before the
    // destination is created.
    EXPECT_FALSE(Exists(folder / "out.bmp"));

    // A kernel attribute file claims a full page but yields a few bytes: the
    // read falls short after the destination was made, and that stays.
    const std::string shortSource = "Z:\\sys\\devices\\system\\cpu\\online";
    ASSERT_TRUE(Exists(shortSource));
    EXPECT_EQ(CopySaverFile(shortSource, folder / "out.bmp"), TCopyResult::ReadFailed);
    EXPECT_TRUE(Exists(folder / "out.bmp"));
}

// With a 4096-byte buffer: 100 bytes stay buffered, and the size stays 0. The 5000-byte write adds
// 3996 to fill the buffer and flushes it, then writes the other 1004 directly, giving 5100. The
// last 10 bytes wait until Close.
TEST(BufferedFile, WritesWaitInTheBufferUntilItIsFull) {
    wintest::TempFolder folder("lumiwrite");
    const std::string path = folder / "out.bin";
    const auto bytes = Pattern(5110, 3);
    CBufferedFile file;
    ASSERT_TRUE(file.Create(path));
    EXPECT_EQ(file.Path(), path);
    EXPECT_EQ(file.Write(bytes.data(), 100), 100u);
    EXPECT_EQ(SizeOnDisk(path), 0);
    // Fills the buffer (4096 in all), writes it out, and the rest goes straight to the file.
    EXPECT_EQ(file.Write(bytes.data() + 100, 5000), 5000u);
    EXPECT_EQ(SizeOnDisk(path), 5100);
    EXPECT_EQ(file.Write(bytes.data() + 5100, 10), 10u);
    EXPECT_EQ(SizeOnDisk(path), 5100);
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    // Close clears the path as well as the handle.
    EXPECT_TRUE(file.Path().empty());
    EXPECT_EQ(wintest::ReadFileBytes(path), bytes);
}

TEST(BufferedFile, ReadsOfAnySizeFollowTheFile) {
    wintest::TempFolder folder("lumiread");
    const std::string path = folder / "in.bin";
    const auto bytes = Pattern(20000, 4);
    ASSERT_TRUE(wintest::WriteFileBytes(path, bytes));
    CBufferedFile file;
    ASSERT_TRUE(file.OpenRead(path));
    std::vector<unsigned char> got(bytes.size() + 100);
    std::size_t at = 0;
    // Small reads come from the buffer, reads above its size straight from the file.
    for (std::size_t count : {10u, 5000u, 3u, 4096u, 4093u, 1u, 10000u}) {
        SCOPED_TRACE(count);
        const std::size_t expected = std::min(count, bytes.size() - at);
        EXPECT_EQ(file.Read(got.data() + at, count), expected);
        at += expected;
        // The current position counts the bytes handed out, not how far the buffer has read ahead
        // in the file.
        EXPECT_EQ(file.Seek(0, CBufferedFile::kSeekCurrent), static_cast<std::int64_t>(at));
    }
    got.resize(at);
    EXPECT_EQ(got, bytes);
    EXPECT_EQ(file.Read(got.data(), 10), 0u);
}

TEST(BufferedFile, SeeksReportThePositionOrMinusOne) {
    wintest::TempFolder folder("lumiseek");
    const std::string path = folder / "in.bin";
    const auto bytes = Pattern(9000, 5);
    ASSERT_TRUE(wintest::WriteFileBytes(path, bytes));
    CBufferedFile file;
    ASSERT_TRUE(file.OpenRead(path));
    EXPECT_EQ(file.Seek(0, CBufferedFile::kSeekEnd), 9000);
    EXPECT_EQ(file.Seek(0, CBufferedFile::kSeekBegin), 0);
    unsigned char one = 0;
    ASSERT_EQ(file.Read(&one, 1), 1u);
    // Seeking after a buffered read must drop the buffer, or the next read would return the byte
    // after the first instead of the last.
    EXPECT_EQ(file.Seek(-1, CBufferedFile::kSeekEnd), 8999);
    ASSERT_EQ(file.Read(&one, 1), 1u);
    EXPECT_EQ(one, bytes[8999]);
    EXPECT_EQ(file.LastError(), CBufferedFile::kNoError);
    // An origin outside begin, current and end, or a position before the start, gives -1; the
    // first of these also sets kErrSeek.
    EXPECT_EQ(file.Seek(0, 3), -1);
    EXPECT_EQ(file.LastError(), CBufferedFile::kErrSeek);
    EXPECT_EQ(file.Seek(-1, CBufferedFile::kSeekBegin), -1);
}

// Create cuts the 3000-byte file to nothing and opens it for writing only, so a read returns 0 and
// records kErrRead.
TEST(BufferedFile, CreateEmptiesTheFileAndOpensItWriteOnly) {
    wintest::TempFolder folder("lumicreate");
    const std::string path = folder / "out.bin";
    ASSERT_TRUE(wintest::WriteFileBytes(path, Pattern(3000, 6)));
    CBufferedFile file;
    ASSERT_TRUE(file.Create(path));
    EXPECT_EQ(SizeOnDisk(path), 0);
    unsigned char byte = 0;
    EXPECT_EQ(file.Read(&byte, 1), 0u);
    EXPECT_EQ(file.LastError(), CBufferedFile::kErrRead);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(GetFileAttributesW(uia::Wide(path).c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
}

// A failed OpenRead reports exactly 100000; the other error codes lie above it.
TEST(BufferedFile, FailuresKeepTheirNumbersFrom100000) {
    wintest::TempFolder folder("lumierr");
    CBufferedFile file;
    EXPECT_FALSE(file.OpenRead(folder / "none.bin"));
    EXPECT_EQ(file.LastError(), 100000);
    EXPECT_FALSE(file.Create(folder / "none\\none.bin"));
    EXPECT_EQ(file.LastError(), CBufferedFile::kErrCreate);
    EXPECT_GT(CBufferedFile::kErrCreate, 100000);

    // The three bytes fit in the buffer, so the write succeeds and only the flush in Close meets
    // the full device.
    ASSERT_TRUE(file.Create("Z:\\dev\\full"));
    EXPECT_EQ(file.Write("abc", 3), 3u);
    EXPECT_FALSE(file.Close());
    EXPECT_EQ(file.LastError(), CBufferedFile::kErrWrite);
}

// Neither an empty folder nor an empty directory name counts as installed, and each of the seven
// names counts on its own, even as an empty file.
TEST(SaverFiles, AnyOneOfTheSevenCountsAsInstalled) {
    wintest::TempFolder folder("lumiinst");
    EXPECT_FALSE(SaverInstalled(folder.Path()));
    EXPECT_FALSE(SaverInstalled(""));
    // A folder of the same name is not the saver's file.
    ASSERT_TRUE(CreateDirectoryW(uia::Wide(folder / "pic01.bmp").c_str(), nullptr));
    EXPECT_FALSE(SaverInstalled(folder.Path()));
    for (const char* name : kSaverFiles) {
        SCOPED_TRACE(name);
        const std::string path = WindowsDirPath(folder.Path(), name);
        EXPECT_EQ(path, folder / name);
        // The folder created above already holds this name, so no file can be written there.
        if (path == folder / "pic01.bmp") continue;
        ASSERT_TRUE(wintest::WriteFileBytes(path, {}));
        EXPECT_TRUE(SaverInstalled(folder.Path()));
        ASSERT_TRUE(DeleteFileW(uia::Wide(path).c_str()));
    }
}

// Another program (a running saver, a picture editor) may hold one of the
// files open for writing; what it lets others do decides what still works.
TEST(SaverFiles, AFileAnotherProgramHoldsOpenForWritingStillCounts) {
    wintest::TempFolder folder("lumiheld");
    const std::string path = WindowsDirPath(folder.Path(), "pic03.bmp");
    struct Case {
        const char* what;
        DWORD share;
        bool installed;
        TCopyResult copy;
    };
    const Case cases[] = {
        {"holder shares reading and writing", FILE_SHARE_READ | FILE_SHARE_WRITE, true, TCopyResult::Copied},
        // Seen, but not overwritten while that program keeps others from writing.
        {"holder shares reading only", FILE_SHARE_READ, true, TCopyResult::DestinationCreateFailed},
        {"holder shares nothing", 0, false, TCopyResult::DestinationCreateFailed},
    };
    const std::string source = folder / "source.bmp";
    const auto bytes = Pattern(5000, 8);
    ASSERT_TRUE(wintest::WriteFileBytes(source, bytes));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case writes the held file again, since the case before it deleted the file.
        ASSERT_TRUE(wintest::WriteFileBytes(path, Pattern(100, 9)));
        {
            zwin::UniqueFile holder(CreateFileW(uia::Wide(path).c_str(), GENERIC_WRITE, c.share, nullptr,
                                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            ASSERT_TRUE(holder.Valid());
            EXPECT_EQ(SaverInstalled(folder.Path()), c.installed);
            EXPECT_EQ(CopySaverFile(source, path), c.copy);
        }
        if (c.copy == TCopyResult::Copied) {
            EXPECT_EQ(wintest::ReadFileBytes(path), bytes);
        }
        ASSERT_TRUE(DeleteFileW(uia::Wide(path).c_str()));
    }
}

TEST(SaverFiles, SevenStepsGiveTheBarPositions) {
    float progress = 0.0f;
    std::vector<int> positions;
    for (std::size_t i = 0; i < kSaverFiles.size(); ++i) {
        progress = AddProgressStep(progress);
        positions.push_back(static_cast<int>(progress));
    }
    EXPECT_EQ(positions, (std::vector<int>{14, 28, 42, 57, 71, 85, 100}));
    EXPECT_EQ(progress, 100.0f);
}

} // namespace
