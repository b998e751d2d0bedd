// One engine object over a long clip whose text, font and font size change on every frame, as a
// user animating them would: prints the resident memory after the first 100 frames and at the
// end, and the time of the first and the last 1,000 frames.
//
//   engine_long_clip [frames]          # 10000 by default; exits 1 when a goal is missed
//
// Goals: the end within 20 MB of the 100-frame mark, the last 1,000 frames at most 1.2 x the first.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "LibQorvilineWatermark.h"

namespace {

// The font families the clip cycles through; any that is not installed falls back.
constexpr std::string_view kFamilies[] = {"DejaVu Sans",      "DejaVu Serif",     "DejaVu Sans Mono",
                                          "Noto Sans CJK SC", "Noto Serif CJK JP", "PingFang SC"};

// Resident set size in kilobytes, from the kernel's status file.
long residentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 10000;
    constexpr int kWindow = 1000;
    if (frames < 2 * kWindow) {
        std::fprintf(stderr, "at least %d frames\n", 2 * kWindow);
        return 2;
    }
    LibQorvilineWatermark engine;
    using Clock = std::chrono::steady_clock;
    Clock::duration first{}, last{};
    long residentAt100 = 0;
    for (int f = 0; f < frames; ++f) {
        const auto start = Clock::now();
        engine.text = "@Qorvi 水印 " + std::to_string(f);
        engine.setFont(std::string(kFamilies[f % std::size(kFamilies)]));
        engine.setValue("fontSize", 30 + (f % 2000) * 0.01 + f * 0.0001);  // never the same size twice
        engine.frame = f;
        engine.render();
        const auto spent = Clock::now() - start;
        if (f < kWindow) first += spent;
        if (f >= frames - kWindow) last += spent;
        if (f + 1 == 100) residentAt100 = residentKb();
    }
    const long residentAtEnd = residentKb();
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    const double growthMb = (residentAtEnd - residentAt100) / 1024.0;
    const double ratio = ms(last) / ms(first);
    std::printf("frames %d\n", frames);
    std::printf("resident after 100 frames %.1f MB, at the end %.1f MB, growth %.1f MB (goal: at most 20)\n",
                residentAt100 / 1024.0, residentAtEnd / 1024.0, growthMb);
    std::printf("first %d frames %.3f ms a frame, last %d %.3f ms a frame, ratio %.2f (goal: at most 1.2)\n",
                kWindow, ms(first) / kWindow, kWindow, ms(last) / kWindow, ratio);
    return growthMb <= 20 && ratio <= 1.2 ? 0 : 1;
}
