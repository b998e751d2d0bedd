// User defaults: a program's settings, kept in an XML property list per bundle identifier,
// $XDG_CONFIG_HOME/<CFBundleIdentifier>.plist (the home folder's .config when XDG_CONFIG_HOME is
// unset or not absolute; the home folder is the file manager's, from $HOME or the user
// database). Without any home folder the defaults read as empty and every write fails with a log
// line. Safe to use from several threads.
//
// A change that makes the values differ from what the file holds is written at once to a
// temporary file that then replaces the file, so the file is always whole; setting a value that
// is already there writes nothing. The write goes through a chain of symbolic links to the file
// it leads to (a dangling link makes the file it names), keeps the file's mode (and its owner
// and group where the process may), and keeps every entry of the file, of whatever type, that
// was not changed.
//
//   auto defaults = NSUserDefaults::standardUserDefaults();   // the main bundle's file
//   defaults->setBool(true, "NO_ALERt_AGAIN");
//   defaults->setObject("1.0", "NO_ALERt_AGAIN_localVersionVersio");
//   defaults->synchronize();
//   defaults->boolForKey("NO_ALERt_AGAIN");                   // true; absent reads as false
//
// A file that cannot be read as a property list reads as empty, with one line to the system log;
// it stays as it is until a value is set, which replaces it. A failed write logs one line (the
// same failure again is not logged again until a write succeeds).
#pragma once

#include <memory>
#include <optional>
#include <string>

class NSUserDefaults {
public:
    // The defaults of the main bundle's identifier (the program's name when it has none). One
    // object per file: calls with the same file answer the same object.
    static std::shared_ptr<NSUserDefaults> standardUserDefaults();
    // Forgets the objects made so far (tests that change XDG_CONFIG_HOME or edit the file).
    static void resetStandardUserDefaults();
    // The file that holds the defaults of `bundleIdentifier`; nothing when the identifier is
    // empty or not a plain file name, or when there is no home folder.
    static std::optional<std::string> pathForIdentifier(const std::string& bundleIdentifier);

    // Defaults kept in the property list file at `path`; it is read on first use. An empty path
    // stands for no file at all: nothing to read, and no write succeeds.
    explicit NSUserDefaults(std::string path);
    ~NSUserDefaults();
    NSUserDefaults(const NSUserDefaults&) = delete;
    NSUserDefaults& operator=(const NSUserDefaults&) = delete;

    // True for a stored true, a number other than zero (an integer, a real or a number's text)
    // or "YES"/"true" in any case; else false.
    bool boolForKey(const std::string& key) const;
    // The stored text; a stored Boolean reads as "1" or "0", an integer or a real as its decimal
    // text ("42", "1.5"); nothing when absent or of another type (a date, data, an array...).
    std::optional<std::string> stringForKey(const std::string& key) const;
    void setBool(bool value, const std::string& key);
    // Stores a text; nothing removes the key (as removeObjectForKey).
    void setObject(const std::optional<std::string>& value, const std::string& key);
    void removeObjectForKey(const std::string& key);
    // Writes what is not yet in the file (after a failed write); false when it cannot be written.
    bool synchronize();

    const std::string& path() const { return path_; }

private:
    struct Store;  // the values, read on first use, and their lock

    const std::string path_;
    const std::unique_ptr<Store> store_;
};
