/*
 * Answers the environment queries straight from the system: each text is narrowed from UTF-16 to
 * code page 1252, and a path the code page cannot hold, or a failed call, yields "", -1 or nullopt
 * rather than a damaged text. SystemFolderQueries wraps GetProgramFilesDir and GetSystemFolder for
 * zpkg, and ShowMessage turns a catalogue entry's button and icon choices into message-box flags.
 */
#include "WinEnviro.h"

#include <shellapi.h>

#include "WinHandle.h"
#include "WinText.h"

namespace zwin {

std::string ModuleFileName() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        // A truncated name comes back with n equal to the buffer size, so the buffer doubles until
        // n is smaller: a 300-character path fails at 260 and fits at 520.
        DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return std::string();
        if (n < buffer.size()) {
            buffer.resize(n);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    if (auto text = Narrow(buffer)) return *text;
    // A folder whose name the code page cannot hold is reached by its short
    // name, plain ASCII where the volume keeps short names; without one the
    // program has no name that its files can be opened by.
    std::wstring shortName(buffer.size() + 1, L'\0');
    DWORD n = GetShortPathNameW(buffer.c_str(), shortName.data(), static_cast<DWORD>(shortName.size()));
    if (n >= shortName.size()) {
        // Too small: n is the room it needs.
        shortName.resize(n);
        n = GetShortPathNameW(buffer.c_str(), shortName.data(), static_cast<DWORD>(shortName.size()));
    }
    // A second answer still too large, or zero for a failure, gives "" rather than a cut path.
    if (n == 0 || n >= shortName.size()) return std::string();
    shortName.resize(n);
    return Narrow(shortName).value_or(std::string());
}

int ScreenPixelsPerInch() {
    WindowDc dc;
    // Without a screen device context, 96 pixels per inch is assumed.
    return dc.Get() ? GetDeviceCaps(dc.Get(), LOGPIXELSY) : 96;
}

TEnvironment InitEnvironment(int pixelsPerInch) {
    TEnvironment env;
    env.SourceRoot = zpkg::ExtractFilePath(ModuleFileName());
    env.FormScale = zpkg::FormScaleFromDpi(pixelsPerInch);
    WindowDc dc;
    env.ScreenWidth = dc.Get() ? GetDeviceCaps(dc.Get(), HORZRES) : 0;
    return env;
}

std::string GetProgramFilesDir() {
    UniqueRegKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion", 0, KEY_READ, key.Put()) !=
        ERROR_SUCCESS)
        return std::string();
    DWORD type = 0, bytes = 0;
    // The first query only measures: it asks for the type and byte size, and anything but a
    // non-empty string type ends the lookup.
    if (RegQueryValueExW(key.Get(), L"ProgramFilesDir", nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ) || bytes == 0)
        return std::string();
    // One character more than the bytes hold leaves a terminator even when the stored value lacks
    // one; for "C:\Program Files" stored as 34 bytes the buffer has 18 characters and wcsnlen
    // trims it to 16.
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(key.Get(), L"ProgramFilesDir", nullptr, &type, reinterpret_cast<BYTE*>(value.data()),
                         &bytes) != ERROR_SUCCESS)
        return std::string();
    value.resize(wcsnlen(value.c_str(), value.size()));
    // An empty value gives no base folder rather than the root of the drive.
    auto text = Narrow(value);
    if (!text || text->empty()) return std::string();
    return zpkg::AddBackslash(*text, "");
}

std::vector<std::wstring> CommandLineArguments() {
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> out;
    // Index 0 is the program's own name and is skipped; a failed split gives an empty list.
    for (int i = 1; args && i < count; ++i) out.push_back(args[i]);
    if (args) LocalFree(args);
    return out;
}

// kind 0 is the Windows folder, 1 the system folder, 2 the temporary folder; any other value gives
// "".
std::string GetSystemFolder(int kind) {
    wchar_t buffer[260] = {};
    UINT n = 0;
    switch (kind) {
    case 0: n = GetWindowsDirectoryW(buffer, 259); break;
    case 1: n = GetSystemDirectoryW(buffer, 259); break;
    case 2: n = GetTempPathW(259, buffer); break;
    default: return std::string();
    }
    // Passing 259 for a 260-character buffer means a path too long to fit reports its needed size,
    // 260 or more, which is refused here.
    if (n == 0 || n >= 260) return std::string();
    auto text = Narrow(std::wstring(buffer, n));
    return text ? *text : std::string();
}

zpkg::TFolderQueries SystemFolderQueries() {
    return zpkg::TFolderQueries{[] { return GetProgramFilesDir(); }, [](int kind) { return GetSystemFolder(kind); }};
}

std::int64_t DriveFreeBytes(int driveNumber) {
    if (driveNumber < 1 || driveNumber > 26) return -1;
    wchar_t root[] = L"A:\\";
    root[0] = static_cast<wchar_t>(L'A' + driveNumber - 1);
    // A drive without a medium must not bring up the system's critical-error box.
    UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS);
    ULARGE_INTEGER available{}, total{}, totalFree{};
    BOOL ok = GetDiskFreeSpaceExW(root, &available, &total, &totalFree);
    SetErrorMode(oldMode);
    if (!ok) return -1;
    // The bytes free to this user are taken, and clamped so that an unsigned count above INT64_MAX
    // cannot turn negative.
    return available.QuadPart > static_cast<ULONGLONG>(INT64_MAX) ? INT64_MAX
                                                                   : static_cast<std::int64_t>(available.QuadPart);
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path) {
    UniqueFile file(CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) return std::nullopt;
    LARGE_INTEGER size{};
    // Files over 0x7FFFFFFF bytes are refused, keeping the size within a positive 32-bit count.
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart > 0x7FFFFFFF) return std::nullopt;
    std::vector<std::uint8_t> data(static_cast<std::size_t>(size.QuadPart));
    std::size_t done = 0;
    while (done < data.size()) {
        DWORD got = 0;
        // At most 1 MiB per read: a 2.5 MiB file takes reads of 1, 1 and 0.5 MiB; a read that
        // gives 0 bytes before the counted size is reached fails the whole read rather than
        // looping forever.
        DWORD want = static_cast<DWORD>(std::min<std::size_t>(data.size() - done, 1 << 20));
        if (!ReadFile(file.Get(), data.data() + done, want, &got, nullptr) || got == 0) return std::nullopt;
        done += got;
    }
    return data;
}

int ShowMessage(const zpkg::TMessageSpec& spec) {
    UINT flags = 0;
    switch (spec.Buttons) {
    case zpkg::TButtons::Ok: flags |= MB_OK; break;
    case zpkg::TButtons::OkCancel: flags |= MB_OKCANCEL; break;
    case zpkg::TButtons::YesNo: flags |= MB_YESNO; break;
    case zpkg::TButtons::YesNoCancel: flags |= MB_YESNOCANCEL; break;
    }
    switch (spec.Icon) {
    case zpkg::TIcon::None: break;
    case zpkg::TIcon::Error: flags |= MB_ICONERROR; break;
    case zpkg::TIcon::Warning: flags |= MB_ICONWARNING; break;
    case zpkg::TIcon::Question: flags |= MB_ICONQUESTION; break;
    case zpkg::TIcon::Information: flags |= MB_ICONINFORMATION; break;
    }
    // Only 2 moves the default to the second button; any other value leaves the first.
    if (spec.DefaultButton == 2) flags |= MB_DEFBUTTON2;
    // The owner is whichever window of this thread is active, or none; the result is 0 when the
    // box could not be shown.
    return MessageBoxW(GetActiveWindow(), Widen(spec.Text).c_str(), Widen(spec.Caption).c_str(), flags);
}

} // namespace zwin
