/*
 * Keeps a process-wide registry of principal-class factories by name and runs the service from it.
 * startServicePrincipal prepares the standard descriptors and GLib thread handling, then
 * runService reads the command line and finds the factory named by NSPrincipalClass in the main
 * bundle's Info.plist. It then loads a session file or the default session and plays it with
 * ClipPlayer. The status it returns becomes the exit status. Registrations come from static
 * objects elsewhere, so the registry is a function-local static guarded by its own mutex.
 */
#include "FxPlug/FxPrincipal.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <vector>

#include "Foundation/NSBundle.h"
#include "Foundation/StandardDescriptors.h"
#include "Foundation/StandardOutput.h"
#include "FxHost/ClipPlayer.h"
#include "FxHost/Session.h"
#include "GLibThreads.h"

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, FxPrincipalFactory> classes;
};

// Made on first use: registrations run from static objects of other translation units.
Registry& registry() {
    static Registry instance;
    return instance;
}

// The program's arguments as the system started it.
std::vector<std::string> processArguments() {
    // Each argument is followed by a NUL, e.g. "prog\0s.json\0" gives prog and s.json; an
    // unreadable file gives no arguments.
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string all{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<std::string> arguments;
    for (size_t start = 0; start < all.size();) {
        const size_t end = all.find('\0', start);
        arguments.push_back(all.substr(start, end - start));
        // A last piece without a closing NUL runs to the end; a trailing NUL ends the loop with no
        // empty extra argument.
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return arguments;
}

// What --help prints, and what an unknown option gets on standard error.
std::string usage(const std::string& program) {
    return "usage: " + program + " [session.json]\n"
           "       " + program + " --help\n"
           "\n"
           "Plays a clip through the effect and writes every frame as a PNG file. Without a session file\n"
           "it plays the default session: 90 frames of 1920 x 1080 at 30 fps of moving bars, every\n"
           "parameter at its default, frames to out/frames under the working folder.\n"
           "\n"
           "A session file is a JSON object; every field is optional:\n"
           "  width, height, fps, frames     the clip\n"
           "  scale: [x, y]                  the render scale (frames are width x height times it)\n"
           "  pixelFormat                    \"BGRA\", \"RGhA\" or \"RGfA\"\n"
           "  source                         {\"pattern\": \"bars\"}, {\"color\": [r, g, b, a]} or\n"
           "                                 {\"png\": \"folder\"}\n"
           "  parameters                     values by parameter ID, or keyframes {\"frame\": value}\n"
           "  events                         [{\"frame\": n, \"set\": {...}}, {\"frame\": n, \"press\": 503}]\n"
           "  output                         the folder of the frames, 00000.png, 00001.png, ...; it\n"
           "                                 holds nothing else (an earlier run's frames are replaced)\n"
           "Relative paths are taken from the session file's folder. A session file whose name starts\n"
           "with - is named as ./-name.\n"
           "\n"
           "Exit status: 0 the clip played; 1 a frame failed (the frames before it stay) or a thread\n"
           "could not be started; 2 the session or the set-up failed (no frame is written).\n";
}

int runService() {
    const auto arguments = processArguments();
    // Without arguments the program name in messages falls back to "service".
    const std::string program = arguments.empty() ? "service" : arguments.front();
    // More than one argument gets only the short usage line.
    if (arguments.size() > 2) {
        writeLineToStandardError("usage: " + program + " [session.json]");
        return ClipPlayer::kSetUpFailed;
    }
    if (arguments.size() == 2 && arguments[1] == "--help") {
        // Our own text, several lines: written as it is (the service's log lines are one line each).
        std::fputs(usage(program).c_str(), stdout);
        return ClipPlayer::kPlayed;
    }
    // Options are not session files: a name that starts with - is written ./-name.
    if (arguments.size() == 2 && arguments[1].rfind('-', 0) == 0) {
        writeToStandardError(usage(program));
        return ClipPlayer::kSetUpFailed;
    }
    const auto className = NSBundle::mainBundle()->objectForInfoDictionaryKey("NSPrincipalClass");
    if (!className) {
        writeLineToStandardError("the service bundle's Info.plist names no NSPrincipalClass");
        return ClipPlayer::kSetUpFailed;
    }
    // The class name from Info.plist must match a registered factory exactly.
    const auto principalClass = FxPrincipal::principalClassNamed(*className);
    if (!principalClass) {
        writeLineToStandardError("no principal class named " + *className);
        return ClipPlayer::kSetUpFailed;
    }
    Session session;
    try {
        // The default session takes the working folder as its base.
        session = arguments.size() == 2 ? readSessionFile(arguments[1])
                                        : defaultSession(std::filesystem::current_path());
    } catch (const SessionError& error) {
        writeLineToStandardError("session " + (arguments.size() == 2 ? arguments[1] + ": " : std::string()) +
                                 error.what());
        return ClipPlayer::kSetUpFailed;
    } catch (const std::exception& error) {
        writeLineToStandardError(std::string("session: ") + error.what());
        return ClipPlayer::kSetUpFailed;
    }
    return ClipPlayer(std::move(session), *principalClass).run();
}

}  // namespace

bool FxPrincipal::registerPrincipalClass(const std::string& className, FxPrincipalFactory factory) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // An empty factory is refused, and an already registered name keeps its first factory and
    // returns false.
    return factory && r.classes.emplace(className, std::move(factory)).second;
}

std::optional<FxPrincipalFactory> FxPrincipal::principalClassNamed(const std::string& className) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto found = r.classes.find(className);
    if (found == r.classes.end()) return std::nullopt;
    // The factory is returned as a copy, so the lock is released before it is used.
    return found->second;
}

void FxPrincipal::startServicePrincipal() {
    reopenClosedStandardDescriptors();
    endProgramWhenGLibCannotStartAThread();
    // Both set-up calls come first, so they hold for everything the service starts.
    const int status = runService();
    std::fflush(stdout);
    std::exit(status);
}
