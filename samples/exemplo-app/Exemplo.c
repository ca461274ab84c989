/* The start program of the sample package: it only says what it is, so
   that starting it after installation shows the package arrived whole. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    (void)instance;
    (void)previous;
    (void)commandLine;
    (void)show;
    MessageBoxW(NULL,
                L"Este \u00e9 o programa de exemplo do pacote Exemplo Marvolent.\n\n"
                L"Se voc\u00ea o est\u00e1 vendo, a instala\u00e7\u00e3o copiou os arquivos.",
                L"Exemplo Marvolent", MB_OK | MB_ICONINFORMATION);
    return 0;
}
