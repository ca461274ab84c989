/*
 * Loads a shortcut file through the shell's link COM object and its IPersistFile interface, then
 * copies its target path, arguments, description and working folder into code page 1252 strings.
 */
#include "LinkFile.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "Uia.h"

namespace wintest {

TLinkFields ReadLinkFile(const std::string& linkFile) {
    TLinkFields out;
    const HRESULT init = CoInitialize(nullptr);
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link))) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
        SUCCEEDED(file->Load(uia::Wide(linkFile).c_str(), STGM_READ))) {
        out.Loaded = true;
        // The buffer is cleared before each getter, so a failing call leaves "" instead of the
        // previous field.
        wchar_t buffer[1024] = {};
        WIN32_FIND_DATAW data{};
        // SLGP_RAWPATH returns the stored path without expanding environment strings.
        link->GetPath(buffer, 1024, &data, SLGP_RAWPATH);
        out.Path = uia::Cp1252(buffer);
        buffer[0] = 0;
        link->GetArguments(buffer, 1024);
        out.Arguments = uia::Cp1252(buffer);
        buffer[0] = 0;
        link->GetDescription(buffer, 1024);
        out.Description = uia::Cp1252(buffer);
        buffer[0] = 0;
        link->GetWorkingDirectory(buffer, 1024);
        out.WorkingFolder = uia::Cp1252(buffer);
    }
    if (file) file->Release();
    if (link) link->Release();
    // Any success of CoInitialize, including when COM is already started on this thread, is
    // balanced by CoUninitialize.
    if (SUCCEEDED(init)) CoUninitialize();
    return out;
}

} // namespace wintest
