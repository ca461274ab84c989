// The saver window: start-up at creation, one radar step per timer message,
// shut-down at destruction. Every handled message fetches the window's device
// context and client size, does its work and releases the context; then, like
// every other message, it goes on to the host's default handling.
#include <windows.h>

#include <ctime>

#include "GdiCanvas.h"
#include "Radar.h"
#include "RegistrySettings.h"
#include "ScrHost.h"
#include "WaveSound.h"

namespace {

constexpr UINT_PTR kTimerId = 999;
constexpr UINT kTimerMs = 5;  // the system's timer resolution sets the real rate

// One saver window exists per process, and its procedure is a plain exported
// function: the radar's state is process-wide.
struct Saver {
    vektora::Radar radar;
    vektora::RadarObjects objects;
    vektora::WaveSound sound{GetModuleHandleW(nullptr)};
    UINT_PTR timer = 0;
};

Saver& TheSaver() {
    static Saver saver;
    return saver;
}

// The device context and client size for the length of one message.
class MessageContext {
public:
    MessageContext(HWND hwnd, Saver& saver)
        : dc_(hwnd), canvas_(dc_.Get(), saver.objects, GetModuleHandleW(nullptr)) {
        RECT client{};
        GetClientRect(hwnd, &client);
        saver.radar.w = client.right - client.left;
        saver.radar.h = client.bottom - client.top;
    }
    vektora::GdiCanvas& Canvas() { return canvas_; }

private:
    vektora::WindowDc dc_;
    vektora::GdiCanvas canvas_;
};

void HandleMessage(HWND hwnd, UINT message) {
    Saver& s = TheSaver();
    switch (message) {
    case WM_CREATE: {
        s.radar.random.Seed(static_cast<std::uint32_t>(std::time(nullptr)));
        {
            MessageContext context(hwnd, s);
            // A scope without its region runs empty; the timer starts all the same.
            vektora::StartRadar(s.radar, vektora::StartupSettings(vektora::ReadStoredSettings()), context.Canvas(),
                                s.sound);
        }
        s.timer = SetTimer(hwnd, kTimerId, kTimerMs, nullptr);
        break;
    }
    case WM_DESTROY: {
        if (s.timer) KillTimer(hwnd, s.timer);
        s.timer = 0;
        MessageContext context(hwnd, s);
        vektora::StopRadar(s.radar, context.Canvas(), s.sound);
        break;
    }
    case WM_ERASEBKGND: {
        MessageContext context(hwnd, s);
        context.Canvas().FillBlack(vektora::BlackFillBox(s.radar.w, s.radar.h));
        break;
    }
    case WM_TIMER: {
        MessageContext context(hwnd, s);
        vektora::RadarTick(s.radar, context.Canvas(), s.sound);
        break;
    }
    default:
        break;
    }
}

} // namespace

extern "C" LRESULT WINAPI ScreenSaverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        HandleMessage(hwnd, message);
    } catch (...) {
        // Nothing may cross the window procedure; a failed step only misses its picture.
    }
    return DefScreenSaverProc(hwnd, message, wParam, lParam);
}
