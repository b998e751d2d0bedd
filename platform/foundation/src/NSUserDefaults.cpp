#include "Foundation/NSUserDefaults.h"

#include "Foundation/NSBundle.h"
#include "Foundation/NSLog.h"
#include "PlainFileName.h"
#include "PropertyListFile.h"

#include <fcntl.h>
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

std::string configFolder() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] == '/' ? home : "") + "/.config";
}

// Writes `bytes` to a new file beside `path` and moves it over `path`: readers see the old file
// or the new one, never a part.
bool replaceFile(const std::string& path, const std::string& bytes, std::string& problem) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        problem = std::strerror(errno);
        return false;
    }
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    const bool whole = written == bytes.size() && fsync(fd) == 0;
    if (!whole) problem = std::strerror(errno);
    close(fd);
    if (!whole || rename(temporary.c_str(), path.c_str()) != 0) {
        if (problem.empty()) problem = std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

struct NSUserDefaults::Store {
    std::mutex lock;
    bool loaded = false;
    bool dirty = false;
    PropertyListDictionary values;

    void load(const std::string& path) {
        if (loaded) return;
        loaded = true;
        if (access(path.c_str(), F_OK) != 0) return;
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
        if (!replaceFile(path, serializePropertyList(values), problem)) {
            NSLog("Cannot write user defaults file " + path + ": " + problem);
            return false;
        }
        dirty = false;
        return true;
    }

    void change(const std::string& path, const std::string& key, std::optional<PropertyListValue> value) {
        load(path);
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
    return configFolder() + "/" + bundleIdentifier + ".plist";
}

std::shared_ptr<NSUserDefaults> NSUserDefaults::standardUserDefaults() {
    auto path = pathForIdentifier(NSBundle::mainBundle()->bundleIdentifier().value_or(""));
    if (!path) path = pathForIdentifier(program_invocation_short_name);
    if (!path) path = configFolder() + "/defaults.plist";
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
