#pragma once
// Starts another program and learns when it has ended without blocking the
// window: the installer runs an earlier uninstaller and the package's start
// file this way, the uninstaller its before-removal program.
//
// One worker thread at most waits for either the program's end or the stop
// event; the user-interface thread takes its end in (RunAndWaitDone) and sets
// WaitDone and WaitAborted. Everything but the worker's single wait runs in
// the user-interface thread.
#include <windows.h>

#include <memory>
#include <string>

#include "WinHandle.h"

namespace zforms {
class TApplication;
}

namespace zwin {

// What RunAndWait returns when the program started and a wait is running;
// any other value is the system error code of the failure.
inline constexpr int kRunStarted = -1;

// The worker: one wait for any of the handles it is given, without time-out.
// It only waits; the user-interface thread reads WaitResult after Join.
class TRunAndWaitThread {
public:
    // The handles stay owned by the caller and must outlive the thread.
    TRunAndWaitThread(const HANDLE* handles, DWORD handleCount);
    // Joins a thread that is still running: set one of its handles first.
    ~TRunAndWaitThread();
    TRunAndWaitThread(const TRunAndWaitThread&) = delete;
    TRunAndWaitThread& operator=(const TRunAndWaitThread&) = delete;

    // False (with the system's error code in GetLastError) when no thread could be made.
    bool Start();
    HANDLE Handle() const { return thread_.Get(); }
    bool Ended() const { return WaitForSingleObject(thread_.Get(), 0) == WAIT_OBJECT_0; }
    void Join();
    // Which handle ended the wait (WAIT_OBJECT_0 + index), valid after Join.
    DWORD WaitResult() const { return waitResult_; }

private:
    static DWORD WINAPI Body(LPVOID self) noexcept;
    const HANDLE* handles_;
    DWORD handleCount_;
    DWORD waitResult_ = WAIT_FAILED;
    UniqueHandle thread_;
};

// The run-and-wait state of one program (the installer's or the
// uninstaller's main form owns one). Destroying it sets the stop event of a
// running wait and joins the worker; the started program goes on running.
class TRunAndWait {
public:
    TRunAndWait() = default;
    ~TRunAndWait();
    TRunAndWait(const TRunAndWait&) = delete;
    TRunAndWait& operator=(const TRunAndWait&) = delete;

    // Starts path (code page 1252) with params after it, in the path's own
    // folder when useFolder is set, else in ours. kRunStarted or the error code.
    int RunAndWait(const std::string& path, const std::string& params, bool useFolder);
    // The same for a command line the caller already holds (an uninstall
    // command from the registry), used as it is.
    int RunCommandAndWait(const std::string& commandLine);

    // The waiting rule: lets the window's messages run until WaitDone, asleep
    // while there is nothing to do. Returns at once when no wait is running.
    void Wait(zforms::TApplication& app);
    // Sets the stop event of a running wait: the wait then ends aborted.
    void Stop();

    // A wait was started and its end is not yet taken in.
    bool Running() const { return thread_ != nullptr; }
    bool WaitDone() const { return waitDone_; }
    // The wait ended by the stop event, not by the program's end.
    bool WaitAborted() const { return waitAborted_; }
    // The program's process id, while a wait runs (0 otherwise).
    DWORD ProcessId() const { return Running() ? processId_ : 0; }

private:
    int Start(std::wstring commandLine, const std::wstring& folder);
    // The worker's end, in the user-interface thread: both handles closed,
    // WaitDone set, WaitAborted when the stop event ended the wait.
    void RunAndWaitDone();

    // The worker waits on these two, the stop event first.
    HANDLE pair_[2] = {nullptr, nullptr};
    UniqueHandle stopEvent_;
    UniqueHandle process_;
    DWORD processId_ = 0;
    std::unique_ptr<TRunAndWaitThread> thread_;
    bool waitDone_ = false;
    bool waitAborted_ = false;
};

} // namespace zwin
