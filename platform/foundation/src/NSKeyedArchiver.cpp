/*
 * Keeps keyed doubles in entries_ in insertion order and finds them by linear search.
 */
#include "Foundation/NSKeyedArchiver.h"

#include <algorithm>

void NSKeyedArchiveCoder::encodeDouble(double value, const std::string& key) {
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& entry) { return entry.first == key; });
    if (it != entries_.end()) {
        // A key set twice keeps its first position and takes the new value.
        it->second = value;
    } else {
        entries_.emplace_back(key, value);
    }
}

double NSKeyedArchiveCoder::decodeDoubleForKey(const std::string& key) const {
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& entry) { return entry.first == key; });
    // A missing key reads as 0.0; containsValueForKey tells that apart from a stored zero.
    return it == entries_.end() ? 0.0 : it->second;
}

bool NSKeyedArchiveCoder::containsValueForKey(const std::string& key) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const auto& entry) { return entry.first == key; });
}
