/* The start program of the sample package: it leaves a note in the
   temporary-files folder (its own path and command line), so that a script
   can see that the installer started it, then says what it is and ends when
   the person presses OK. */
#include <windows.h>

static void LeaveNote(void) {
    wchar_t folder[MAX_PATH];
    wchar_t path[MAX_PATH + 64];
    wchar_t self[MAX_PATH];
    DWORD length = GetTempPathW(MAX_PATH, folder);
    if (length == 0 || length >= MAX_PATH) return;
    lstrcpyW(path, folder);
    lstrcatW(path, L"Exemplo Marvolent.txt");
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return;
    /* UTF-16 with its byte-order mark: any path can be written down. */
    DWORD written = 0;
    const wchar_t mark = 0xFEFF;
    WriteFile(file, &mark, sizeof mark, &written, NULL);
    DWORD selfLength = GetModuleFileNameW(NULL, self, MAX_PATH);
    if (selfLength > 0 && selfLength < MAX_PATH) WriteFile(file, self, selfLength * sizeof(wchar_t), &written, NULL);
    WriteFile(file, L"\r\n", 2 * sizeof(wchar_t), &written, NULL);
    const wchar_t* line = GetCommandLineW();
    WriteFile(file, line, (DWORD)(lstrlenW(line) * sizeof(wchar_t)), &written, NULL);
    CloseHandle(file);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    (void)instance;
    (void)previous;
    (void)commandLine;
    (void)show;
    LeaveNote();
    MessageBoxW(NULL,
                L"Este \u00e9 o programa de exemplo do pacote Exemplo Marvolent.\n\n"
                L"Se voc\u00ea o est\u00e1 vendo, a instala\u00e7\u00e3o copiou os arquivos.",
                L"Exemplo Marvolent", MB_OK | MB_ICONINFORMATION);
    return 0;
}
