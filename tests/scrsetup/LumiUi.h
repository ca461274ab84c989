#pragma once
// What the end-to-end tests of Lumisetter need beyond the shared UI helper:
// the prefix's Windows directory kept as it was, the saver's files made in a
// working folder, and reading or driving the dialog as a person would.
#include <windows.h>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Uia.h"

namespace lumi {

inline constexpr std::array<const char*, 7> kSaverFiles = {
    "nodewisp.scr", "pic00.bmp", "pic01.bmp", "pic02.bmp", "pic03.bmp", "pic04.bmp", "pic05.bmp",
};
inline constexpr const char* kCaption = "Quellmark Graphworks Screen Saver Installer";
inline constexpr int kRemove = 1001;
inline constexpr int kProgress = 1000;

std::string Program();
std::string WindowsDir();
std::string WindowsPath(const std::string& name);
bool Exists(const std::string& path);

// Takes the seven names out of the Windows directory for the test and, at the
// end, removes whatever the test left under them and puts back what was there.
class TWindowsDirGuard {
public:
    TWindowsDirGuard();
    ~TWindowsDirGuard();
    TWindowsDirGuard(const TWindowsDirGuard&) = delete;
    TWindowsDirGuard& operator=(const TWindowsDirGuard&) = delete;

private:
    struct TSaved {
        std::string name;
        std::vector<unsigned char> bytes;
        DWORD attributes;
    };
    std::vector<TSaved> saved_;
};

// Distinct contents for each of the seven files; "pic00.bmp" is empty and
// "nodewisp.scr" is far larger than the copy buffer.
std::map<std::string, std::vector<unsigned char>> SaverContents();
// Writes the contents into `folder`, leaving out `missing` (if any).
bool WriteSaverFiles(const std::string& folder, const std::map<std::string, std::vector<unsigned char>>& contents,
                     const std::string& missing = "");

// A running Lumisetter and its main dialog.
class TLumisetter {
public:
    // Starts the program in `workingFolder` and waits for its dialog.
    bool Start(const std::string& workingFolder);
    HWND Dialog() const { return dialog_; }
    uia::TProcess& Process() { return process_; }

    std::string Text(int id) const;
    bool Enabled(int id) const;
    int ProgressPos() const;
    void Press(int id) const;
    // Chooses an item of the system menu as a click on it would.
    void SystemCommand(WPARAM command) const;
    // Waits for a button to read `text`.
    bool WaitForText(int id, const std::string& text, int timeoutMs = 10000) const;
    // The next message box of the program, with the application's name as its caption.
    std::optional<uia::TMessageBox> WaitForBox(int timeoutMs = 10000) const;
    std::optional<DWORD> WaitForEnd(int timeoutMs = 15000) { return process_.Wait(timeoutMs); }

private:
    uia::TProcess process_;
    HWND dialog_ = nullptr;
};

} // namespace lumi
