/*
 * Implements bundles. The constructor reads Info.plist once and keeps only its string entries. A
 * process-wide registry, guarded by one mutex, holds the main bundle (built on first request from
 * the executable's path, or set by setMainBundle) and the bundles registered per class. Each
 * bundle parses a string table on its first lookup and caches it under that bundle's own lock.
 */
#include "Foundation/NSBundle.h"

#include "Foundation/NSLog.h"
#include "PlainFileName.h"
#include "PropertyListFile.h"
#include "StringTable.h"

#include <filesystem>
#include <mutex>
#include <system_error>

using namespace qw::foundation;

namespace {

namespace fs = std::filesystem;

// byClass uses std::less<> so that lookups can take a std::string_view without building a
// std::string.
struct Registry {
    std::mutex lock;
    std::shared_ptr<NSBundle> main;
    std::map<std::string, std::shared_ptr<NSBundle>, std::less<>> byClass;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

// The bundle folder that holds the running executable: `X/Contents/MacOS/program` gives X; an
// executable outside a bundle gives its own folder.
std::string mainBundlePath() {
    std::error_code ec;
    // When /proc/self/exe cannot be read, the current folder stands in as the bundle path.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fs::current_path(ec).string();
    const fs::path folder = exe.parent_path();
    // For example, /opt/App.app/Contents/MacOS/app gives /opt/App.app, while /usr/bin/tool gives
    // /usr/bin.
    if (folder.filename() == "MacOS" && folder.parent_path().filename() == "Contents") {
        return folder.parent_path().parent_path().string();
    }
    return folder.string();
}

}  // namespace

struct NSBundle::Tables {
    std::mutex lock;
    std::map<std::string, std::map<std::string, std::string>> byName;
};

// tables_ is created here, so lookups never meet a null pointer. A missing or unreadable
// Info.plist leaves info_ empty without a log line; only a file that is read but does not parse is
// logged.
NSBundle::NSBundle(std::string path) : path_(std::move(path)), tables_(std::make_shared<Tables>()) {
    const std::string infoPath = path_ + "/Contents/Info.plist";
    if (auto bytes = readSmallFile(infoPath, kSmallFileLimit)) {
        if (auto dictionary = parsePropertyList(*bytes)) {
            for (auto& [key, value] : *dictionary) {
                // Non-string values (numbers, arrays, dictionaries) are dropped, so infoDictionary
                // and objectForInfoDictionaryKey only ever see text.
                if (auto* text = std::get_if<std::string>(&value)) info_.emplace(key, *text);
            }
        } else {
            NSLog("Info.plist is not a property list: " + infoPath);
        }
    }
}

std::shared_ptr<NSBundle> NSBundle::bundleWithPath(const std::string& path) {
    std::error_code ec;
    // The error_code overload makes a failed status check count as "not a folder" instead of
    // throwing.
    if (path.empty() || !fs::is_directory(path, ec)) return nullptr;
    return std::make_shared<NSBundle>(path);
}

std::shared_ptr<NSBundle> NSBundle::mainBundle() {
    Registry& r = registry();
    const std::lock_guard guard(r.lock);
    // The main bundle is built only once; every later call returns the same object until
    // setMainBundle replaces it.
    if (!r.main) r.main = std::make_shared<NSBundle>(mainBundlePath());
    return r.main;
}

void NSBundle::setMainBundle(std::shared_ptr<NSBundle> bundle) {
    Registry& r = registry();
    const std::lock_guard guard(r.lock);
    // Nothing goes back to the bundle of the executable.
    r.main = std::move(bundle);
}

std::shared_ptr<NSBundle> NSBundle::bundleForClass(std::string_view className) {
    {
        Registry& r = registry();
        const std::lock_guard guard(r.lock);
        // The inner scope releases the registry lock before the fallback, because mainBundle takes
        // the same non-recursive mutex.
        if (auto it = r.byClass.find(className); it != r.byClass.end()) return it->second;
    }
    return mainBundle();
}

void NSBundle::registerClass(std::string_view className, std::shared_ptr<NSBundle> bundle) {
    Registry& r = registry();
    const std::lock_guard guard(r.lock);
    // Passing a null bundle removes the class's entry, so bundleForClass answers the main bundle
    // again.
    if (bundle) {
        r.byClass.insert_or_assign(std::string(className), std::move(bundle));
    } else if (auto it = r.byClass.find(className); it != r.byClass.end()) {
        r.byClass.erase(it);
    }
}

std::string NSBundle::resourcePath() const { return path_ + "/Contents/Resources"; }

std::string NSBundle::executablePath() const {
    auto name = objectForInfoDictionaryKey("CFBundleExecutable");
    // A missing name, an empty name or one that fails isPlainFileName gives an empty string rather
    // than a path.
    if (!name || !isPlainFileName(*name) || name->empty()) return {};
    return path_ + "/Contents/MacOS/" + *name;
}

std::optional<std::string> NSBundle::bundleIdentifier() const {
    return objectForInfoDictionaryKey("CFBundleIdentifier");
}

std::optional<std::string> NSBundle::objectForInfoDictionaryKey(const std::string& key) const {
    if (auto it = info_.find(key); it != info_.end()) return it->second;
    return std::nullopt;
}

std::optional<std::string> NSBundle::pathForResource(const std::string& name, const std::string& type) const {
    // type may be empty, so "LogoView" with "" looks for Resources/LogoView; a name that fails
    // isPlainFileName never reaches the filesystem.
    if (name.empty() || !isPlainFileName(name) || !isPlainFileName(type)) return std::nullopt;
    const std::string path = resourcePath() + "/" + (type.empty() ? name : name + "." + type);
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    return path;
}

std::string NSBundle::localizedStringForKey(const std::string& key, const std::optional<std::string>& value,
                                            const std::optional<std::string>& table) const {
    // An empty table name counts as the default "Localizable".
    const std::string tableName = table && !table->empty() ? *table : "Localizable";
    {
        const std::lock_guard guard(tables_->lock);
        auto it = tables_->byName.find(tableName);
        // The result is cached even when the table file is missing or unreadable, so a missing
        // table is not searched for again. A table with a parse error is logged once, and whatever
        // entries were parsed are still kept.
        if (it == tables_->byName.end()) {
            std::map<std::string, std::string> entries;
            if (auto path = pathForResource(tableName, "strings")) {
                if (auto text = readSmallFile(*path, kSmallFileLimit)) {
                    auto parsed = parseStringTable(*text);
                    if (!parsed.error.empty()) NSLog("String table " + *path + ": " + parsed.error);
                    entries = std::move(parsed.entries);
                }
            }
            it = tables_->byName.emplace(tableName, std::move(entries)).first;
        }
        if (auto entry = it->second.find(key); entry != it->second.end()) return entry->second;
    }
    // For example, key "检测更新" with no entry and value "" returns "检测更新".
    if (value && !value->empty()) return *value;
    return key;
}

std::string NSLocalizedString(const std::string& key, const std::string& /*comment*/) {
    return NSBundle::mainBundle()->localizedStringForKey(key, std::nullopt, std::nullopt);
}

std::string NSLocalizedStringWithDefaultValue(const std::string& key, const std::optional<std::string>& table,
                                              const NSBundle& bundle, const std::string& value,
                                              const std::string& /*comment*/) {
    return bundle.localizedStringForKey(key, value, table);
}
