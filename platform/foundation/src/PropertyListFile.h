// Property lists as the platform layers keep them: a top-level dictionary whose strings and
// Booleans our programs read and write, and whose other entries (integers, reals, dates, data,
// arrays, dictionaries) are kept as they were read, so that writing the dictionary back loses
// nothing. Internal to the foundation layer.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace qw::foundation {

// An entry of a kind our programs do not make, held as the property-list library's own node
// (never changed once read).
class PropertyListNode {
public:
    // Takes ownership of `node`.
    explicit PropertyListNode(void* node);

    // For an integer or a real: its value in decimal ("42", "-7", "1.5"); otherwise nothing.
    std::optional<std::string> decimalText() const;
    // For an integer or a real: whether it is other than zero; otherwise nothing.
    std::optional<bool> nonZero() const;
    // A new copy of the node, for a dictionary being written.
    void* copy() const;

private:
    std::shared_ptr<void> node_;
};

using PropertyListValue = std::variant<bool, std::string, PropertyListNode>;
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
