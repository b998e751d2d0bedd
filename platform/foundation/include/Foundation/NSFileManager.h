// The few file operations the installer needs, each failing with an error object whose localized
// description names the item and says why, in the platform's words:
//
//   auto fm = NSFileManager::defaultManager();
//   NSErrorPtr error;
//   if (!fm->copyItemAtPath(from, to, &error)) puts(error->localizedDescription().c_str());
//   // “small.png” couldn’t be copied to “Effects” because an item with the same name already exists.
//
// Errors are in the domain "NSCocoaErrorDomain" with the platform's file error codes (below).
// Nothing here follows a symbolic link at the item being removed or created, and a copy never
// replaces what is already at its destination.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Foundation/NSError.h"

// The platform's file error codes in "NSCocoaErrorDomain".
enum NSFileErrorCode : int64_t {
    NSFileNoSuchFileError = 4,
    NSFileReadUnknownError = 256,
    NSFileReadNoPermissionError = 257,
    NSFileReadNoSuchFileError = 260,
    NSFileWriteUnknownError = 512,
    NSFileWriteNoPermissionError = 513,
    NSFileWriteFileExistsError = 516,
    NSFileWriteOutOfSpaceError = 640,
    NSFileWriteVolumeReadOnlyError = 642,
};

inline constexpr const char* NSCocoaErrorDomain = "NSCocoaErrorDomain";

class NSFileManager {
public:
    static std::shared_ptr<NSFileManager> defaultManager();

    // The current user's home folder: $HOME when it is an absolute path, otherwise the user
    // database's entry, otherwise "/". Without a trailing slash (except for "/" itself).
    std::string homeDirectoryForCurrentUser() const;
    // The same lookup, with nothing instead of "/" when neither $HOME nor the user database
    // names a home folder (settings must not land in the root folder).
    std::optional<std::string> knownHomeDirectoryForCurrentUser() const;

    // True for any kind of item at `path` (a dangling symbolic link counts as an item).
    bool fileExistsAtPath(const std::string& path) const;

    // Creates the folder at `path` with default attributes. With `withIntermediateDirectories`
    // every missing folder above it is created as well, and a folder already there is success;
    // without, the parent must exist and nothing may be at `path`.
    bool createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories, NSErrorPtr* error) const;

    // Removes the item at `path`, a folder together with everything in it. Fails when nothing is there.
    bool removeItemAtPath(const std::string& path, NSErrorPtr* error) const;

    // Copies the regular file at `source` to the new file `destination`. Fails, and replaces
    // nothing, when any item already exists at `destination`; a partly written copy is removed.
    bool copyItemAtPath(const std::string& source, const std::string& destination, NSErrorPtr* error) const;
};
