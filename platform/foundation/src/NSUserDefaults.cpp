#include "Foundation/NSUserDefaults.h"

#include "Foundation/NSBundle.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSLog.h"
#include "PlainFileName.h"
#include "PropertyListFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

using namespace qw::foundation;

namespace {

struct Registry {
    std::mutex lock;
    std::map<std::string, std::shared_ptr<NSUserDefaults>> byPath;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

// $XDG_CONFIG_HOME, else the home folder's .config; nothing when there is no home folder at all.
std::optional<std::string> configFolder() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') return xdg;
    auto home = NSFileManager::defaultManager()->knownHomeDirectoryForCurrentUser();
    if (!home) return std::nullopt;
    return (*home == "/" ? std::string() : *home) + "/.config";
}

// As many links as the system itself follows in one path.
constexpr int kMostLinks = 40;

// The file that `path` leads to through a chain of symbolic links (`path` itself when it is no
// link); a dangling link leads to the file it names. Nothing, with `problem` set, for a loop or a
// path that cannot be looked at.
std::optional<std::string> linkTarget(const std::string& path, std::string& problem) {
    std::string current = path;
    for (int links = 0; links <= kMostLinks; ++links) {
        struct stat info {};
        if (lstat(current.c_str(), &info) != 0) {
            if (errno == ENOENT) return current;
            problem = std::strerror(errno);
            return std::nullopt;
        }
        if (!S_ISLNK(info.st_mode)) return current;
        std::error_code ec;
        const std::filesystem::path target = std::filesystem::read_symlink(current, ec);
        if (ec) {
            problem = ec.message();
            return std::nullopt;
        }
        current = target.is_absolute() ? target.string() : (std::filesystem::path(current).parent_path() / target).string();
    }
    problem = std::strerror(ELOOP);
    return std::nullopt;
}

// Writes `bytes` to a new file beside the file that `path` leads to and moves it over that file:
// readers see the old file or the new one, never a part. The new file keeps the old one's mode,
// and its owner and group where the process may set them.
bool replaceFile(const std::string& path, const std::string& bytes, std::string& problem) {
    const auto target = linkTarget(path, problem);
    if (!target) return false;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(*target).parent_path(), ec);
    std::string temporary = *target + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        problem = std::strerror(errno);
        return false;
    }
    bool kept = true;
    struct stat old {};
    if (stat(target->c_str(), &old) == 0) {
        // The owner first: changing it can clear the set-id bits that the mode then restores.
        // Only a privileged process may give the file away, so a refusal is no failure.
        (void)fchown(fd, old.st_uid, old.st_gid);
        kept = fchmod(fd, old.st_mode & 07777) == 0;
    }
    size_t written = 0;
    while (kept && written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    const bool whole = kept && written == bytes.size() && fsync(fd) == 0;
    if (!whole) problem = std::strerror(errno);
    close(fd);
    if (!whole || rename(temporary.c_str(), target->c_str()) != 0) {
        if (problem.empty()) problem = std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool sameValue(const PropertyListValue& stored, const PropertyListValue& value) {
    if (const bool* flag = std::get_if<bool>(&stored)) return std::holds_alternative<bool>(value) && std::get<bool>(value) == *flag;
    if (const std::string* text = std::get_if<std::string>(&stored))
        return std::holds_alternative<std::string>(value) && std::get<std::string>(value) == *text;
    return false;
}

}  // namespace

struct NSUserDefaults::Store {
    std::mutex lock;
    bool loaded = false;
    bool dirty = false;  // the values differ from what the file holds
    std::string lastProblem;  // the failure last logged, so that a repeated one is logged once
    PropertyListDictionary values;

    void load(const std::string& path) {
        if (loaded) return;
        loaded = true;
        if (path.empty() || access(path.c_str(), F_OK) != 0) return;
        auto bytes = readSmallFile(path, kSmallFileLimit);
        auto dictionary = bytes ? parsePropertyList(*bytes) : std::nullopt;
        if (dictionary) {
            values = std::move(*dictionary);
        } else {
            NSLog("User defaults file is damaged and reads as empty: " + path);
        }
    }

    bool write(const std::string& path) {
        std::string problem;
        if (path.empty()) {
            problem = "Cannot write user defaults: there is no home folder (HOME and XDG_CONFIG_HOME are unset and "
                      "the user database names none)";
        } else if (!replaceFile(path, serializePropertyList(values), problem)) {
            problem = "Cannot write user defaults file " + path + ": " + problem;
        } else {
            dirty = false;
            lastProblem.clear();
            return true;
        }
        if (problem != lastProblem) NSLog(problem);
        lastProblem = problem;
        return false;
    }

    void change(const std::string& path, const std::string& key, std::optional<PropertyListValue> value) {
        load(path);
        const auto it = values.find(key);
        const bool same = value ? it != values.end() && sameValue(it->second, *value) : it == values.end();
        if (same && !dirty) return;
        if (value) {
            values.insert_or_assign(key, std::move(*value));
        } else {
            values.erase(key);
        }
        dirty = true;
        write(path);
    }
};

std::optional<std::string> NSUserDefaults::pathForIdentifier(const std::string& bundleIdentifier) {
    if (bundleIdentifier.empty() || !isPlainFileName(bundleIdentifier)) return std::nullopt;
    const auto folder = configFolder();
    if (!folder) return std::nullopt;
    return *folder + "/" + bundleIdentifier + ".plist";
}

std::shared_ptr<NSUserDefaults> NSUserDefaults::standardUserDefaults() {
    std::optional<std::string> path;
    if (const auto folder = configFolder()) {
        path = pathForIdentifier(NSBundle::mainBundle()->bundleIdentifier().value_or(""));
        if (!path) path = pathForIdentifier(program_invocation_short_name);
        if (!path) path = *folder + "/defaults.plist";
    } else {
        // No home folder: defaults that read as empty and refuse every write.
        path = "";
    }
    Registry& r = registry();
    const std::lock_guard guard(r.lock);
    auto& defaults = r.byPath[*path];
    if (!defaults) defaults = std::make_shared<NSUserDefaults>(*path);
    return defaults;
}

void NSUserDefaults::resetStandardUserDefaults() {
    Registry& r = registry();
    const std::lock_guard guard(r.lock);
    r.byPath.clear();
}

NSUserDefaults::NSUserDefaults(std::string path) : path_(std::move(path)), store_(std::make_unique<Store>()) {}

NSUserDefaults::~NSUserDefaults() = default;

bool NSUserDefaults::boolForKey(const std::string& key) const {
    const std::lock_guard guard(store_->lock);
    store_->load(path_);
    const auto it = store_->values.find(key);
    if (it == store_->values.end()) return false;
    if (const bool* value = std::get_if<bool>(&it->second)) return *value;
    if (const auto* node = std::get_if<PropertyListNode>(&it->second)) return node->nonZero().value_or(false);
    const std::string& text = std::get<std::string>(it->second);
    if (strcasecmp(text.c_str(), "yes") == 0 || strcasecmp(text.c_str(), "true") == 0) return true;
    return std::strtol(text.c_str(), nullptr, 10) != 0;
}

std::optional<std::string> NSUserDefaults::stringForKey(const std::string& key) const {
    const std::lock_guard guard(store_->lock);
    store_->load(path_);
    const auto it = store_->values.find(key);
    if (it == store_->values.end()) return std::nullopt;
    if (const bool* value = std::get_if<bool>(&it->second)) return std::string(*value ? "1" : "0");
    if (const auto* node = std::get_if<PropertyListNode>(&it->second)) return node->decimalText();
    return std::get<std::string>(it->second);
}

void NSUserDefaults::setBool(bool value, const std::string& key) {
    const std::lock_guard guard(store_->lock);
    store_->change(path_, key, PropertyListValue(value));
}

void NSUserDefaults::setObject(const std::optional<std::string>& value, const std::string& key) {
    const std::lock_guard guard(store_->lock);
    store_->change(path_, key, value ? std::optional<PropertyListValue>(*value) : std::nullopt);
}

void NSUserDefaults::removeObjectForKey(const std::string& key) {
    const std::lock_guard guard(store_->lock);
    store_->change(path_, key, std::nullopt);
}

bool NSUserDefaults::synchronize() {
    const std::lock_guard guard(store_->lock);
    store_->load(path_);
    return !store_->dirty || store_->write(path_);
}
