// The JSON document of a bundle resource that describes user interface (a layout, a storyboard,
// a main interface), and the values that their entries share. Internal to the appkit layer.
#pragma once

#include "AppKit/NSGeometry.h"
#include "Foundation/NSBundle.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace qw::appkit {

// Such files are small; a larger one is refused rather than read into memory.
inline constexpr size_t kMaxInterfaceFileBytes = 1024 * 1024;

// Why readJsonResource found no document.
inline constexpr const char* kNoSuchResource = "no such resource in the bundle";
inline constexpr const char* kFileTooLarge = "the file is too large";
inline constexpr const char* kNotJson = "not JSON";

// The parsed document of the resource `name`.`type`; nothing when there is none, with `problem`
// set to one of the texts above.
std::optional<nlohmann::json> readJsonResource(const NSBundle& bundle, const std::string& name, const std::string& type,
                                               std::string& problem);

// The text under `key` of the JSON object `entry`, the empty text when the key is absent;
// nothing, with `problem` set, when the value is not a text.
std::optional<std::string> jsonText(const nlohmann::json& entry, const char* key, std::string& problem);

// Reads the entry's "frame", [x, y, width, height] in finite numbers, into `frame`, which an
// entry without one leaves as it is; false, with `problem` set, for any other value.
bool readJsonFrame(const nlohmann::json& entry, NSRect& frame, std::string& problem);

}  // namespace qw::appkit
