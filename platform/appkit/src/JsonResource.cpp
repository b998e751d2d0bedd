#include "JsonResource.h"

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace qw::appkit {

std::optional<nlohmann::json> readJsonResource(const NSBundle& bundle, const std::string& name, const std::string& type,
                                               std::string& problem) {
    const auto fail = [&problem](const char* what) {
        problem = what;
        return std::nullopt;
    };
    const auto path = bundle.pathForResource(name, type);
    struct stat info {};
    if (!path || ::stat(path->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return fail("no such resource in the bundle");
    if (static_cast<uint64_t>(info.st_size) > kMaxInterfaceFileBytes) return fail("the file is too large");
    std::ifstream in(*path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    auto document = nlohmann::json::parse(text.str(), nullptr, false);
    if (document.is_discarded()) return fail("not JSON");
    return document;
}

}  // namespace qw::appkit
