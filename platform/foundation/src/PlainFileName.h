// Names that programs and files supply and that the foundation layer turns into one file of a
// known folder (a resource, a string table, a user-defaults file). Internal to the foundation layer.
#pragma once

#include <string>

namespace qw::foundation {

// True when `name` names one entry of a folder, never a path: no "/", no NUL, not "." or "..".
// The empty name passes; callers that need a name refuse it themselves.
inline bool isPlainFileName(const std::string& name) {
    return name.find('/') == std::string::npos && name.find('\0') == std::string::npos && name != "." &&
           name != "..";
}

}  // namespace qw::foundation
