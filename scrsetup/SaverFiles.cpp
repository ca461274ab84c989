#include "SaverFiles.h"

#include <windows.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <optional>

#include "BufferedFile.h"
#include "WinText.h"

std::string WindowsDirectory() {
    wchar_t buffer[512] = {};
    const UINT n = GetWindowsDirectoryW(buffer, 512);
    // 0 is a failure; a result of 512 or more is the size the path would need.
    if (n == 0 || n >= 512) return std::string();
    return zwin::Narrow(std::wstring(buffer, n)).value_or(std::string());
}

std::string WindowsDirPath(const std::string& windowsDir, const std::string& name) {
    if (windowsDir.empty()) return std::string();
    return windowsDir + "\\" + name;
}

bool SaverInstalled(const std::string& windowsDir) {
    for (const char* name : kSaverFiles) {
        CBufferedFile file;
        if (file.OpenRead(WindowsDirPath(windowsDir, name))) {
            file.Close();
            return true;
        }
    }
    return false;
}

TCopyResult CopySaverFile(const std::string& source, const std::string& destination) {
    CBufferedFile in;
    if (!in.OpenRead(source)) return TCopyResult::SourceOpenFailed;
    CBufferedFile out;
    if (!out.Create(destination)) return TCopyResult::DestinationCreateFailed;

    const std::int64_t size = in.Seek(0, CBufferedFile::kSeekEnd);
    // A size that cannot be found or held in memory is a failed read.
    if (size < 0 || static_cast<std::uint64_t>(size) > std::numeric_limits<std::size_t>::max() ||
        in.Seek(0, CBufferedFile::kSeekBegin) != 0)
        return TCopyResult::ReadFailed;
    const auto count = static_cast<std::size_t>(size);
    std::unique_ptr<unsigned char[]> data(new (std::nothrow) unsigned char[count == 0 ? 1 : count]);
    if (!data) return TCopyResult::ReadFailed;
    if (in.Read(data.get(), count) < count) return TCopyResult::ReadFailed;
    if (out.Write(data.get(), count) < count) return TCopyResult::WriteFailed;
    data.reset();
    in.Close();
    // The last part of the file is written out only here; losing it is a failed write.
    if (!out.Close()) return TCopyResult::WriteFailed;
    return TCopyResult::Copied;
}

float AddProgressStep(float value) {
    // The x87 unit would keep the sum in extended precision and end at
    // 99.99999904; a store to a float in memory rounds it to single precision.
    volatile float sum = value + kProgressStep;
    return sum;
}
