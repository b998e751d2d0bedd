// Bundles: a folder `Name.ext/Contents/` with `Info.plist` (an XML property list), `MacOS/<program>`
// and `Resources/` (data files and string tables `Name.strings`).
//
//   auto bundle = NSBundle::mainBundle();               // from the executable's own path
//   bundle->objectForInfoDictionaryKey("CFBundleShortVersionString");   // "1.0"
//   bundle->pathForResource("LogoView", "json");        // ".../Contents/Resources/LogoView.json"
//   NSLocalizedString("检测更新", "");                   // the default table's entry, or the key
//
// The main bundle is the bundle whose Contents/MacOS folder holds the running executable. A
// program that is not inside a bundle (a test) gets a bundle at the executable's folder without
// Info.plist or resources, unless it names its main bundle with `setMainBundle`.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class NSBundle {
public:
    // The bundle at `path` (the `Name.ext` folder). Nothing when the folder does not exist.
    static std::shared_ptr<NSBundle> bundleWithPath(const std::string& path);
    static std::shared_ptr<NSBundle> mainBundle();
    // For programs that are not laid out as a bundle (tests): the bundle `mainBundle` answers.
    static void setMainBundle(std::shared_ptr<NSBundle> bundle);
    // The bundle whose code holds the class named `className`: the bundle registered for it with
    // `registerClass`, otherwise the main bundle (our programs hold all their classes themselves).
    static std::shared_ptr<NSBundle> bundleForClass(std::string_view className);
    static void registerClass(std::string_view className, std::shared_ptr<NSBundle> bundle);

    const std::string& bundlePath() const { return path_; }
    std::string resourcePath() const;      // <bundle>/Contents/Resources
    std::string executablePath() const;    // <bundle>/Contents/MacOS/<CFBundleExecutable>, if named
    std::optional<std::string> bundleIdentifier() const;  // CFBundleIdentifier

    // The Info.plist value of `key` when it is a string; nothing when absent or of another type.
    std::optional<std::string> objectForInfoDictionaryKey(const std::string& key) const;
    // Every string entry of Info.plist (other entries are left out).
    const std::map<std::string, std::string>& infoDictionary() const { return info_; }

    // <resources>/<name>.<type> when that file exists (`type` may be empty: then <name> alone).
    std::optional<std::string> pathForResource(const std::string& name, const std::string& type) const;

    // The entry of `key` in the string table `table` (nothing: "Localizable"). Without an entry:
    // `value` when it is given and not empty, otherwise `key` itself.
    std::string localizedStringForKey(const std::string& key, const std::optional<std::string>& value,
                                      const std::optional<std::string>& table) const;

    explicit NSBundle(std::string path);  // use bundleWithPath

private:
    std::string path_;
    std::map<std::string, std::string> info_;
    struct Tables;
    std::shared_ptr<Tables> tables_;  // string tables, read on first use (thread-safe)
};

// The main bundle's default string table; the comment only documents the key.
std::string NSLocalizedString(const std::string& key, const std::string& comment);
// NSLocalizedStringFromTableInBundle and friends in one: key, table (nothing: the default),
// bundle, default value.
std::string NSLocalizedStringWithDefaultValue(const std::string& key, const std::optional<std::string>& table,
                                              const NSBundle& bundle, const std::string& value,
                                              const std::string& comment);
