// A copy of the service bundle's shipped Info.plist and resources in a temporary folder, for
// tests of the classes that read them; a test may then change single files of the copy.
#pragma once

#include <filesystem>

#include "../../platform/foundation/tests/TemporaryFolder.h"

inline std::filesystem::path serviceSourceFolder() {
    return std::filesystem::path(__FILE__).parent_path().parent_path();
}

// Lays out <folder>/Service.xpc/Contents/{Info.plist, Resources/...} and answers its path.
inline std::string copyServiceBundle(const TemporaryFolder& folder) {
    const auto contents = folder.path() / "Service.xpc" / "Contents";
    std::filesystem::create_directories(contents);
    std::filesystem::copy_file(serviceSourceFolder() / "Info.plist", contents / "Info.plist");
    std::filesystem::copy(serviceSourceFolder() / "Resources", contents / "Resources",
                          std::filesystem::copy_options::recursive);
    return (folder.path() / "Service.xpc").string();
}
