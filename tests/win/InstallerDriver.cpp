/*
 * Builds installer discs by staging files and running the packager, then drives the installer and
 * uninstaller by finding their windows by caption, class and process id and pressing their
 * controls. TDiscMaker copies three programs from the test arguments into its dist folder once.
 * Each Build then gets a numbered folder under work_: it stages the files with fixed write times,
 * writes a manifest that names the dist installer, and runs the packager. TInstaller needs Start,
 * or Launch then WaitMain, before any call that reads main_. Free helpers give the expected
 * message texts, MS-DOS file times and a run that counts visible windows.
 */
#include "InstallerDriver.h"

#include "SystemState.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace wintest {

// Argument i is copied under names[i], so Args() needs at least three entries; at() throws
// otherwise.
TDiscMaker::TDiscMaker(const std::string& name) : dist_(name + "-dist"), work_(name) {
    const char* names[] = {"Empacotar.exe", "Instalar.exe", "Purgex.exe"};
    for (int i = 0; i < 3; ++i)
        CopyFileW(uia::Wide(WinePath(Args().at(static_cast<std::size_t>(i)))).c_str(), uia::Wide(dist_ / names[i]).c_str(),
                  FALSE);
}

std::string TDiscMaker::Build(const std::string& manifest, const std::map<std::string, std::string>& files) {
    // builds_ is pre-incremented, so the first build goes to "build1" and discs from earlier
    // builds stay in place.
    const std::string root = work_ / ("build" + std::to_string(++builds_));
    CreateDirectoryW(uia::Wide(root).c_str(), nullptr);
    const std::string stage = root + "\\stage";
    CreateDirectoryW(uia::Wide(stage).c_str(), nullptr);
    // For "a\b\c.txt" the inner loop cuts at each backslash, making "stage\a" and then "stage\a\b"
    // before the file is written.
    for (const auto& [relative, content] : files) {
        // Make the folders on the way.
        for (std::size_t cut = relative.find('\\'); cut != std::string::npos; cut = relative.find('\\', cut + 1))
            CreateDirectoryW(uia::Wide(stage + "\\" + relative.substr(0, cut)).c_str(), nullptr);
        // A key ending in a backslash, such as "vazio\", has its folders made by the loop above
        // and writes no file.
        if (relative.back() == '\\') continue;  // an empty folder
        const std::string path = stage + "\\" + relative;
        WriteFileBytes(path, std::vector<unsigned char>(content.begin(), content.end()));
        // A fixed date long past: a file the installer creates now can never
        // pass for a package file by its date.
        SYSTEMTIME when{2021, 6, 2, 15, 13, 20, 31, 0};
        // Dates is looked up by the exact relative key. SystemTimeToFileTime does no zone
        // conversion, so the given time is taken as UTC.
        if (auto given = Dates.find(relative); given != Dates.end()) when = given->second;
        FILETIME ft{};
        SystemTimeToFileTime(&when, &ft);
        // Only the last-write time is set; creation and access times are passed as nullptr and
        // keep their values.
        HANDLE h = CreateFileW(uia::Wide(path).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            SetFileTime(h, nullptr, nullptr, &ft);
            CloseHandle(h);
        }
    }
    const std::string manifestPath = root + "\\pacote.manifest";
    // The caller's manifest text is appended directly after the Installer line, so it supplies its
    // own sections, such as [Group].
    std::string text = "[Package]\nInstaller=" + dist_.Path() + "\\Instalar.exe\n" + manifest;
    WriteFileBytes(manifestPath, std::vector<unsigned char>(text.begin(), text.end()));
    const std::string disc = root + "\\disco";
    const std::string out = root + "\\saida.txt";
    uia::TProcess p;
    // The output file named here is read into LastOutput afterwards, so a failed build can still
    // be inspected.
    if (!p.Start(dist_ / "Empacotar.exe", "build \"" + manifestPath + "\" \"" + disc + "\"", "", out)) return "";
    auto code = p.Wait(60000);
    auto bytes = ReadFileBytes(out);
    LastOutput.assign(bytes.begin(), bytes.end());
    // Returns "" when the wait gives no exit code or the code is non-zero.
    return code && *code == 0 ? disc : "";
}

bool TInstaller::Start(const std::string& disc) { return Start(uia::Wide(disc)); }

// Used for disc folders whose names code page 1252 cannot hold.
bool TInstaller::Start(const std::wstring& disc) {
    if (!process_.Start(disc + L"\\Instalar.exe")) return false;
    return WaitMain();
}

// Does not set main_; WaitMain must follow before any method that reads the main window.
bool TInstaller::Launch(const std::string& disc) { return process_.Start(uia::Wide(disc) + L"\\Instalar.exe"); }

bool TInstaller::WaitMain() {
    // Matches the exact caption and class, and only windows of this process, for up to 15 s.
    main_ = uia::WaitForWindow("Instalador - Marvolent", "ZFormWindow", process_.Pid(), 15000);
    return main_ != nullptr;
}

// rfind(prefix, 0) == 0 is a starts-with test. The first matching Static in Controls order wins.
// "" means no match, which looks the same as an empty label.
std::string TInstaller::LabelStartingWith(const std::string& prefix) const {
    for (const auto& c : uia::Controls(main_))
        if (c.ClassName == "Static" && c.Text.rfind(prefix, 0) == 0) return c.Text;
    return std::string();
}

// Because of the && short-circuit, index is only decremented on class matches, so index 1 returns
// the second control of that class.
std::optional<uia::TControl> TInstaller::Control(const std::string& className, int index) const {
    for (const auto& c : uia::Controls(main_))
        if (c.ClassName == className && index-- == 0) return c;
    return std::nullopt;
}

std::string TInstaller::Destination() const {
    auto edit = Control("Edit");
    // "" when the window has no Edit control.
    return edit ? uia::WindowText(edit->Hwnd) : std::string();
}

void TInstaller::TypeDestination(const std::string& text) {
    if (auto edit = Control("Edit")) uia::TypeText(edit->Hwnd, text);
}

void TInstaller::PressButton(const std::string& caption, HWND window) {
    // window defaults to main_, so other forms pass their own handle. Nothing happens when no
    // button has that caption.
    if (auto b = uia::FindControl(window ? window : main_, "Button", caption)) uia::Press(b->Hwnd);
}

std::optional<uia::TMessageBox> WaitBoxOf(DWORD pid, const std::string& caption, int timeoutMs) {
    // "#32770" is the standard dialog class that message boxes use.
    HWND box = uia::WaitForWindow(caption, "#32770", pid, timeoutMs);
    if (!box) return std::nullopt;
    return uia::ReadMessageBox(box);
}

void AnswerBoxOf(DWORD pid, const std::string& caption, const std::string& text, int button) {
    auto box = WaitBoxOf(pid, caption, 15000);
    // ASSERT_TRUE returns only from this helper, not from the test, so the caller goes on after a
    // missing box.
    ASSERT_TRUE(box) << "no box \"" << caption << "\" (expected: " << text << ")";
    EXPECT_EQ(box->Text, text);
    uia::PressMessageBoxButton(*box, button);
    // Waiting for the box to close keeps the next Answer from finding the same box again.
    uia::WaitForWindowGone(box->Hwnd, 5000);
}

std::optional<uia::TMessageBox> TInstaller::WaitBox(const std::string& caption, int timeoutMs) {
    return WaitBoxOf(process_.Pid(), caption, timeoutMs);
}

void TInstaller::Answer(const std::string& caption, const std::string& text, int button) {
    AnswerBoxOf(process_.Pid(), caption, text, button);
}

// The destination must not exist yet: the first box answered is the missing-folder question, then
// the success message.
void TInstaller::CopyInto(const std::string& destination, const std::string& displayName) {
    TypeDestination(destination);
    PressButton("&Instalar");
    Answer("Aten\xE7\xE3o!", MissingFolderText(destination), IDYES);
    Answer("Sucesso", SuccessText(displayName), IDOK);
}

bool TInstaller::AnswerOverwrite(int index, int timeoutMs) {
    HWND prompt = uia::WaitForWindow("Sobrescrever?", "ZFormWindow", process_.Pid(), timeoutMs);
    if (!prompt) return false;
    for (const auto& c : uia::Controls(prompt))
        if (c.ClassName == "ComboBox") SendMessageW(c.Hwnd, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    PressButton("&Op\xE7\xE3o da caixa ao lado", prompt);
    // True only if the prompt closes within 5 s after the press.
    return uia::WaitForWindowGone(prompt, 5000);
}

namespace {
struct TFormSearch {
    DWORD Pid;
    HWND Main;
    // A reference is held, which stays valid because each TFormSearch lives only within one
    // polling step of WaitFormWith.
    const std::string& Caption;
    HWND Found = nullptr;
};

BOOL CALLBACK FindFormWith(HWND hwnd, LPARAM lp) {
    auto* f = reinterpret_cast<TFormSearch*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    // Returning TRUE keeps EnumWindows going. Windows of other processes, the main window, hidden
    // windows and other classes are skipped.
    if (pid != f->Pid || hwnd == f->Main || !IsWindowVisible(hwnd) || uia::ClassOf(hwnd) != "ZFormWindow") return TRUE;
    if (!uia::FindControl(hwnd, "Button", f->Caption)) return TRUE;
    f->Found = hwnd;
    // FALSE stops the enumeration at the first match.
    return FALSE;
}
} // namespace

HWND TInstaller::WaitFormWith(const std::string& caption, int timeoutMs) {
    // Polls every 50 ms. Time spent inside EnumWindows is not counted, so the real wait can exceed
    // timeoutMs.
    for (int waited = 0; waited <= timeoutMs; waited += 50) {
        TFormSearch find{process_.Pid(), main_, caption};
        EnumWindows(FindFormWith, reinterpret_cast<LPARAM>(&find));
        if (find.Found) return find.Found;
        Sleep(50);
    }
    return nullptr;
}

bool TInstaller::Finish(std::optional<bool> runStartFile) {
    HWND final = WaitFinal();
    if (!final) return false;
    if (runStartFile)
        if (auto box = uia::FindControl(final, "Button", "Executar arquivo de inicializa\xE7\xE3o ao finalizar."))
            SendMessageW(box->Hwnd, BM_SETCHECK, *runStartFile ? BST_CHECKED : BST_UNCHECKED, 0);
    PressButton("&Finalizar", final);
    // The form is hidden at once; it is destroyed once the start file has
    // been dealt with, which for a demonstration is when its program ends.
    for (int waited = 0; waited < 5000; waited += 50) {
        // A hidden form is enough; it need not be destroyed yet.
        if (!IsWindow(final) || !IsWindowVisible(final)) return true;
        Sleep(50);
    }
    // False when the form stays visible for 5 s after the press.
    return false;
}

void TInstallerTest::SetUp() {
    // Each test starts from an empty C:\ZTeste.
    RemoveTree("C:\\ZTeste");
    CreateDirectoryW(L"C:\\ZTeste", nullptr);
}

void TInstallerTest::TearDown() {
    // The installer is ended before its target tree is removed.
    installer.Kill();
    RemoveTree("C:\\ZTeste");
}

// These texts must match the boxes exactly, including the "\n\r" order, because AnswerBoxOf
// compares them with EXPECT_EQ.
std::string SuccessText(const std::string& name) { return "C\xF3pia bem sucedida de \n\r\"" + name + "\"."; }
std::string MissingFolderText(const std::string& folder) {
    return "A(s) pasta(s) \"" + folder + "\"\n\rn\xE3o existe(m) ainda.\n\rPode-se cri\xE1-la(s)?";
}
std::string ExistingFolderText(const std::string& folder) {
    return "A pasta \"" + folder + "\"j\xE1 existe.\n\rContinuar?";
}
std::string CopyFailedText(const std::string& destination) {
    return "Ocorreu algum problema durante a c\xF3pia de\n\r\"" + destination + "\"\n\rContinuar?";
}

// Returns 0 when the file's attributes cannot be read.
std::uint32_t DosDateOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(uia::Wide(path).c_str(), GetFileExInfoStandard, &data)) return 0;
    SYSTEMTIME utc{}, local{};
    FileTimeToSystemTime(&data.ftLastWriteTime, &utc);
    // Passing nullptr converts with the current time zone.
    SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
    // Date word: year-1980 in bits 9 and up, month in bits 5-8, day in bits 0-4. Time word:
    // hour<<11 | minute<<5 | second/2. For example, 05:06:08 gives 10240+192+4 = 10436, and odd
    // seconds lose one.
    return (static_cast<std::uint32_t>(((local.wYear - 1980) << 9) | (local.wMonth << 5) | local.wDay) << 16) |
           static_cast<std::uint32_t>((local.wHour << 11) | (local.wMinute << 5) | (local.wSecond / 2));
}

// True for folders as well as files.
bool Exists(const std::string& path) { return GetFileAttributesW(uia::Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string Content(const std::string& path) {
    auto bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

bool TUninstaller::Run(const std::string& command) {
    // Only commands that start with a quoted program are accepted.
    if (command.size() < 2 || command[0] != '"') return false;
    const std::size_t close = command.find('"', 1);
    if (close == std::string::npos) return false;
    // close+2 skips the closing quote and one separator. For "\"C:\a.exe\" /x", close is 9, the
    // program is "C:\a.exe" and rest is "/x". With nothing after the quote, rest is "".
    const std::string rest = close + 2 <= command.size() ? command.substr(close + 2) : "";
    return process_.Start(command.substr(1, close - 1), rest);
}

std::optional<uia::TMessageBox> TUninstaller::WaitBox(const std::string& caption, int timeoutMs) {
    return WaitBoxOf(process_.Pid(), caption, timeoutMs);
}

void TUninstaller::Answer(const std::string& caption, const std::string& text, int button) {
    AnswerBoxOf(process_.Pid(), caption, text, button);
}

HWND TUninstaller::Main(int timeoutMs) {
    return uia::WaitForWindow("Desinstalador Marvolent v1.2", "ZFormWindow", process_.Pid(), timeoutMs);
}

HWND TUninstaller::Summary(int timeoutMs) {
    return uia::WaitForWindow("Sum\xE1rio de impossibilidades", "ZFormWindow", process_.Pid(), timeoutMs);
}

std::optional<std::string> UninstallCommand(const std::string& name) {
    const auto value =
        ReadValue(HKEY_LOCAL_MACHINE, kUninstallRoot + name, "UninstallString");
    // Only REG_SZ is accepted; other value types give nullopt.
    if (!value || value->Type != REG_SZ) return std::nullopt;
    return value->Text;
}

namespace {
BOOL CALLBACK CountVisible(HWND hwnd, LPARAM lp) {
    auto* search = reinterpret_cast<std::pair<DWORD, int>*>(lp);
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    // first holds the process id and second counts its visible top-level windows. The callback
    // returns TRUE, so every window is visited.
    if (owner == search->first && IsWindowVisible(hwnd)) ++search->second;
    return TRUE;
}
} // namespace

// Samples about every 10 ms, counting windows and then waiting 10 ms for exit. A window shown only
// between samples can be missed.
TWatchedRun RunWatched(const std::string& command, int timeoutMs) {
    TWatchedRun watched;
    TUninstaller run;  // any program started from a command line
    // When the command cannot be started, Code stays nullopt and MostWindows stays 0.
    if (!run.Run(command)) return watched;
    for (int waited = 0; !watched.Code && waited < timeoutMs; waited += 10) {
        std::pair<DWORD, int> search{run.Pid(), 0};
        EnumWindows(CountVisible, reinterpret_cast<LPARAM>(&search));
        watched.MostWindows = std::max(watched.MostWindows, search.second);
        watched.Code = run.WaitExit(10);
    }
    // At the time-out the program is killed and Code stays nullopt.
    if (!watched.Code) run.Kill();
    return watched;
}

} // namespace wintest
