// Installation speed, measured against two baselines in the same run:
// xcopy of the same tree under the same Wine, and the floor of this design —
// a minimal copier that does only what the installer must do per file
// (4096-byte blocks through one buffer, the date set on the open handle, a
// three-line progress window updated twice per file, pending messages let
// through once per file). Rounds alternate the three; medians and per-round
// ratios are printed. Not a test: nothing here passes or fails on a figure.
//
// Removal, measured on the small payload: the real uninstaller, driven through
// its windows from the confirmation to "Processo terminado.", after each
// installation by the real installer; and in the same rounds the floor of
// removal, over the same tree laid down by xcopy (which keeps the dates):
// each file deleted after its date is compared, the folders removed deepest
// first, a three-line window repainted and pending messages let through once
// per file.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "InstallerDriver.h"
#include "SystemState.h"

namespace {

using namespace wintest;
using Clock = std::chrono::steady_clock;

struct TPayload {
    std::string Name;
    std::string Stage;  // staging folder
    std::string Disc;
    std::vector<std::string> Files;  // relative paths
};

void MakeFolders(const std::string& path) {
    for (std::size_t cut = path.find('\\', 3); cut != std::string::npos; cut = path.find('\\', cut + 1))
        CreateDirectoryW(uia::Wide(path.substr(0, cut)).c_str(), nullptr);
    CreateDirectoryW(uia::Wide(path).c_str(), nullptr);
}

void WriteSized(const std::string& path, std::size_t size, unsigned seed) {
    std::vector<unsigned char> data(size);
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<unsigned char>((seed * 2654435761u + i * 7) >> 3);
    WriteFileBytes(path, data);
}

TPayload LargePayload(const std::string& root) {
    TPayload p{"large (4 x 100 MB)", root + "\\stage-large", "", {}};
    MakeFolders(p.Stage);
    for (int i = 0; i < 4; ++i) {
        const std::string name = "grande" + std::to_string(i) + ".bin";
        p.Files.push_back(name);
        if (GetFileAttributesW(uia::Wide(p.Stage + "\\" + name).c_str()) == INVALID_FILE_ATTRIBUTES)
            WriteSized(p.Stage + "\\" + name, 100u << 20, static_cast<unsigned>(i));
    }
    return p;
}

TPayload SmallPayload(const std::string& root, int count) {
    TPayload p{"small (" + std::to_string(count) + " files of 1-16 KB)", root + "\\stage-small", "", {}};
    MakeFolders(p.Stage);
    // Staged once and reused; a marker names the count it was made for.
    const std::string marker = p.Stage + "\\..\\stage-small-" + std::to_string(count) + ".done";
    const bool made = GetFileAttributesW(uia::Wide(marker).c_str()) != INVALID_FILE_ATTRIBUTES;
    if (!made) RemoveTree(p.Stage);
    MakeFolders(p.Stage);
    for (int i = 0; i < count; ++i) {
        // 20 top folders of 10 subfolders each, a hundred files per leaf.
        char rel[64];
        std::snprintf(rel, sizeof rel, "p%02d\\s%02d\\f%05d.dat", i / 1000, (i / 100) % 10, i);
        p.Files.push_back(rel);
        if (made) continue;
        std::string path = p.Stage + "\\" + rel;
        MakeFolders(path.substr(0, path.find_last_of('\\')));
        WriteSized(path, 1024 + static_cast<std::size_t>((i * 7919) % (15 * 1024)), static_cast<unsigned>(i));
    }
    if (!made) WriteFileBytes(marker, {});
    return p;
}

TPayload MixedPayload(const std::string& root) {
    TPayload p{"mixed (40 x 2 MB and 2,000 files of 1-16 KB)", root + "\\stage-mixed", "", {}};
    MakeFolders(p.Stage);
    const std::string marker = p.Stage + "\\..\\stage-mixed.done";
    const bool made = GetFileAttributesW(uia::Wide(marker).c_str()) != INVALID_FILE_ATTRIBUTES;
    for (int i = 0; i < 2040; ++i) {
        char rel[64];
        if (i < 40) std::snprintf(rel, sizeof rel, "grandes\\g%02d.bin", i);
        else std::snprintf(rel, sizeof rel, "m%02d\\f%04d.dat", (i - 40) / 100, i - 40);
        p.Files.push_back(rel);
        if (made) continue;
        const std::string path = p.Stage + "\\" + rel;
        MakeFolders(path.substr(0, path.find_last_of('\\')));
        WriteSized(path, i < 40 ? (2u << 20) : 1024 + static_cast<std::size_t>((i * 7919) % (15 * 1024)),
                   static_cast<unsigned>(i));
    }
    if (!made) WriteFileBytes(marker, {});
    return p;
}

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The first message box of process `pid` with this caption, polled finely:
// the time of its appearance is what is measured.
HWND PollBox(const std::string& caption, DWORD pid, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const std::wstring wanted = uia::Wide(caption);
    while (Clock::now() < deadline) {
        HWND found = nullptr;
        for (HWND w = FindWindowExW(nullptr, nullptr, L"#32770", wanted.c_str()); w;
             w = FindWindowExW(nullptr, w, L"#32770", wanted.c_str())) {
            DWORD owner = 0;
            GetWindowThreadProcessId(w, &owner);
            if (owner == pid) found = w;
        }
        if (found) return found;
        Sleep(5);
    }
    return nullptr;
}

// The real installer, driven through its windows: from the answer that
// starts the copy to the success message.
double RunInstaller(const TPayload& p, const std::string& out) {
    TInstaller installer;
    if (!installer.Start(p.Disc)) return -1;
    installer.TypeDestination(out);
    installer.PressButton("&Instalar");
    auto box = installer.WaitBox("Aten\xE7\xE3o!", 30000);
    if (!box) return -1;
    const auto start = Clock::now();
    uia::PressMessageBoxButton(*box, IDYES);
    HWND success = PollBox("Sucesso", installer.Pid(), 600000);
    const auto end = Clock::now();
    if (!success) return -1;
    Sleep(200);
    if (auto b = uia::ReadMessageBox(success)) uia::PressMessageBoxButton(*b, IDOK);
    // The completion form follows; the run ends with it.
    installer.Finish();
    if (!installer.WaitExit(30000)) installer.Kill();
    return Seconds(start, end);
}

// The real installer without a person: "/VERYSILENT", from its start to its end.
double RunUnattended(const TPayload& p, const std::string& out) {
    const auto start = Clock::now();
    const TWatchedRun run = RunWatched("\"" + p.Disc + "\\Instalar.exe\" /VERYSILENT \"/DIR=" + out + "\"", 600000);
    const auto end = Clock::now();
    return run.Code == std::optional<DWORD>(0) ? Seconds(start, end) : -1;
}

double RunXcopy(const TPayload& p, const std::string& out) {
    uia::TProcess x;
    const auto start = Clock::now();
    if (!x.Start("C:\\windows\\system32\\xcopy.exe", "\"" + p.Disc + "\" \"" + out + "\" /E /I /Y /Q", "",
                 out + ".log"))
        return -1;
    x.Wait(600000);
    return Seconds(start, Clock::now());
}

// The floor: the per-file work this design cannot avoid.
class TFloorWindow {
public:
    TFloorWindow() {
        hwnd_ = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, L"STATIC", L"", WS_POPUP | WS_CAPTION | WS_VISIBLE,
                                200, 200, 465, 176, nullptr, nullptr, nullptr, nullptr);
        for (int i = 0; i < 3; ++i)
            lines_[i] = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 10, 10 + 30 * i, 440, 16, hwnd_,
                                        nullptr, nullptr, nullptr);
    }
    ~TFloorWindow() { DestroyWindow(hwnd_); }
    void Update(const std::wstring& file, const std::wstring& folder, const std::wstring& done) {
        SetWindowTextW(lines_[0], file.c_str());
        SetWindowTextW(lines_[1], folder.c_str());
        SetWindowTextW(lines_[2], done.c_str());
        UpdateWindow(hwnd_);
    }

private:
    HWND hwnd_;
    HWND lines_[3];
};

double RunFloor(const TPayload& p, const std::string& out) {
    const auto start = Clock::now();
    TFloorWindow window;
    std::vector<unsigned char> buffer(4096);
    long long done = 0;
    std::string madeFolder;
    for (const auto& rel : p.Files) {
        const std::string source = p.Disc + "\\" + rel, destination = out + "\\" + rel;
        const std::string folder = destination.substr(0, destination.find_last_of('\\'));
        if (folder != madeFolder) {
            MakeFolders(folder);
            madeFolder = folder;
        }
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        const std::wstring wfile = uia::Wide(rel), wfolder = uia::Wide(folder);
        window.Update(wfile, wfolder, std::to_wstring(done));
        HANDLE in = CreateFileW(uia::Wide(source).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                nullptr);
        HANDLE outFile = CreateFileW(uia::Wide(destination).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                                     nullptr);
        FILETIME written{};
        GetFileTime(in, nullptr, nullptr, &written);
        DWORD got = 0, put = 0;
        while (ReadFile(in, buffer.data(), 4096, &got, nullptr) && got > 0) {
            WriteFile(outFile, buffer.data(), got, &put, nullptr);
            done += got;
        }
        SetFileTime(outFile, nullptr, nullptr, &written);
        CloseHandle(in);
        CloseHandle(outFile);
        window.Update(wfile, wfolder, std::to_wstring(done));
    }
    return Seconds(start, Clock::now());
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// ---- removal ----

// The package installed by the real installer, its completion steps included,
// so that its uninstall entry and log exist.
bool InstallForRemoval(const TPayload& p, const std::string& out) {
    DeleteKeyTree(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Bench");
    TInstaller installer;
    if (!installer.Start(p.Disc)) return false;
    installer.TypeDestination(out);
    installer.PressButton("&Instalar");
    auto box = installer.WaitBox("Aten\xE7\xE3o!", 30000);
    if (!box) return false;
    uia::PressMessageBoxButton(*box, IDYES);
    HWND success = PollBox("Sucesso", installer.Pid(), 600000);
    if (!success) return false;
    if (auto b = uia::ReadMessageBox(success)) uia::PressMessageBoxButton(*b, IDOK);
    if (!installer.Finish()) return false;
    return installer.WaitExit(60000) == std::optional<DWORD>(0);
}

// The uninstaller without a person: the entry's quiet command, start to end.
double RunQuietUninstaller() {
    const auto quiet = ReadValue(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Bench",
                                 "QuietUninstallString");
    if (!quiet) return -1;
    const auto start = Clock::now();
    const TWatchedRun run = RunWatched(quiet->Text, 600000);
    const auto end = Clock::now();
    return run.Code == std::optional<DWORD>(0) ? Seconds(start, end) : -1;
}

// The real uninstaller, through its windows: from the confirmation to its end box.
double RunUninstaller(const TPayload&, const std::string&) {
    const auto command = UninstallCommand("Bench");
    if (!command) return -1;
    TUninstaller uninstaller;
    if (!uninstaller.Run(*command)) return -1;
    auto box = uninstaller.WaitBox("Continuar?", 30000);
    if (!box) return -1;
    const auto start = Clock::now();
    uia::PressMessageBoxButton(*box, IDYES);
    HWND end = PollBox("T\xE9rmino", uninstaller.Pid(), 600000);
    const auto stop = Clock::now();
    if (!end) return -1;
    Sleep(200);
    if (auto b = uia::ReadMessageBox(end)) uia::PressMessageBoxButton(*b, IDOK);
    uninstaller.WaitExit(30000);
    return Seconds(start, stop);
}

std::uint32_t DosDate(const FILETIME& utc) {
    FILETIME local{};
    WORD date = 0, time = 0;
    FileTimeToLocalFileTime(&utc, &local);
    FileTimeToDosDateTime(&local, &date, &time);
    return (static_cast<std::uint32_t>(date) << 16) | time;
}

std::uint32_t DosDateOfFile(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(uia::Wide(path).c_str(), GetFileExInfoStandard, &data)) return 0;
    return DosDate(data.ftLastWriteTime);
}

// The folders of a payload below its destination, deepest first.
std::vector<std::string> FoldersDeepestFirst(const TPayload& p) {
    std::set<std::string> found;
    for (const auto& rel : p.Files)
        for (std::size_t cut = rel.find('\\'); cut != std::string::npos; cut = rel.find('\\', cut + 1))
            found.insert(rel.substr(0, cut));
    std::vector<std::string> folders(found.begin(), found.end());
    std::stable_sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) {
        return std::count(a.begin(), a.end(), '\\') > std::count(b.begin(), b.end(), '\\');
    });
    return folders;
}

// The floor of removal: the per-file work this design cannot avoid. What it
// must know (the dates, the folders) is known before, as the log gives it.
double RunRemovalFloor(const TPayload& p, const std::string& out, const std::vector<std::uint32_t>& dates,
                       const std::vector<std::string>& folders, bool withWindow = true) {
    const auto start = Clock::now();
    std::optional<TFloorWindow> window;
    if (withWindow) window.emplace();
    for (std::size_t i = 0; i < p.Files.size(); ++i) {
        const std::string path = out + "\\" + p.Files[i];
        if (window) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
            window->Update(uia::Wide(p.Files[i]), uia::Wide(out), std::to_wstring(i + 1));
        }
        WIN32_FILE_ATTRIBUTE_DATA data{};
        const std::wstring wide = uia::Wide(path);
        if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) continue;
        if (DosDate(data.ftLastWriteTime) != dates[i]) continue;
        SetFileAttributesW(wide.c_str(), data.dwFileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
        DeleteFileW(wide.c_str());
    }
    for (const auto& folder : folders) RemoveDirectoryW(uia::Wide(out + "\\" + folder).c_str());
    RemoveDirectoryW(uia::Wide(out).c_str());
    return Seconds(start, Clock::now());
}

void DropExtraRootFiles(const TPayload& p, const std::string& out) {
    const std::set<std::string> payload(p.Files.begin(), p.Files.end());
    WIN32_FIND_DATAW data{};
    HANDLE h = FindFirstFileW(uia::Wide(out + "\\*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = uia::Cp1252(data.cFileName);
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !payload.count(name))
            DeleteFileW(uia::Wide(out + "\\" + name).c_str());
    } while (FindNextFileW(h, &data));
    FindClose(h);
}

void BenchRemoval(const TPayload& p, int rounds, const std::string& root) {
    std::vector<std::uint32_t> dates;
    for (const auto& rel : p.Files) dates.push_back(DosDateOfFile(p.Disc + "\\" + rel));
    const std::vector<std::string> folders = FoldersDeepestFirst(p);
    std::vector<double> unins, floor, quiet, bare;
    for (int r = 0; r < rounds; ++r) {
        const std::string out = root + "\\out-remove";
        RemoveTree(out);
        unins.push_back(InstallForRemoval(p, out) ? RunUninstaller(p, out) : -1);
        if (GetFileAttributesW(uia::Wide(out).c_str()) != INVALID_FILE_ATTRIBUTES) {
            std::printf("bench: the uninstaller left %s behind\n", out.c_str());
            unins.back() = -1;
        }
        RemoveTree(out);
        quiet.push_back(InstallForRemoval(p, out) ? RunQuietUninstaller() : -1);
        if (GetFileAttributesW(uia::Wide(out).c_str()) != INVALID_FILE_ATTRIBUTES) {
            std::printf("bench: the quiet uninstaller left %s behind\n", out.c_str());
            quiet.back() = -1;
        }
        RemoveTree(out);
        RunXcopy(p, out);
        DropExtraRootFiles(p, out);
        bare.push_back(RunRemovalFloor(p, out, dates, folders, false));
        RemoveTree(out);
        RunXcopy(p, out);
        // The disc's own programs are not the package's: out before the floor starts.
        DropExtraRootFiles(p, out);
        floor.push_back(RunRemovalFloor(p, out, dates, folders));
        if (GetFileAttributesW(uia::Wide(out).c_str()) != INVALID_FILE_ATTRIBUTES) {
            std::printf("bench: the removal floor left %s behind\n", out.c_str());
            floor.back() = -1;
        }
        RemoveTree(out);
        DeleteFileW(uia::Wide(out + ".log").c_str());
        std::printf("bench: %s removal round %d: uninstaller %.2f s, floor %.2f s, quiet %.2f s, floor without a "
                    "window %.2f s; uninstaller/floor %.3f, quiet/windowless floor %.3f\n",
                    p.Name.c_str(), r + 1, unins[r], floor[r], quiet[r], bare[r], unins[r] / floor[r],
                    quiet[r] / bare[r]);
        std::fflush(stdout);
    }
    const double u = Median(unins), f = Median(floor), q = Median(quiet), b = Median(bare);
    std::printf("bench: %s removal medians: uninstaller %.2f s, floor %.2f s, quiet %.2f s, floor without a window "
                "%.2f s; uninstaller/floor %.3f (goal at most 1.10), quiet/windowless floor %.3f (goal at most 1.0)\n",
                p.Name.c_str(), u, f, q, b, u / f, q / b);
    std::fflush(stdout);
}


} // namespace

int main(int argc, char** argv) {
    // Arguments: Empacotar.exe Instalar.exe Purgex.exe [rounds] [small file count]
    for (int i = 1; i < argc; ++i) Args().push_back(argv[i]);
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 3;
    const int smallCount = argc > 5 ? std::atoi(argv[5]) : 20000;
    const std::string root = "C:\\ZBench";
    MakeFolders(root);
    TDiscMaker maker("zbench");
    std::vector<TPayload> payloads = {LargePayload(root), MixedPayload(root), SmallPayload(root, smallCount)};
    std::printf("bench: a general installer builder's silent install is the peer where one runs here; its "
                "installers are 32-bit programs, so on a machine that cannot run them the peer rows are left out\n");
    for (auto& p : payloads) {
        std::printf("bench: staging and building the disc of the %s payload\n", p.Name.c_str());
        std::fflush(stdout);
        // The staging folder is already on disk: the maker only needs the manifest.
        const std::string manifest = "DisplayName=Bench\n[Group]\nBaseFolder=C:\\ZBench\\padrao\nSource=" + p.Stage + "\n";
        p.Disc = maker.Build(manifest, {});
        if (p.Disc.empty()) {
            std::printf("bench: Empacotar.exe failed: %s\n", maker.LastOutput.c_str());
            return 1;
        }
    }
    const std::vector<std::pair<std::string, std::function<double(const TPayload&, const std::string&)>>> methods = {
        {"installer", RunInstaller}, {"floor", RunFloor}, {"xcopy", RunXcopy}, {"unattended", RunUnattended}};
    for (const auto& p : payloads) {
        std::vector<std::vector<double>> times(methods.size());
        for (int r = 0; r < rounds; ++r) {
            for (std::size_t m = 0; m < methods.size(); ++m) {
                const std::string out = root + "\\out-" + methods[m].first;
                RemoveTree(out);
                DeleteFileW(uia::Wide(out + ".log").c_str());
                times[m].push_back(methods[m].second(p, out));
                // Every method must have made the whole tree, or its time means nothing.
                std::size_t missing = 0;
                for (const auto& rel : p.Files)
                    if (GetFileAttributesW(uia::Wide(out + "\\" + rel).c_str()) == INVALID_FILE_ATTRIBUTES) ++missing;
                if (missing) {
                    std::printf("bench: %s left %zu of %zu files out\n", methods[m].first.c_str(), missing,
                                p.Files.size());
                    times[m].back() = -1;
                }
                RemoveTree(out);
            }
            std::printf("bench: %s round %d: installer %.2f s, floor %.2f s, xcopy %.2f s, unattended %.2f s; "
                        "installer/floor %.3f, installer/xcopy %.3f, unattended/xcopy %.3f\n",
                        p.Name.c_str(), r + 1, times[0][r], times[1][r], times[2][r], times[3][r],
                        times[0][r] / times[1][r], times[0][r] / times[2][r], times[3][r] / times[2][r]);
            std::fflush(stdout);
        }
        const double inst = Median(times[0]), floor = Median(times[1]), xcopy = Median(times[2]),
                     quiet = Median(times[3]);
        std::printf("bench: %s medians: installer %.2f s, floor %.2f s, xcopy %.2f s, unattended %.2f s; "
                    "installer/floor %.3f (goal at most 1.15), installer/xcopy %.3f, unattended/xcopy %.3f\n",
                    p.Name.c_str(), inst, floor, xcopy, quiet, inst / floor, inst / xcopy, quiet / xcopy);
        std::fflush(stdout);
    }
    // Removal: the small payload on a disc that carries the uninstaller.
    TPayload removable = payloads.back();
    removable.Disc = maker.Build("DisplayName=Bench\nUninstaller={dist}/Purgex.exe\n[Group]\nBaseFolder=C:\\ZBench\\padrao\n"
                                 "Source=" + removable.Stage + "\n",
                                 {});
    if (removable.Disc.empty()) {
        std::printf("bench: Empacotar.exe failed: %s\n", maker.LastOutput.c_str());
        return 1;
    }
    BenchRemoval(removable, rounds, root);
    return 0;
}
