/*
 * Reads the user-interface JSON resources of a bundle and pulls shared values out of their
 * entries. readJsonResource checks that the resource is a regular file, refuses it when it is over
 * the size limit, then parses it and reports a failure through `problem`. jsonText and
 * readJsonFrame also report a bad value only through `problem`, so a caller can add the entry's
 * place before passing the message on.
 */
#include "JsonResource.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace qw::appkit {

namespace {

// Integers count too, since get<double> converts them; NaN and the infinities are refused, so a
// frame never holds them.
bool isFiniteNumber(const nlohmann::json& value) { return value.is_number() && std::isfinite(value.get<double>()); }

}  // namespace

std::optional<nlohmann::json> readJsonResource(const NSBundle& bundle, const std::string& name, const std::string& type,
                                               std::string& problem) {
    const auto fail = [&problem](const char* what) {
        problem = what;
        return std::nullopt;
    };
    // The file is checked with stat before it is opened: a directory, a missing path or an
    // oversized file never reaches the parser.
    const auto path = bundle.pathForResource(name, type);
    struct stat info {};
    if (!path || ::stat(path->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return fail(kNoSuchResource);
    if (static_cast<uint64_t>(info.st_size) > kMaxInterfaceFileBytes) return fail(kFileTooLarge);
    std::ifstream in(*path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // With exceptions turned off, bad JSON gives a discarded value rather than a throw. Any JSON
    // value passes here, even a number; callers check for an object themselves.
    auto document = nlohmann::json::parse(text.str(), nullptr, false);
    if (document.is_discarded()) return fail(kNotJson);
    return document;
}

std::optional<std::string> jsonText(const nlohmann::json& entry, const char* key, std::string& problem) {
    const auto it = entry.find(key);
    // An absent key and an empty text give the same answer; callers treat both as "not given", as
    // with an empty outlet.
    if (it == entry.end()) return std::string();
    if (!it->is_string()) {
        problem = std::string("\"") + key + "\" is not a text";
        return std::nullopt;
    }
    return it->get<std::string>();
}

bool readJsonFrame(const nlohmann::json& entry, NSRect& frame, std::string& problem) {
    const auto f = entry.find("frame");
    // No "frame" leaves the caller's rectangle untouched, so the caller's starting value is the
    // default.
    if (f == entry.end()) return true;
    if (!f->is_array() || f->size() != 4 || !std::all_of(f->begin(), f->end(), isFiniteNumber)) {
        problem = "\"frame\" is not [x, y, width, height]";
        return false;
    }
    frame = NSMakeRect((*f)[0].get<double>(), (*f)[1].get<double>(), (*f)[2].get<double>(), (*f)[3].get<double>());
    return true;
}

}  // namespace qw::appkit
