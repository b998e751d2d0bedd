// Property lists as the platform layers keep them: a top-level dictionary of strings and booleans
// (other value kinds are not used by our programs and are left out when a file is read).
// Internal to the foundation layer.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace qw::foundation {

using PropertyListValue = std::variant<bool, std::string>;
using PropertyListDictionary = std::map<std::string, PropertyListValue>;

// The dictionary held in `bytes` (XML or binary property list); nothing when `bytes` is not a
// property list whose top level is a dictionary.
std::optional<PropertyListDictionary> parsePropertyList(std::string_view bytes);

// The XML property list of `dictionary`.
std::string serializePropertyList(const PropertyListDictionary& dictionary);

// The whole content of a regular file of at most `limit` bytes; nothing when it cannot be read
// or is larger.
std::optional<std::string> readSmallFile(const std::string& path, size_t limit);

// Files that our programs read in whole (property lists, string tables, layouts) stay far below
// this size; a larger one is refused rather than read into memory.
inline constexpr size_t kSmallFileLimit = 16 * 1024 * 1024;

}  // namespace qw::foundation
