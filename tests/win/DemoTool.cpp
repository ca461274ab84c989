// Not a test: scripts/demo runs it to install the sample disc as a person
// would, through the installer's windows, taking a picture of every window
// it passes, and then to write down what the installation made. Then it runs
// the uninstall entry's command, through the uninstaller's windows, and
// compares the machine with what it was before the installation.
// Usage: demo_tool DISC OUT_FOLDER
// Writes OUT_FOLDER\NN-name.bmp, OUT_FOLDER\demo-relatorio.txt (UTF-8) and a
// copy of the uninstall log, OUT_FOLDER\exemplo.und.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "InstallerDriver.h"
#include "LinkFile.h"
#include "Screenshot.h"
#include "SystemState.h"
#include "UninstallLog.h"

namespace {

using namespace wintest;

// Output folder, set once in main from the second argument. Shot and Report write their files into
// it.
std::string g_out;
// Count of pictures taken so far. Shot increments it before formatting, so the first picture gets
// "01-" and the tenth "10-", and the files sort in the order the windows were met.
int g_shots = 0;
// Report lines in CP-1252, appended in run order by every step. main converts each line to UTF-8
// and writes them joined by newlines only at the very end.
std::vector<std::string> g_report;

// Repaints the window and its children synchronously, pauses 600 ms, then saves it under the
// numbered name. For example, the third call with "final" saves "03-final".
void Shot(HWND hwnd, const std::string& name) {
    // Let the window finish painting.
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Sleep(600);
    char prefix[8];
    // Eight bytes hold two digits, the dash and the terminator. From the hundredth picture on, the
    // number takes three digits and still fits.
    snprintf(prefix, sizeof prefix, "%02d-", ++g_shots);
    SaveWindow(hwnd, g_out, prefix + name);
}

// Turns each CR and each LF into a space so a box text of several lines stays on one report line.
// "a\r\nb" becomes "a  b" with two spaces, and nothing is trimmed.
std::string Flat(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

// Carries the wanted process id into the EnumWindows callback and brings the matches back. Pid 0
// accepts windows of any process.
struct TWindowSearch {
    DWORD Pid;
    std::vector<HWND> Found;
};

// Keeps the visible top-level windows whose owning process matches. It always returns TRUE, so the
// enumeration covers every window.
BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM lp) {
    auto* f = reinterpret_cast<TWindowSearch*>(lp);
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    if ((f->Pid == 0 || owner == f->Pid) && IsWindowVisible(hwnd)) f->Found.push_back(hwnd);
    return TRUE;
}

// Returns a snapshot in enumeration order; windows that open after the call are only seen by the
// next poll.
std::vector<HWND> WindowsOf(DWORD pid) {
    TWindowSearch find{pid, {}};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&find));
    return find.Found;
}

// Forms are told apart by the captioned button they hold. Captions include the "&" accelerator
// marker.
bool HasButton(HWND hwnd, const std::string& caption) { return uia::FindControl(hwnd, "Button", caption).has_value(); }

// Windows that cannot be read as a message box are left untouched, with no picture and no report
// line. A readable box is pictured, reported, answered, and then given up to 5 s to close.
void AnswerBox(HWND hwnd, const std::string& name) {
    auto box = uia::ReadMessageBox(hwnd);
    if (!box) return;
    Shot(hwnd, name);
    g_report.push_back("  mensagem \"" + box->Caption + "\": " + Flat(box->Text));
    // An earlier installation of the sample is left alone; every other
    // question is answered as a person installing the sample would.
    auto offers = [&](int id) { return std::find(box->ButtonIds.begin(), box->ButtonIds.end(), id) != box->ButtonIds.end(); };
    // Yes when the box offers it, otherwise OK. A Yes/No question gets Yes, and a box with only OK
    // gets OK.
    int button = offers(IDYES) ? IDYES : IDOK;
    // This one caption is answered No, whatever buttons the box offers.
    if (box->Caption == "Registro id\xEAntico encontrado") button = IDNO;
    uia::PressMessageBoxButton(*box, button);
    uia::WaitForWindowGone(hwnd, 5000);
}

// Drives the installer until it ends; false when it did not end in time.
bool Install(const std::string& disc, std::string& destination) {
    // Polls every 100 ms up to the 180000 ms bound (1800 rounds), not counting time spent in
    // pictures and waits. Each round first checks whether the installer has exited, then handles
    // every visible window of its process by class and caption.
    TInstaller installer;
    if (!installer.Launch(disc)) return false;
    const DWORD pid = installer.Pid();
    // Progress windows already pictured. A progress window stays listed for many rounds but gets
    // only one picture.
    std::set<HWND> pictured;
    // The main window stays listed while the installation runs; this flag keeps the install button
    // from being pressed again on every later round.
    bool pressed = false;
    for (int waited = 0; waited < 180000; waited += 100) {
        // A zero wait only polls, so the window loop below runs without blocking.
        if (installer.WaitExit(0)) return true;
        for (HWND hwnd : WindowsOf(pid)) {
            const std::string cls = uia::ClassOf(hwnd);
            const std::string caption = uia::WindowText(hwnd);
            // "#32770" is the standard dialog class, which message boxes use.
            if (cls == "#32770") {
                AnswerBox(hwnd, "mensagem");
            } else if (cls != "ZFormWindow") {
                continue;
            } else if (HasButton(hwnd, "&Instalar")) {
                // After the press, or while the main window is disabled, it is skipped. A disabled
                // window is retried on the next round.
                if (pressed || !IsWindowEnabled(hwnd)) continue;
                // If the main window is not ready yet, the round moves on and tries again 100 ms
                // later.
                if (!installer.WaitMain()) continue;
                Shot(hwnd, "principal");
                // The destination is read before pressing, and Report later lists the files under
                // it.
                destination = installer.Destination();
                g_report.push_back("  janela principal: destino " + destination);
                installer.PressButton("&Instalar");
                pressed = true;
            } else if (caption == "Sobrescrever?") {
                Shot(hwnd, "sobrescrever");
                g_report.push_back("  sobrescrever: \"Sim at\xE9 o fim\"");
                installer.AnswerOverwrite(4, 1000);
            } else if (HasButton(hwnd, "&Prosseguir")) {
                Shot(hwnd, "atalhos");
                g_report.push_back("  atalhos: grupo proposto aceito");
                installer.PressButton("&Prosseguir", hwnd);
                uia::WaitForWindowGone(hwnd, 5000);
            } else if (HasButton(hwnd, "&Finalizar")) {
                Shot(hwnd, "final");
                g_report.push_back("  final: \"&Finalizar\"");
                installer.PressButton("&Finalizar", hwnd);
                uia::WaitForWindowGone(hwnd, 5000);
            } else if (caption.rfind("Andamento", 0) == 0 && pictured.insert(hwnd).second) {
                Shot(hwnd, "andamento");
            } else if (caption == "Sum\xE1rio de impossibilidades") {
                Shot(hwnd, "sumario");
                // No wait follows this press; if the window is still listed next round, it is
                // pictured and pressed again.
                installer.PressButton("&OK", hwnd);
            }
        }
        Sleep(100);
    }
    // Reached only when the time bound ran out.
    installer.Kill();
    return false;
}

// Converts CP-1252 text to UTF-8 through a wide string. The first call measures the result and the
// second fills it. An empty input gives n = 0 and an empty result.
std::string Utf8(const std::string& cp1252) {
    const std::wstring w = uia::Wide(cp1252);
    int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// Depth-first listing in the order FindFirstFileW returns entries. Folders get a trailing
// backslash and two more spaces of indent for their contents; a folder that cannot be opened adds
// nothing.
void ListFiles(const std::string& folder, const std::string& indent) {
    WIN32_FIND_DATAW data{};
    HANDLE h = FindFirstFileW(uia::Wide(folder + "\\*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = uia::Cp1252(data.cFileName);
        // Skipping the self and parent entries keeps the recursion from looping on itself.
        if (name == "." || name == "..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            g_report.push_back(indent + name + "\\");
            ListFiles(folder + "\\" + name, indent + "  ");
        } else {
            // Only the low 32 bits of the size are shown.
            g_report.push_back(indent + name + " (" + std::to_string(data.nFileSizeLow) + " bytes)");
        }
    } while (FindNextFileW(h, &data));
    FindClose(h);
}

// A missing key becomes a single "(…)" line. Otherwise a header line comes first, then one line
// per value in index order, with strings as text, DWORDs as numbers, and any other type by its
// type number.
void ListValues(HKEY root, const std::string& rootName, const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, uia::Wide(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        g_report.push_back("  " + rootName + "\\" + path + ": (n\xE3o existe)");
        return;
    }
    g_report.push_back("  " + rootName + "\\" + path);
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD nameLength = 256, type = 0;
        BYTE data[2048] = {};
        // The buffer is zeroed and two bytes are held back, so a REG_SZ stored without a
        // terminator still ends in a wide NUL inside the buffer.
        DWORD size = sizeof data - 2;
        // Any failure stops the listing. That covers the end of the values, and also a name or
        // data too large for these buffers.
        if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
        std::string shown;
        if (type == REG_SZ) shown = "texto \"" + uia::Cp1252(reinterpret_cast<const wchar_t*>(data)) + "\"";
        else if (type == REG_DWORD) shown = "n\xFAmero " + std::to_string(*reinterpret_cast<const DWORD*>(data));
        else shown = "tipo " + std::to_string(type);
        g_report.push_back("    " + uia::Cp1252(name) + " = " + shown);
    }
    RegCloseKey(key);
}

// Direct subkey names in enumeration order. A key that cannot be opened yields an empty list,
// which callers treat as having no children.
std::vector<std::string> SubKeys(HKEY root, const std::string& path) {
    std::vector<std::string> names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, uia::Wide(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        DWORD length = 256;
        // A name longer than 256 wide characters fails here and ends the enumeration early.
        if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.push_back(uia::Cp1252(name));
    }
    RegCloseKey(key);
    return names;
}

std::string LinkTarget(const std::string& file) {
    const TLinkFields link = ReadLinkFile(file);
    if (!link.Loaded) return "(n\xE3o \xE9 um atalho)";
    // Gives "-> target" plus " arguments" when there are any; for example "-> C:\p\a.exe /x".
    return "-> " + link.Path + (link.Arguments.empty() ? std::string() : " " + link.Arguments);
}

// Lists, in this order: the installed files, the package's values, each matching uninstall entry,
// the shared uninstaller's versions, and then the shortcuts recorded in the uninstall log. The log
// path comes from the last matching entry's UninstallString.
void Report(const std::string& destination) {
    const std::string uninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
    g_report.push_back("");
    g_report.push_back("Arquivos em " + destination);
    // A trailing backslash is dropped so ListFiles does not search "dir\\*". "C:\P\X\" becomes
    // "C:\P\X"; an empty destination stays empty.
    ListFiles(destination.empty() || destination.back() != '\\' ? destination : destination.substr(0, destination.size() - 1),
              "  ");
    g_report.push_back("");
    g_report.push_back("Registro do pacote");
    ListValues(HKEY_CURRENT_USER, "HKEY_CURRENT_USER", "Software\\Marvolent\\Exemplo");
    g_report.push_back("");
    g_report.push_back("Entrada de desinstala\xE7\xE3o e desinstalador compartilhado");
    std::string logPath;
    for (const std::string& name : SubKeys(HKEY_LOCAL_MACHINE, uninstall)) {
        // Every subkey whose name starts with this prefix matches, so versioned entry names are
        // included too.
        if (name.rfind("Exemplo Marvolent", 0) != 0) continue;
        ListValues(HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", uninstall + "\\" + name);
        HKEY key = nullptr;
        wchar_t text[1024] = {};
        // The size is in bytes. Holding back the last wide character keeps the zeroed terminator
        // even when the stored string fills the buffer.
        DWORD size = sizeof text - 2;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, uia::Wide(uninstall + "\\" + name).c_str(), 0, KEY_READ, &key) ==
            ERROR_SUCCESS) {
            RegQueryValueExW(key, L"UninstallString", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
            RegCloseKey(key);
        }
        const std::string command = uia::Cp1252(text);
        const auto at = command.find("/f:");
        // For a command ending in "/f:C:\a.und"" the text between "/f:" and the next quote is
        // taken, giving C:\a.und. Without a closing quote, npos makes substr run to the end of the
        // command.
        if (at != std::string::npos) logPath = command.substr(at + 3, command.find('"', at) - at - 3);
    }
    for (const std::string& version : SubKeys(HKEY_LOCAL_MACHINE, "Software\\Marvolent\\Purgexs"))
        ListValues(HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", "Software\\Marvolent\\Purgexs\\" + version);
    g_report.push_back("");
    g_report.push_back("Atalhos (do log " + logPath + ")");
    auto bytes = ReadFileBytes(logPath);
    zpkg::TLoadedLog log;
    // An empty read or a failed parse falls to the single unreadable line. The log is copied to
    // the output folder only after it parses.
    if (!bytes.empty() && zpkg::ParseUninstallLog(bytes, log)) {
        WriteFileBytes(g_out + "\\exemplo.und", bytes);
        if (log.LinkList)
            for (const std::string& link : *log.LinkList) g_report.push_back("  " + link + " " + LinkTarget(link));
    } else {
        g_report.push_back("  (o log n\xE3o p\xF4" "de ser lido)");
    }
}

// ---- the machine before the installation and after the removal ----

// Wine's own settings are not part of the comparison.
bool Compared(const std::string& key) { return key.rfind("HKEY_CURRENT_USER\\Software\\Wine", 0) != 0; }

// Records the key's full name, then recurses into each subkey. An excluded key stops the descent,
// so none of its subtree is read.
void KeysBelow(HKEY root, const std::string& rootName, const std::string& path, std::set<std::string>& out) {
    if (!Compared(rootName + "\\" + path)) return;
    out.insert(rootName + "\\" + path);
    for (const std::string& name : SubKeys(root, path)) KeysBelow(root, rootName, path + "\\" + name, out);
}

// Full paths of files and folders, at every depth. A folder that cannot be opened contributes
// nothing below it.
void FilesBelow(const std::string& folder, std::set<std::string>& out) {
    WIN32_FIND_DATAW data{};
    HANDLE h = FindFirstFileW(uia::Wide(folder + "\\*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = uia::Cp1252(data.cFileName);
        if (name == "." || name == "..") continue;
        out.insert(folder + "\\" + name);
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) FilesBelow(folder + "\\" + name, out);
    } while (FindNextFileW(h, &data));
    FindClose(h);
}

// Every key of the user's software branch and of the machine's list of
// programs, and every file
// and folder of the program files, the start menu's programs and the desktop.
std::set<std::string> MachineState() {
    std::set<std::string> state;
    KeysBelow(HKEY_CURRENT_USER, "HKEY_CURRENT_USER", "Software", state);
    KeysBelow(HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", state);
    for (int csidl : {CSIDL_PROGRAM_FILES, CSIDL_PROGRAMS, CSIDL_DESKTOPDIRECTORY}) {
        const std::string folder = SpecialFolder(csidl);
        // A special folder that cannot be resolved is left out of both snapshots alike.
        if (!folder.empty()) FilesBelow(folder, state);
    }
    return state;
}

// Runs the uninstall entry's command and answers its windows as a person
// removing the sample would; false when it did not end in time.
bool Remove() {
    // Polls every 100 ms for at most 120000 ms. Each round, dialog-class windows are answered as
    // boxes and the impossibilities summary is left as it is.
    const auto command = UninstallCommand("Exemplo Marvolent");
    if (!command) {
        g_report.push_back("  (n\xE3o h\xE1 entrada de desinstala\xE7\xE3o)");
        return false;
    }
    g_report.push_back("  comando: " + *command);
    TUninstaller uninstaller;
    if (!uninstaller.Run(*command)) return false;
    for (int waited = 0; waited < 120000; waited += 100) {
        if (uninstaller.WaitExit(0)) return true;
        for (HWND hwnd : WindowsOf(uninstaller.Pid())) {
            const std::string caption = uia::WindowText(hwnd);
            if (uia::ClassOf(hwnd) == "#32770") {
                // The run's end: the main window behind the box shows its last phase.
                if (caption == "T\xE9rmino")
                    if (HWND main = uninstaller.Main(0)) Shot(main, "desinstalador");
                AnswerBox(hwnd, "desinstalador-mensagem");
            } else if (caption == "Sum\xE1rio de impossibilidades") {
                Shot(hwnd, "desinstalador-sumario");
                // If the button is not found nothing is pressed, and the window is met again on
                // the next round.
                if (auto leave = uia::FindControl(hwnd, "Button", "&Deixar como est\xE1")) uia::Press(leave->Hwnd);
            }
        }
        Sleep(100);
    }
    uninstaller.Kill();
    return false;
}

// Compares the set against the snapshot taken before installation. "+" marks a name found only now
// and "-" a name found only before; each group comes out in sorted order.
void ReportRemoval(const std::set<std::string>& before) {
    const std::set<std::string> after = MachineState();
    g_report.push_back("");
    g_report.push_back("Depois da desinstala\xE7\xE3o, comparado com antes da instala\xE7\xE3o");
    std::size_t differences = 0;
    for (const auto& item : after)
        if (!before.count(item)) {
            g_report.push_back("  + " + item);
            ++differences;
        }
    for (const auto& item : before)
        if (!after.count(item)) {
            g_report.push_back("  - " + item);
            ++differences;
        }
    if (differences == 0) g_report.push_back("  igual: arquivos, atalhos e registro voltaram ao que eram");
    // The shared uninstaller's books (HKLM\Software\Marvolent\Purgexs) wait for the next logons.
    g_report.push_back("  (o desinstalador compartilhado espera pelos pr\xF3ximos logons:)");
    ListValues(HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", "Software\\Marvolent\\Purgexs\\1.2.0.6");
    ListValues(HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce");
}

} // namespace

int main(int argc, char** argv) {
    // With fewer than two arguments it exits with 2 and writes nothing.
    if (argc < 3) return 2;
    const std::string disc = WinePath(argv[1]);
    g_out = WinePath(argv[2]);
    // COM stays initialised for the whole run and is released just before exit.
    CoInitialize(nullptr);
    g_report.push_back("Janelas percorridas");
    std::string destination;
    // Taken before the installer starts, so everything the installation and its removal leave
    // behind shows in ReportRemoval.
    const std::set<std::string> before = MachineState();
    const bool ended = Install(disc, destination);
    g_report.push_back(ended ? "  o instalador terminou" : "  o instalador N\xC3O terminou a tempo");
    // The sample's start program says what it is in a box of its own.
    if (HWND box = uia::WaitForWindow("Exemplo Marvolent", "#32770", 0, 20000)) {
        Shot(box, "programa-iniciado");
        // If the box cannot be read, value_or supplies an empty box, and the line ends with empty
        // text.
        g_report.push_back("  programa iniciado: " + Flat(uia::ReadMessageBox(box).value_or(uia::TMessageBox{}).Text));
        if (auto read = uia::ReadMessageBox(box)) uia::PressMessageBoxButton(*read, IDOK);
    }
    Report(destination);
    g_report.push_back("");
    g_report.push_back("Desinstala\xE7\xE3o");
    const bool removed = Remove();
    g_report.push_back(removed ? "  o desinstalador terminou" : "  o desinstalador N\xC3O terminou a tempo");
    ReportRemoval(before);
    std::string text;
    for (const auto& line : g_report) text += Utf8(line) + "\n";
    WriteFileBytes(g_out + "\\demo-relatorio.txt", std::vector<unsigned char>(text.begin(), text.end()));
    CoUninitialize();
    // The report is written either way; the exit code is 0 only when both the installer and the
    // uninstaller ended in time.
    return ended && removed ? 0 : 1;
}
