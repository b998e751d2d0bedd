// Frames per second of the service program on its default session (1920 x 1080, 30 fps, 90
// frames of the moving bars, every parameter at its default, frames written as PNG files), next
// to the principal's render alone and to the host's own work alone (drawing the source picture,
// converting the destination and writing its PNG file), so that the host's share shows.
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

int runProgram(const WorkingFolder& folder) {
    std::string program = kProgram;
    std::vector<char*> argv{program.data(), nullptr};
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

// The host's own work for one frame: the source picture, the destination's conversion and its
// PNG file.
void hostAlone(benchmark::State& state) {
    const WorkingFolder folder;
    const Session session = defaultSession(folder.path);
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

}  // namespace

BENCHMARK(wholeProgram)->Name("program/default_session_90_frames")->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
BENCHMARK(renderAlone)->Name("render_alone/1920x1080")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(hostAlone)->Name("host_alone/1920x1080")->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
