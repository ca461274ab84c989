// Cost of one radar step at 1920 x 1080 with 50 aircraft, drawn off-screen by
// the saver's own code, beside the cost of one full-screen blit in the same
// run. Rounds alternate between the two; medians are compared.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Offscreen.h"

using namespace vektora;
using namespace vektora::offscreen;

namespace {

double Seconds() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    constexpr int kW = 1920, kH = 1080;
    constexpr int kStepsPerRound = 360;  // one turn of the sweep
    constexpr int kBlitsPerRound = 40;

    OffscreenRadar radar(kW, kH, {50, 0}, 2024);
    // Two turns first, so that every aircraft is lit and repainted at every step.
    for (int i = 0; i < 1 + 720; ++i) radar.Step();
    int lit = 0;
    for (const Aircraft& a : radar.radar.aircraft) lit += a.state == kFlying && a.lit;

    Surface source(kW, kH), target(kW, kH);
    BitBlt(source.Dc(), 0, 0, kW, kH, radar.surface.Dc(), 0, 0, SRCCOPY);

    std::vector<double> stepTimes, blitTimes;
    for (int round = 0; round < rounds; ++round) {
        double t0 = Seconds();
        for (int i = 0; i < kStepsPerRound; ++i) radar.Step();
        stepTimes.push_back((Seconds() - t0) / kStepsPerRound);
        t0 = Seconds();
        for (int i = 0; i < kBlitsPerRound; ++i)
            BitBlt(target.Dc(), 0, 0, kW, kH, source.Dc(), 0, 0, SRCCOPY);
        GdiFlush();
        blitTimes.push_back((Seconds() - t0) / kBlitsPerRound);
    }
    const double step = Median(stepTimes), blit = Median(blitTimes);
    const double share = step * 64 * 100;  // per cent of one core at 64 steps a second
    std::printf("vektora bench: %dx%d, 50 aircraft (%d lit), %d rounds of %d steps and %d blits\n", kW, kH, lit,
                rounds, kStepsPerRound, kBlitsPerRound);
    std::printf("  step (median)            %8.1f us\n", step * 1e6);
    std::printf("  full-screen blit (median) %8.1f us\n", blit * 1e6);
    std::printf("  step / blit              %8.3f   (goal below 0.25)\n", step / blit);
    std::printf("  CPU at 64 steps/s        %8.2f %% of one core (goal below 5 %%)\n", share);
    return 0;
}
