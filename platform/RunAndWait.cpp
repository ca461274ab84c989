#include "RunAndWait.h"

#include "Forms.h"
#include "WinText.h"

namespace zwin {

namespace {

// A failure code that reads as a negative number would pass for "started".
int ErrorCode(DWORD error) {
    int code = static_cast<int>(error);
    return code < 0 ? ERROR_DIRECTORY : code;
}

// The folder part of a path, with its final separator (empty when there is none).
std::wstring FolderOf(const std::wstring& path) {
    std::size_t at = path.find_last_of(L"\\/:");
    return at == std::wstring::npos ? std::wstring() : path.substr(0, at + 1);
}

} // namespace

TRunAndWaitThread::TRunAndWaitThread(const HANDLE* handles, DWORD handleCount)
    : handles_(handles), handleCount_(handleCount) {}

TRunAndWaitThread::~TRunAndWaitThread() { Join(); }

bool TRunAndWaitThread::Start() {
    // Made suspended so that the handle is ours before the body can run.
    thread_ = UniqueHandle(CreateThread(nullptr, 0, Body, this, CREATE_SUSPENDED, nullptr));
    if (!thread_.Valid()) return false;
    ResumeThread(thread_.Get());
    return true;
}

void TRunAndWaitThread::Join() {
    if (thread_.Valid()) WaitForSingleObject(thread_.Get(), INFINITE);
}

DWORD WINAPI TRunAndWaitThread::Body(LPVOID self) noexcept {
    auto* t = static_cast<TRunAndWaitThread*>(self);
    t->waitResult_ = WaitForMultipleObjects(t->handleCount_, t->handles_, FALSE, INFINITE);
    return 0;
}

TRunAndWait::~TRunAndWait() {
    Stop();
    thread_.reset();
}

int TRunAndWait::RunAndWait(const std::string& path, const std::string& params, bool useFolder) {
    std::wstring widePath = Widen(path);
    return Start(L"\"" + widePath + L"\" " + Widen(params), useFolder ? FolderOf(widePath) : std::wstring());
}

int TRunAndWait::RunCommandAndWait(const std::string& commandLine) {
    return Start(Widen(commandLine) + L" ", std::wstring());
}

int TRunAndWait::Start(std::wstring commandLine, const std::wstring& folder) {
    // An earlier wait still running ends now, so that one worker at most exists.
    if (thread_) {
        Stop();
        thread_->Join();
        RunAndWaitDone();
    }
    waitDone_ = false;
    waitAborted_ = false;

    // Made before the program so that a failure here leaves nothing running.
    UniqueHandle stopEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!stopEvent.Valid()) return ErrorCode(GetLastError());

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    const DWORD flags = CREATE_DEFAULT_ERROR_MODE | CREATE_NEW_PROCESS_GROUP | NORMAL_PRIORITY_CLASS;
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, flags, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &info))
        return ErrorCode(GetLastError());
    UniqueHandle process(info.hProcess);
    // Only the process is waited for.
    UniqueHandle(info.hThread).Reset();

    stopEvent_ = std::move(stopEvent);
    process_ = std::move(process);
    processId_ = info.dwProcessId;
    pair_[0] = stopEvent_.Get();
    pair_[1] = process_.Get();
    auto thread = std::make_unique<TRunAndWaitThread>(pair_, 2);
    if (!thread->Start()) {
        int code = ErrorCode(GetLastError());
        pair_[0] = pair_[1] = nullptr;
        stopEvent_.Reset();
        process_.Reset();
        return code;
    }
    thread_ = std::move(thread);
    return kRunStarted;
}

void TRunAndWait::Wait(zforms::TApplication& app) {
    while (thread_ && !waitDone_) {
        // Our own copy of the thread's handle: a message handler run meanwhile
        // may take this wait's end in and close the original.
        HANDLE copy = nullptr;
        if (!DuplicateHandle(GetCurrentProcess(), thread_->Handle(), GetCurrentProcess(), &copy, SYNCHRONIZE, FALSE,
                             0))
            return;
        UniqueHandle thread(copy);
        bool signalled = app.ProcessMessagesUntil(thread.Get());
        if (thread_ && thread_->Ended()) RunAndWaitDone();
        else if (!signalled) return;
    }
}

void TRunAndWait::Stop() {
    if (stopEvent_.Valid()) SetEvent(stopEvent_.Get());
}

void TRunAndWait::RunAndWaitDone() {
    thread_->Join();
    waitAborted_ = thread_->WaitResult() == WAIT_OBJECT_0;
    thread_.reset();
    pair_[0] = pair_[1] = nullptr;
    stopEvent_.Reset();
    process_.Reset();
    processId_ = 0;
    waitDone_ = true;
}

} // namespace zwin
