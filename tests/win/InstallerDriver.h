#pragma once
// Makes installer discs with the real Empacotar.exe and drives the disc's
// Instalar.exe through its windows, as a person does.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Uia.h"
#include "WinTestUtil.h"

namespace wintest {

// A staged package and the disc Empacotar.exe makes of it. The programs are
// taken from the test's arguments: Empacotar.exe, Instalar.exe, Purgex.exe.
class TDiscMaker {
public:
    explicit TDiscMaker(const std::string& name);
    // Stages `files` (path relative to the staging root, with "\" -> content)
    // and builds the disc from `manifest`, whose [Group] Source is "stage".
    // Returns the disc folder, or "" when the build failed.
    std::string Build(const std::string& manifest, const std::map<std::string, std::string>& files);
    const std::string& Work() const { return work_.Path(); }
    std::string LastOutput;
    // Last-write times (UTC) of staged files, by relative path; the others
    // get one fixed date long past.
    std::map<std::string, SYSTEMTIME> Dates;

private:
    TempFolder dist_;
    TempFolder work_;
    int builds_ = 0;
};

class TInstaller {
public:
    // Starts the disc's installer and waits for its main window.
    bool Start(const std::string& disc);
    // A disc in a folder whose name code page 1252 may not hold.
    bool Start(const std::wstring& disc);
    // Starts the disc's installer without waiting for its main window (a
    // question may come first); WaitMain then waits for it.
    bool Launch(const std::string& disc);
    bool WaitMain();
    HWND Main() const { return main_; }
    DWORD Pid() const { return process_.Pid(); }
    std::string LabelStartingWith(const std::string& prefix) const;
    std::optional<uia::TControl> Control(const std::string& className, int index = 0) const;
    std::string Destination() const;
    void TypeDestination(const std::string& text);
    void PressButton(const std::string& caption, HWND window = nullptr);
    // Waits for a message box of the installer and returns what it shows.
    std::optional<uia::TMessageBox> WaitBox(const std::string& caption, int timeoutMs = 15000);
    // Waits for a box, checks its text, and presses `button`.
    void Answer(const std::string& caption, const std::string& text, int button);
    // Types a destination that does not exist yet, presses "&Instalar",
    // agrees to make it and takes the success message of the copy.
    void CopyInto(const std::string& destination, const std::string& displayName);
    // The overwrite prompt: picks choice `index` and presses its button.
    bool AnswerOverwrite(int index, int timeoutMs = 15000);
    // A visible form of the installer (not the main window) that has a
    // button `caption`, or nullptr at the time-out.
    HWND WaitFormWith(const std::string& caption, int timeoutMs = 15000);
    // The completion form that follows a complete copy, or nullptr.
    HWND WaitFinal(int timeoutMs = 15000) { return WaitFormWith("&Finalizar", timeoutMs); }
    // Presses "&Finalizar" on the completion form, the start-file box
    // checked or cleared as `runStartFile` says (left alone when nullopt).
    bool Finish(std::optional<bool> runStartFile = std::nullopt);
    std::optional<DWORD> WaitExit(int timeoutMs = 15000) { return process_.Wait(timeoutMs); }
    void Kill() { process_.Kill(); }

private:
    uia::TProcess process_;
    HWND main_ = nullptr;
};

// A message box of process `pid`; waiting for one, checking its text and pressing `button`.
std::optional<uia::TMessageBox> WaitBoxOf(DWORD pid, const std::string& caption, int timeoutMs);
void AnswerBoxOf(DWORD pid, const std::string& caption, const std::string& text, int button);

// The uninstaller as the system's list of programs starts it, and its windows.
class TUninstaller {
public:
    // Runs a command line "\"program\" arguments" as the list of programs does.
    bool Run(const std::string& command);
    DWORD Pid() const { return process_.Pid(); }
    std::optional<uia::TMessageBox> WaitBox(const std::string& caption, int timeoutMs = 15000);
    // Waits for a box, checks its text, and presses `button`.
    void Answer(const std::string& caption, const std::string& text, int button);
    // The main window "Desinstalador Marvolent v1.2" and the failure summary.
    HWND Main(int timeoutMs = 15000);
    HWND Summary(int timeoutMs = 15000);
    std::optional<DWORD> WaitExit(int timeoutMs = 15000) { return process_.Wait(timeoutMs); }
    void Kill() { process_.Kill(); }

private:
    uia::TProcess process_;
};

// A program run to its end while its windows are watched: the exit code
// (nullopt at the time-out) and the most windows it showed at once.
struct TWatchedRun {
    std::optional<DWORD> Code;
    int MostWindows = 0;
};
// `command` as the list of programs runs it: "\"program\" arguments".
TWatchedRun RunWatched(const std::string& command, int timeoutMs = 60000);

// The "UninstallString" of the uninstall entry `name`, as the list of programs reads it.
std::optional<std::string> UninstallCommand(const std::string& name);

// A test of the installer's windows: C:\ZTeste is made afresh for it and
// removed after it, and the installer it started is ended if still running.
class TInstallerTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    TInstaller installer;
};

// Text of message 33, 12, 5 and 15 as the installer shows them.
std::string SuccessText(const std::string& name);
std::string MissingFolderText(const std::string& folder);
std::string ExistingFolderText(const std::string& folder);
std::string CopyFailedText(const std::string& destination);

// MS-DOS date-time of a file's last write, local time of that date.
std::uint32_t DosDateOf(const std::string& path);
bool Exists(const std::string& path);
std::string Content(const std::string& path);

} // namespace wintest
