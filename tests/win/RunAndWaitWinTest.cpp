// Starting a program and waiting for its end with the window still usable:
// the wait ends with the program or with the stop event, failures leave
// nothing running, the waiting thread sleeps, and the owner's end joins the
// worker while the program goes on.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <chrono>
#include <string>
#include <thread>

#include "Forms.h"
#include "RunAndWait.h"
#include "WinTestUtil.h"
#include "WinText.h"

namespace {

using zwin::kRunStarted;
using zwin::TRunAndWait;
using Clock = std::chrono::steady_clock;

struct Marker {
    DWORD pid = 0;
    std::string folder;
    std::string commandLine;
};

std::string Line(const std::string& text, std::size_t& at) {
    std::size_t end = text.find('\n', at);
    std::string line = text.substr(at, end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    return line;
}

Marker ReadMarker(const std::string& path) {
    auto bytes = wintest::ReadFileBytes(path);
    std::string text(bytes.begin(), bytes.end());
    Marker m;
    std::size_t at = 0;
    std::string pid = Line(text, at);
    m.pid = pid.empty() ? 0 : static_cast<DWORD>(std::stoul(pid));
    m.folder = Line(text, at);
    m.commandLine = Line(text, at);
    return m;
}

// The helper writes its marker first thing; a started program shows up soon.
Marker AwaitMarker(const std::string& path) {
    for (int i = 0; i < 500 && GetFileAttributesW(zwin::Widen(path).c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(20);
    return ReadMarker(path);
}

bool StillRunning(DWORD pid) {
    zwin::UniqueHandle p(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid));
    return p.Valid() && WaitForSingleObject(p.Get(), 0) == WAIT_TIMEOUT;
}

void EndProgram(DWORD pid) {
    zwin::UniqueHandle p(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid));
    if (!p.Valid()) return;
    TerminateProcess(p.Get(), 0);
    WaitForSingleObject(p.Get(), 5000);
}

int OurThreads() {
    zwin::UniqueHandle snap(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    THREADENTRY32 e{};
    e.dwSize = sizeof(e);
    int n = 0;
    for (BOOL ok = Thread32First(snap.Get(), &e); ok; ok = Thread32Next(snap.Get(), &e))
        if (e.th32OwnerProcessID == GetCurrentProcessId()) ++n;
    return n;
}

// Wine's GetProcessHandleCount says 0; asking after each small handle value
// counts what is open (handle values are multiples of 4).
DWORD HandleCount() {
    DWORD n = 0;
    for (UINT_PTR value = 4; value < 0x10000; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++n;
    }
    EXPECT_GT(n, 0u);
    return n;
}

std::string OurFolder() {
    wchar_t folder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    return zwin::NarrowLossy(folder);
}

double Seconds(FILETIME t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
}

double OurCpuSeconds() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    return Seconds(kernel) + Seconds(user);
}

// The helper copied into a folder whose name needs quoting and code page 1252.
class RunAndWaitTest : public testing::Test {
protected:
    RunAndWaitTest() : folder_("Execu\xE7\xE3o e espera"), app_(GetModuleHandleW(nullptr)) {
        CopyFileW(zwin::Widen(wintest::WinePath(wintest::Args().at(0))).c_str(), zwin::Widen(Helper()).c_str(),
                  FALSE);
    }

    std::string Helper() const { return folder_ / "Ajudante \xC1.exe"; }
    std::string MarkerPath(const std::string& name) const { return folder_ / name; }
    static std::string Params(const std::string& marker, int sleepMs, int exitCode) {
        return "\"" + marker + "\" " + std::to_string(sleepMs) + " " + std::to_string(exitCode);
    }

    wintest::TempFolder folder_;
    zforms::TApplication app_;
};

TEST_F(RunAndWaitTest, EachWaitEndsWithItsOwnProgram) {
    TRunAndWait run;
    for (int sleepMs : {300, 600}) {
        SCOPED_TRACE(sleepMs);
        std::string marker = MarkerPath("fim " + std::to_string(sleepMs));
        std::string params = Params(marker, sleepMs, 7);
        // Counted around each start only: under Wine, what the test does in
        // between keeps handles of its own.
        DWORD handles = HandleCount();
        auto start = Clock::now();
        ASSERT_EQ(run.RunAndWait(Helper(), params, true), kRunStarted);
        EXPECT_TRUE(run.Running());
        EXPECT_FALSE(run.WaitDone());
        DWORD pid = run.ProcessId();
        run.Wait(app_);
        auto waited = Clock::now() - start;

        EXPECT_TRUE(run.WaitDone());
        EXPECT_FALSE(run.WaitAborted());
        EXPECT_FALSE(run.Running());
        EXPECT_EQ(HandleCount(), handles);
        EXPECT_GE(waited, std::chrono::milliseconds(sleepMs - 50));
        EXPECT_FALSE(StillRunning(pid));
        Marker m = ReadMarker(marker);
        EXPECT_EQ(m.pid, pid);
        EXPECT_EQ(m.commandLine, "\"" + Helper() + "\" " + params);
    }
}

TEST_F(RunAndWaitTest, TheWorkingFolderIsTheProgramsOnlyWhenAsked) {
    struct Case {
        bool useFolder;
        std::string expected;
    };
    for (const Case& c : {Case{true, folder_.Path()}, Case{false, OurFolder()}}) {
        SCOPED_TRACE(c.useFolder);
        std::string marker = MarkerPath(c.useFolder ? "pasta sim" : "pasta nao");
        TRunAndWait run;
        ASSERT_EQ(run.RunAndWait(Helper(), Params(marker, 0, 0), c.useFolder), kRunStarted);
        run.Wait(app_);
        EXPECT_EQ(ReadMarker(marker).folder, c.expected);
    }
}

TEST_F(RunAndWaitTest, ACommandLineIsUsedAsItIsWithOneBlankAfterIt) {
    std::string marker = MarkerPath("comando");
    std::string command = "\"" + Helper() + "\" " + Params(marker, 0, 3);
    TRunAndWait run;
    ASSERT_EQ(run.RunCommandAndWait(command), kRunStarted);
    run.Wait(app_);
    EXPECT_TRUE(run.WaitDone());
    Marker m = ReadMarker(marker);
    EXPECT_EQ(m.commandLine, command + " ");
    EXPECT_EQ(m.folder, OurFolder());
}

TEST_F(RunAndWaitTest, AProgramThatCannotStartLeavesNothingRunning) {
    // Windows says "path not found" for a missing folder where Wine says
    // "file not found"; the installer shows the same message for both.
    const std::string paths[] = {folder_ / "ausente.exe", folder_ / "sem pasta\\ausente.exe"};
    int threads = OurThreads();
    DWORD handles = HandleCount();
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        TRunAndWait run;
        int code = run.RunAndWait(path, "", true);
        EXPECT_TRUE(code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) << code;
        EXPECT_FALSE(run.Running());
        EXPECT_EQ(OurThreads(), threads);
        EXPECT_EQ(HandleCount(), handles);
        run.Wait(app_);  // returns at once: there is nothing to wait for
        EXPECT_FALSE(run.WaitDone());
    }
}

TRunAndWait* stopTarget = nullptr;

void CALLBACK StopFromTimer(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    stopTarget->Stop();
}

// The stop arrives through a message handled during the wait, as the main
// form's destruction would: the window is served while the program runs.
TEST_F(RunAndWaitTest, TheStopEventEndsTheWaitAndLeavesTheProgramRunning) {
    std::string marker = MarkerPath("parado");
    TRunAndWait run;
    ASSERT_EQ(run.RunAndWait(Helper(), Params(marker, 30000, 0), true), kRunStarted);
    stopTarget = &run;
    SetTimer(nullptr, 0, 300, StopFromTimer);
    auto start = Clock::now();
    run.Wait(app_);
    auto waited = Clock::now() - start;
    stopTarget = nullptr;

    EXPECT_TRUE(run.WaitDone());
    EXPECT_TRUE(run.WaitAborted());
    EXPECT_FALSE(run.Running());
    EXPECT_LT(waited, std::chrono::seconds(10));
    DWORD pid = AwaitMarker(marker).pid;
    EXPECT_TRUE(StillRunning(pid));
    EndProgram(pid);
}

// A demonstration may run for hours: the waiting thread must sleep, not poll.
TEST_F(RunAndWaitTest, WaitingUsesLittleProcessorTime) {
    TRunAndWait run;
    ASSERT_EQ(run.RunAndWait(Helper(), Params(MarkerPath("tempo"), 1500, 0), true), kRunStarted);
    double cpuBefore = OurCpuSeconds();
    auto start = Clock::now();
    run.Wait(app_);
    double wall = std::chrono::duration<double>(Clock::now() - start).count();
    double cpu = OurCpuSeconds() - cpuBefore;
    EXPECT_TRUE(run.WaitDone());
    EXPECT_GE(wall, 1.0);
    EXPECT_LT(cpu, 0.2 * wall) << "processor " << cpu << " s over " << wall << " s of waiting";
}

// A quit request during the wait (the main window closed) is kept until the
// program has ended, then reaches the message loop as before.
TEST_F(RunAndWaitTest, AQuitRequestWaitsForTheProgramsEnd) {
    TRunAndWait run;
    ASSERT_EQ(run.RunAndWait(Helper(), Params(MarkerPath("sair"), 500, 0), true), kRunStarted);
    PostQuitMessage(4);
    auto start = Clock::now();
    run.Wait(app_);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(450));
    EXPECT_TRUE(run.WaitDone());
    EXPECT_FALSE(run.WaitAborted());
    EXPECT_TRUE(app_.Terminated());
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 4u);
}

// Callers never start a second program during a wait, but if one did, the
// earlier wait ends first: never two workers.
TEST_F(RunAndWaitTest, ASecondStartEndsTheEarlierWait) {
    int threads = OurThreads();
    TRunAndWait run;
    ASSERT_EQ(run.RunAndWait(Helper(), Params(MarkerPath("longo"), 30000, 0), true), kRunStarted);
    DWORD longPid = run.ProcessId();
    EXPECT_EQ(OurThreads(), threads + 1);
    ASSERT_EQ(run.RunAndWait(Helper(), Params(MarkerPath("curto"), 200, 0), true), kRunStarted);
    EXPECT_EQ(OurThreads(), threads + 1);
    run.Wait(app_);
    EXPECT_TRUE(run.WaitDone());
    EXPECT_FALSE(run.WaitAborted());
    EXPECT_NE(ReadMarker(MarkerPath("curto")).pid, 0u);
    EXPECT_TRUE(StillRunning(longPid));
    EndProgram(longPid);
}

TEST_F(RunAndWaitTest, DestroyingTheOwnerJoinsTheWorkerAndClosesItsHandles) {
    std::string marker = MarkerPath("dono");
    int threads = OurThreads();
    DWORD handles = HandleCount();
    DWORD pid = 0;
    {
        TRunAndWait run;
        ASSERT_EQ(run.RunAndWait(Helper(), Params(marker, 30000, 0), true), kRunStarted);
        pid = AwaitMarker(marker).pid;
        EXPECT_EQ(OurThreads(), threads + 1);
    }
    EXPECT_EQ(OurThreads(), threads);
    EXPECT_EQ(HandleCount(), handles);
    EXPECT_TRUE(StillRunning(pid));
    EndProgram(pid);
}

} // namespace
