/*
 * Helpers for the end-to-end installer tests. TWindowsDirGuard saves and removes each of the seven
 * saver files in the Windows directory when built, and puts them back when destroyed.
 * SaverContents and WriteSaverFiles build a working folder for the installer to copy from.
 * TLumisetter starts the program there, finds its dialog within the process and reads or presses
 * its controls by id, polling with time limits because the program runs on its own.
 */
#include "LumiUi.h"

#include <commctrl.h>

#include <chrono>
#include <thread>

#include "WinTestUtil.h"

namespace lumi {

// The first command-line argument, passed through wintest::WinePath.
std::string Program() { return wintest::WinePath(wintest::Args().at(0)); }

std::string WindowsDir() {
    wchar_t buffer[MAX_PATH] = {};
    const UINT n = GetWindowsDirectoryW(buffer, MAX_PATH);
    // Keeps the n characters the call reports and converts them with uia::Cp1252.
    return uia::Cp1252(std::wstring(buffer, n));
}

std::string WindowsPath(const std::string& name) { return WindowsDir() + "\\" + name; }

bool Exists(const std::string& path) { return GetFileAttributesW(uia::Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

namespace {

// Removes a file (read-only or not) or an empty folder of that name.
void RemoveName(const std::string& path) {
    const std::wstring wide = uia::Wide(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveDirectoryW(wide.c_str());
        return;
    }
    // Clearing the attributes first lets read-only files be deleted too.
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(wide.c_str());
}

} // namespace

TWindowsDirGuard::TWindowsDirGuard() {
    for (const char* name : kSaverFiles) {
        const std::string path = WindowsPath(name);
        const DWORD attributes = GetFileAttributesW(uia::Wide(path).c_str());
        // Only files are saved and removed; a missing name is skipped, and so is a folder, which
        // is left where it is.
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        saved_.push_back({name, wintest::ReadFileBytes(path), attributes});
        RemoveName(path);
    }
}

// Removes whatever the test left under the seven names, then writes back each saved file.
// Attributes come after the bytes, so a read-only file can still be written first.
TWindowsDirGuard::~TWindowsDirGuard() {
    for (const char* name : kSaverFiles) RemoveName(WindowsPath(name));
    for (const auto& s : saved_) {
        const std::string path = WindowsPath(s.name);
        wintest::WriteFileBytes(path, s.bytes);
        SetFileAttributesW(uia::Wide(path).c_str(), s.attributes);
    }
}

// nodewisp.scr has 70001 bytes, and each later size is size / 3 + 17: 23350 (forced to 0 for
// pic00.bmp), 7800, 2617, 889, 313 and 121. The seed steps 1, 3, 5 and onward, so no two files
// match.
std::map<std::string, std::vector<unsigned char>> SaverContents() {
    std::map<std::string, std::vector<unsigned char>> contents;
    std::size_t size = 70001;
    unsigned seed = 1;
    for (const char* name : kSaverFiles) {
        std::vector<unsigned char> bytes(std::string(name) == "pic00.bmp" ? 0 : size);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<unsigned char>((i * seed + seed * 13 + i / 509) & 0xFF);
        contents[name] = std::move(bytes);
        size = size / 3 + 17;
        seed += 2;
    }
    return contents;
}

// Stops at the first write that fails and returns false.
bool WriteSaverFiles(const std::string& folder, const std::map<std::string, std::vector<unsigned char>>& contents,
                     const std::string& missing) {
    for (const auto& [name, bytes] : contents)
        if (name != missing && !wintest::WriteFileBytes(folder + "\\" + name, bytes)) return false;
    return true;
}

bool TLumisetter::Start(const std::string& workingFolder) {
    if (!process_.Start(Program(), "", workingFolder)) return false;
    // Waits up to 15 s for a standard dialog-class window with the installer's caption that
    // belongs to the started process.
    dialog_ = uia::WaitForWindow(std::string(kCaption), "#32770", process_.Pid(), 15000);
    return dialog_ != nullptr;
}

std::string TLumisetter::Text(int id) const { return uia::WindowText(GetDlgItem(dialog_, id)); }

bool TLumisetter::Enabled(int id) const { return IsWindowEnabled(GetDlgItem(dialog_, id)) != FALSE; }

int TLumisetter::ProgressPos() const {
    return static_cast<int>(SendMessageW(GetDlgItem(dialog_, kProgress), PBM_GETPOS, 0, 0));
}

void TLumisetter::Press(int id) const { uia::Press(GetDlgItem(dialog_, id)); }

// Posted, so the call returns without waiting for the dialog to handle the command.
void TLumisetter::SystemCommand(WPARAM command) const { PostMessageW(dialog_, WM_SYSCOMMAND, command, 0); }

// Checks the text every 50 ms until it matches, or returns false once the deadline has passed.
bool TLumisetter::WaitForText(int id, const std::string& text, int timeoutMs) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Text(id) != text) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

std::optional<uia::TMessageBox> TLumisetter::WaitForBox(int timeoutMs) const {
    // Message boxes carry the caption "Lumisetter", unlike the main dialog's kCaption.
    return uia::ReadMessageBox(uia::WaitForWindow(std::string("Lumisetter"), "#32770", process_.Pid(), timeoutMs));
}

} // namespace lumi
