#pragma once
// The environment queries of the installer and the uninstaller: where the
// program lies, the special folders, free space, the screen, and showing a
// catalogue message in a real message box.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "PathTokens.h"

namespace zwin {

struct TEnvironment {
    std::string SourceRoot;  // folder of the running program, trailing backslash
    double FormScale = 1.0;
    int ScreenWidth = 0;
};

// The full path of the running program in code page 1252: by its short name
// where the code page cannot hold the long one; "" when neither can be held.
std::string ModuleFileName();
// The program's command-line arguments after its own name, as the system splits them.
std::vector<std::wstring> CommandLineArguments();
int ScreenPixelsPerInch();
TEnvironment InitEnvironment(int pixelsPerInch);

std::string GetProgramFilesDir();
std::string GetSystemFolder(int kind);
zpkg::TFolderQueries SystemFolderQueries();

// Free bytes of drive 1 = A, 2 = B, ...; -1 when the drive cannot be queried.
std::int64_t DriveFreeBytes(int driveNumber);

// The file's whole content, opened read-only with writers denied; nullopt
// when it cannot be opened or read.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path);

// Shows the message box for a catalogue entry, owned by the thread's active
// window, and returns the button pressed (IDOK, IDCANCEL, IDYES, IDNO).
int ShowMessage(const zpkg::TMessageSpec& spec);

} // namespace zwin
