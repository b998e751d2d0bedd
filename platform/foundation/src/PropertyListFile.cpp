/*
 * Converts between property-list bytes and PropertyListDictionary through the libplist C library,
 * and reads small files whole. parsePropertyList passes each top-level entry to valueOf. valueOf
 * turns Booleans and strings into plain values and wraps every other node in a PropertyListNode
 * that holds its own copy. serializePropertyList builds a fresh root from those values, copies the
 * wrapped nodes again, and writes XML. A PropertyListNode shares its node through a shared_ptr
 * with PlistFree as deleter, so the node is freed once, when the last copy of the value goes.
 */
#include "PropertyListFile.h"

#include <plist/plist.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sys/stat.h>

namespace qw::foundation {

namespace {

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistHandle = std::unique_ptr<void, PlistFree>;

// The root's handle frees the parsed tree when parsing ends, so a kept node must be a plist_copy
// and never the node itself. A string is taken with its reported length, and a null pointer gives
// an empty string.
PropertyListValue valueOf(plist_t node) {
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t value = 0;
            plist_get_bool_val(node, &value);
            return PropertyListValue(value != 0);
        }
        case PLIST_STRING: {
            uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            return PropertyListValue(text ? std::string(text, length) : std::string());
        }
        default:
            return PropertyListValue(PropertyListNode(plist_copy(node)));
    }
}

// Plain to_chars gives the shortest text that reads back as the same double: 1.5 gives "1.5" and
// 0.1 gives "0.1".
std::string shortestDecimal(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

}  // namespace

PropertyListNode::PropertyListNode(void* node) : node_(node, PlistFree()) {}

void* PropertyListNode::copy() const { return plist_copy(node_.get()); }

std::optional<std::string> PropertyListNode::decimalText() const {
    switch (plist_get_node_type(node_.get())) {
        case PLIST_UINT: {
            // The library keeps every integer in 64 bits, a negative one as its two's complement.
            uint64_t bits = 0;
            plist_get_uint_val(node_.get(), &bits);
            // The signed cast restores the sign, so the bits 0xFFFFFFFFFFFFFFF9 give "-7".
            return std::to_string(static_cast<int64_t>(bits));
        }
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node_.get(), &value);
            return shortestDecimal(value);
        }
        default:
            return std::nullopt;
    }
}

std::optional<bool> PropertyListNode::nonZero() const {
    switch (plist_get_node_type(node_.get())) {
        case PLIST_UINT: {
            uint64_t bits = 0;
            plist_get_uint_val(node_.get(), &bits);
            return bits != 0;
        }
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node_.get(), &value);
            return value != 0;
        }
        default:
            return std::nullopt;
    }
}

// Empty input and anything over kSmallFileLimit are refused before the library sees them, which
// also keeps the size within the uint32_t it takes. A null root or a root that is not a dictionary
// gives nothing.
std::optional<PropertyListDictionary> parsePropertyList(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > kSmallFileLimit) return std::nullopt;
    plist_t raw = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &raw);
    const PlistHandle root(raw);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT) return std::nullopt;

    PropertyListDictionary dictionary;
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(root.get(), &iter);
    if (!iter) return dictionary;
    while (true) {
        char* key = nullptr;
        plist_t node = nullptr;
        // Each key arrives as a malloc'd copy, which this loop frees. A null node marks the end of
        // the dictionary.
        plist_dict_next_item(root.get(), iter, &key, &node);
        if (!node) {
            std::free(key);
            break;
        }
        if (key) {
            dictionary.emplace(key, valueOf(node));
            std::free(key);
        }
    }
    std::free(iter);
    return dictionary;
}

// Each entry goes into a fresh root as a new node or a copy, so the dictionary passed in keeps its
// own nodes. If plist_to_xml yields nothing, the result is an empty string.
std::string serializePropertyList(const PropertyListDictionary& dictionary) {
    const PlistHandle root(plist_new_dict());
    for (const auto& [key, value] : dictionary) {
        plist_t node = nullptr;
        if (const bool* flag = std::get_if<bool>(&value)) {
            node = plist_new_bool(*flag ? 1 : 0);
        } else if (const std::string* text = std::get_if<std::string>(&value)) {
            node = plist_new_string(text->c_str());
        } else {
            node = std::get<PropertyListNode>(value).copy();
        }
        plist_dict_set_item(root.get(), key.c_str(), node);
    }
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    std::string text = xml ? std::string(xml, length) : std::string();
    plist_to_xml_free(xml);
    return text;
}

// stat runs before opening, so a folder, a device or an oversized file is refused unread. A short
// read gives nothing rather than part of the content.
std::optional<std::string> readSmallFile(const std::string& path, size_t limit) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    if (static_cast<uint64_t>(info.st_size) > limit) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes;
    bytes.resize(static_cast<size_t>(info.st_size));
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (static_cast<size_t>(in.gcount()) != bytes.size()) return std::nullopt;
    return bytes;
}

}  // namespace qw::foundation
