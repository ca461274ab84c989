// Not a test: scripts/demo runs it to install the sample disc as a person
// would, through the installer's windows, taking a picture of every window
// it passes, and then to write down what the installation made.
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
#include "UninstallLog.h"

namespace {

using namespace wintest;

std::string g_out;
int g_shots = 0;
std::vector<std::string> g_report;

void Shot(HWND hwnd, const std::string& name) {
    // Let the window finish painting.
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Sleep(600);
    char prefix[8];
    snprintf(prefix, sizeof prefix, "%02d-", ++g_shots);
    SaveWindow(hwnd, g_out, prefix + name);
}

std::string Flat(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

struct TWindowSearch {
    DWORD Pid;
    std::vector<HWND> Found;
};

BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM lp) {
    auto* f = reinterpret_cast<TWindowSearch*>(lp);
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    if ((f->Pid == 0 || owner == f->Pid) && IsWindowVisible(hwnd)) f->Found.push_back(hwnd);
    return TRUE;
}

std::vector<HWND> WindowsOf(DWORD pid) {
    TWindowSearch find{pid, {}};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&find));
    return find.Found;
}

bool HasButton(HWND hwnd, const std::string& caption) { return uia::FindControl(hwnd, "Button", caption).has_value(); }

void AnswerBox(HWND hwnd, const std::string& name) {
    auto box = uia::ReadMessageBox(hwnd);
    if (!box) return;
    Shot(hwnd, name);
    g_report.push_back("  mensagem \"" + box->Caption + "\": " + Flat(box->Text));
    // An earlier installation of the sample is left alone; every other
    // question is answered as a person installing the sample would.
    auto offers = [&](int id) { return std::find(box->ButtonIds.begin(), box->ButtonIds.end(), id) != box->ButtonIds.end(); };
    int button = offers(IDYES) ? IDYES : IDOK;
    if (box->Caption == "Registro id\xEAntico encontrado") button = IDNO;
    uia::PressMessageBoxButton(*box, button);
    uia::WaitForWindowGone(hwnd, 5000);
}

// Drives the installer until it ends; false when it did not end in time.
bool Install(const std::string& disc, std::string& destination) {
    TInstaller installer;
    if (!installer.Launch(disc)) return false;
    const DWORD pid = installer.Pid();
    std::set<HWND> pictured;
    bool pressed = false;
    for (int waited = 0; waited < 180000; waited += 100) {
        if (installer.WaitExit(0)) return true;
        for (HWND hwnd : WindowsOf(pid)) {
            const std::string cls = uia::ClassOf(hwnd);
            const std::string caption = uia::WindowText(hwnd);
            if (cls == "#32770") {
                AnswerBox(hwnd, "mensagem");
            } else if (cls != "ZFormWindow") {
                continue;
            } else if (HasButton(hwnd, "&Instalar")) {
                if (pressed || !IsWindowEnabled(hwnd)) continue;
                if (!installer.WaitMain()) continue;
                Shot(hwnd, "principal");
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
                installer.PressButton("&OK", hwnd);
            }
        }
        Sleep(100);
    }
    installer.Kill();
    return false;
}

std::string Utf8(const std::string& cp1252) {
    const std::wstring w = uia::Wide(cp1252);
    int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
    return out;
}

void ListFiles(const std::string& folder, const std::string& indent) {
    WIN32_FIND_DATAW data{};
    HANDLE h = FindFirstFileW(uia::Wide(folder + "\\*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = uia::Cp1252(data.cFileName);
        if (name == "." || name == "..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            g_report.push_back(indent + name + "\\");
            ListFiles(folder + "\\" + name, indent + "  ");
        } else {
            g_report.push_back(indent + name + " (" + std::to_string(data.nFileSizeLow) + " bytes)");
        }
    } while (FindNextFileW(h, &data));
    FindClose(h);
}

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
        DWORD size = sizeof data - 2;
        if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
        std::string shown;
        if (type == REG_SZ) shown = "texto \"" + uia::Cp1252(reinterpret_cast<const wchar_t*>(data)) + "\"";
        else if (type == REG_DWORD) shown = "n\xFAmero " + std::to_string(*reinterpret_cast<const DWORD*>(data));
        else shown = "tipo " + std::to_string(type);
        g_report.push_back("    " + uia::Cp1252(name) + " = " + shown);
    }
    RegCloseKey(key);
}

std::vector<std::string> SubKeys(HKEY root, const std::string& path) {
    std::vector<std::string> names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, uia::Wide(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        DWORD length = 256;
        if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.push_back(uia::Cp1252(name));
    }
    RegCloseKey(key);
    return names;
}

std::string LinkTarget(const std::string& file) {
    const TLinkFields link = ReadLinkFile(file);
    if (!link.Loaded) return "(n\xE3o \xE9 um atalho)";
    return "-> " + link.Path + (link.Arguments.empty() ? std::string() : " " + link.Arguments);
}

void Report(const std::string& destination) {
    const std::string uninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
    g_report.push_back("");
    g_report.push_back("Arquivos em " + destination);
    ListFiles(destination.empty() || destination.back() != '\\' ? destination : destination.substr(0, destination.size() - 1),
              "  ");
    g_report.push_back("");
    g_report.push_back("Registro do pacote");
    ListValues(HKEY_CURRENT_USER, "HKEY_CURRENT_USER", "Software\\Marvolent\\Exemplo");
    g_report.push_back("");
    g_report.push_back("Entrada de desinstala\xE7\xE3o e desinstalador compartilhado");
    std::string logPath;
    for (const std::string& name : SubKeys(HKEY_LOCAL_MACHINE, uninstall)) {
        if (name.rfind("Exemplo Marvolent", 0) != 0) continue;
        ListValues(HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", uninstall + "\\" + name);
        HKEY key = nullptr;
        wchar_t text[1024] = {};
        DWORD size = sizeof text - 2;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, uia::Wide(uninstall + "\\" + name).c_str(), 0, KEY_READ, &key) ==
            ERROR_SUCCESS) {
            RegQueryValueExW(key, L"UninstallString", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
            RegCloseKey(key);
        }
        const std::string command = uia::Cp1252(text);
        const auto at = command.find("/f:");
        if (at != std::string::npos) logPath = command.substr(at + 3, command.find('"', at) - at - 3);
    }
    for (const std::string& version : SubKeys(HKEY_LOCAL_MACHINE, "Software\\Marvolent\\Purgexs"))
        ListValues(HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", "Software\\Marvolent\\Purgexs\\" + version);
    g_report.push_back("");
    g_report.push_back("Atalhos (do log " + logPath + ")");
    auto bytes = ReadFileBytes(logPath);
    zpkg::TLoadedLog log;
    if (!bytes.empty() && zpkg::ParseUninstallLog(bytes, log)) {
        WriteFileBytes(g_out + "\\exemplo.und", bytes);
        if (log.LinkList)
            for (const std::string& link : *log.LinkList) g_report.push_back("  " + link + " " + LinkTarget(link));
    } else {
        g_report.push_back("  (o log n\xE3o p\xF4" "de ser lido)");
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string disc = WinePath(argv[1]);
    g_out = WinePath(argv[2]);
    CoInitialize(nullptr);
    g_report.push_back("Janelas percorridas");
    std::string destination;
    const bool ended = Install(disc, destination);
    g_report.push_back(ended ? "  o instalador terminou" : "  o instalador N\xC3O terminou a tempo");
    // The sample's start program says what it is in a box of its own.
    if (HWND box = uia::WaitForWindow("Exemplo Marvolent", "#32770", 0, 20000)) {
        Shot(box, "programa-iniciado");
        g_report.push_back("  programa iniciado: " + Flat(uia::ReadMessageBox(box).value_or(uia::TMessageBox{}).Text));
        if (auto read = uia::ReadMessageBox(box)) uia::PressMessageBoxButton(*read, IDOK);
    }
    Report(destination);
    std::string text;
    for (const auto& line : g_report) text += Utf8(line) + "\n";
    WriteFileBytes(g_out + "\\demo-relatorio.txt", std::vector<unsigned char>(text.begin(), text.end()));
    CoUninitialize();
    return ended ? 0 : 1;
}
