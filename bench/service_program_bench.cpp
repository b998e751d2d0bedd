// Frames per second of the service program on its default session (1920 x 1080, 30 fps, 90
// frames of the moving bars, every parameter at its default, frames written as PNG files), next
// to the principal's render alone and to the host's own work alone (drawing the source picture,
// converting the destination and writing its PNG file), so that the host's share shows. The
// program on 20 frames, the host's work and the destination's conversion alone are measured in
// each tile format (8-bit BGRA, half and single floats): a float frame should cost the host at
// most 1.5 x a BGRA frame.
//
//   service_program_bench --benchmark_counters_tabular=true
//
// Times are wall-clock: the render's passes and the PNG writing run on threads of their own.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Foundation/NSBundle.h"
#include "FxHost/FxHostAPIManager.h"
#include "FxHost/PngImage.h"
#include "FxHost/Session.h"
#include "FxHost/SourcePictures.h"
#include "FxHost/SurfacePicture.h"
#include "FxPlug/FxImageTile.h"
#include "FxPlug/FxPrincipal.h"
#include "FxPlug/FxTileableEffect.h"
#include "IOSurface/IOSurface.h"
#include "Metal/Metal.h"
#include "../platform/foundation/tests/TemporaryFolder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::string kProgram = std::string(QW_SERVICE_BUNDLE) + "/Contents/MacOS/QorviWatermark_XPC_Service";

// A working folder of its own, removed at the end; its settings send update checks to a closed
// local port, so that no run waits on the network.
struct WorkingFolder {
    TemporaryFolder folder;
    const fs::path& path = folder.path();
    WorkingFolder() {
        fs::create_directories(path / "config");
        std::ofstream(path / "config" / "com.qorvi.watermark.service.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
               "  <key>WebSiteBaseAddress</key>\n  <string>http://127.0.0.1:9</string>\n</dict>\n</plist>\n";
    }
};

const OSType kFormats[] = {kCVPixelFormatType_32BGRA, kCVPixelFormatType_64RGBAHalf, kCVPixelFormatType_128RGBAFloat};

// Runs the program on the default session, or on the session file given.
int runProgram(const WorkingFolder& folder, std::string sessionFile = {}) {
    std::string program = kProgram;
    std::vector<char*> argv{program.data(), nullptr};
    if (!sessionFile.empty()) argv.insert(argv.begin() + 1, sessionFile.data());
    std::vector<std::string> environment{"XDG_CONFIG_HOME=" + (folder.path / "config").string(), "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, folder.path.c_str());
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return status;
}

void wholeProgram(benchmark::State& state) {
    if (!fs::exists(kProgram)) {
        state.SkipWithError("the service program is not built");
        return;
    }
    const WorkingFolder folder;
    const Session session = defaultSession(folder.path);
    for (auto _ : state) {
        if (runProgram(folder) != 0) state.SkipWithError("the program failed");
    }
    state.counters["fps"] = benchmark::Counter(double(session.frames), benchmark::Counter::kIsIterationInvariantRate);
}

// The program on 20 frames of the default session's size in one tile format.
void wholeProgramInFormat(benchmark::State& state) {
    if (!fs::exists(kProgram)) {
        state.SkipWithError("the service program is not built");
        return;
    }
    const WorkingFolder folder;
    constexpr int kFrames = 20;
    const std::string format = IOSurfacePixelFormatName(kFormats[state.range(0)]);
    state.SetLabel(format);
    std::ofstream(folder.path / "session.json") << "{\"frames\": " << kFrames << ", \"pixelFormat\": \"" << format
                                                << "\", \"output\": \"frames\"}\n";
    for (auto _ : state) {
        if (runProgram(folder, (folder.path / "session.json").string()) != 0) state.SkipWithError("the program failed");
    }
    state.counters["fps"] = benchmark::Counter(kFrames, benchmark::Counter::kIsIterationInvariantRate);
}

std::shared_ptr<FxImageTile> tileOf(const Session& session) {
    const FxRect bounds{0, 0, session.tileWidth(), session.tileHeight()};
    return std::make_shared<FxImageTile>(IOSurface::create(session.pixelFormat, bounds.right, bounds.top),
                                         kMTLDefaultDeviceRegistryID, bounds, bounds, 1.0, 1.0);
}

// The principal's calls of one frame, as the host makes them, without the host's own work.
void renderAlone(benchmark::State& state) {
    NSBundle::registerClass("QorviWatermarkPlugIn", NSBundle::bundleWithPath(QW_SERVICE_BUNDLE));
    const Session session = defaultSession(fs::temp_directory_path());
    const auto store = std::make_shared<ParameterStore>();
    const auto apis = std::make_shared<FxHostAPIManager>(store, session.fps);
    const auto principal = (*FxPrincipal::principalClassNamed("QorviWatermarkPlugIn"))(apis);
    NSErrorPtr error;
    principal->addParametersWithError(&error);
    const auto source = tileOf(session), destination = tileOf(session);
    SourcePictures(session.source, session.fps).draw(0, *source->ioSurface());
    int64_t frame = 0;
    for (auto _ : state) {
        const CMTime time = FxHostAPIManager::timeOfFrame(frame++ % session.frames, session.fps);
        FxPluginState pluginState;
        principal->pluginState(&pluginState, time, 0, &error);
        if (!principal->renderDestinationImage(destination, {source}, pluginState, time, &error))
            state.SkipWithError("the render failed");
    }
    state.counters["fps"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

// The host's own work for one frame in one tile format: the source picture, the destination's
// conversion and its PNG file.
void hostAlone(benchmark::State& state) {
    const WorkingFolder folder;
    Session session = defaultSession(folder.path);
    session.pixelFormat = kFormats[state.range(0)];
    state.SetLabel(IOSurfacePixelFormatName(session.pixelFormat));
    const SourcePictures pictures(session.source, session.fps);
    const auto source = tileOf(session), destination = tileOf(session);
    pictures.draw(0, *destination->ioSurface());
    int64_t frame = 0;
    for (auto _ : state) {
        pictures.draw(frame, *source->ioSurface());
        writePng(folder.path / "frame.png", pictureOfSurface(*destination->ioSurface()));
        ++frame;
    }
    state.counters["fps"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

// The destination's conversion alone, in one tile format.
void conversionAlone(benchmark::State& state) {
    Session session = defaultSession(fs::temp_directory_path());
    session.pixelFormat = kFormats[state.range(0)];
    state.SetLabel(IOSurfacePixelFormatName(session.pixelFormat));
    const auto destination = tileOf(session);
    SourcePictures(session.source, session.fps).draw(0, *destination->ioSurface());
    for (auto _ : state) benchmark::DoNotOptimize(pictureOfSurface(*destination->ioSurface()));
}

}  // namespace

BENCHMARK(wholeProgram)->Name("program/default_session_90_frames")->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
BENCHMARK(renderAlone)->Name("render_alone/1920x1080")->Unit(benchmark::kMillisecond)->UseRealTime();
// The formats' cases are numbered 0 BGRA, 1 RGhA, 2 RGfA (the label names them).
BENCHMARK(wholeProgramInFormat)
    ->Name("program/20_frames")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kSecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(hostAlone)->Name("host_alone/1920x1080")->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(conversionAlone)
    ->Name("conversion/1920x1080")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
