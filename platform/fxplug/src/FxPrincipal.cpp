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
#include "FxHost/ClipPlayer.h"
#include "FxHost/Session.h"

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
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string all{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<std::string> arguments;
    for (size_t start = 0; start < all.size();) {
        const size_t end = all.find('\0', start);
        arguments.push_back(all.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return arguments;
}

int runService() {
    const auto arguments = processArguments();
    const std::string program = arguments.empty() ? "service" : arguments.front();
    if (arguments.size() > 2) {
        writeLineToStandardError("usage: " + program + " [session.json]");
        return ClipPlayer::kSetUpFailed;
    }
    const auto className = NSBundle::mainBundle()->objectForInfoDictionaryKey("NSPrincipalClass");
    if (!className) {
        writeLineToStandardError("the service bundle's Info.plist names no NSPrincipalClass");
        return ClipPlayer::kSetUpFailed;
    }
    const auto principalClass = FxPrincipal::principalClassNamed(*className);
    if (!principalClass) {
        writeLineToStandardError("no principal class named " + *className);
        return ClipPlayer::kSetUpFailed;
    }
    Session session;
    try {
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
    return factory && r.classes.emplace(className, std::move(factory)).second;
}

std::optional<FxPrincipalFactory> FxPrincipal::principalClassNamed(const std::string& className) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto found = r.classes.find(className);
    if (found == r.classes.end()) return std::nullopt;
    return found->second;
}

void FxPrincipal::startServicePrincipal() {
    reopenClosedStandardDescriptors();
    const int status = runService();
    std::fflush(stdout);
    std::exit(status);
}
