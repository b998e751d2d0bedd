#include "PropertyListFile.h"

#include <plist/plist.h>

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

std::optional<PropertyListValue> valueOf(plist_t node) {
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t value = 0;
            plist_get_bool_val(node, &value);
            return PropertyListValue(value != 0);
        }
        case PLIST_STRING: {
            uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            if (!text) return std::nullopt;
            return PropertyListValue(std::string(text, length));
        }
        default:
            return std::nullopt;
    }
}

}  // namespace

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
        plist_dict_next_item(root.get(), iter, &key, &node);
        if (!node) {
            std::free(key);
            break;
        }
        if (key) {
            if (auto value = valueOf(node)) dictionary.emplace(key, std::move(*value));
            std::free(key);
        }
    }
    std::free(iter);
    return dictionary;
}

std::string serializePropertyList(const PropertyListDictionary& dictionary) {
    const PlistHandle root(plist_new_dict());
    for (const auto& [key, value] : dictionary) {
        plist_t node = std::holds_alternative<bool>(value)
                           ? plist_new_bool(std::get<bool>(value) ? 1 : 0)
                           : plist_new_string(std::get<std::string>(value).c_str());
        plist_dict_set_item(root.get(), key.c_str(), node);
    }
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    std::string text = xml ? std::string(xml, length) : std::string();
    plist_to_xml_free(xml);
    return text;
}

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
