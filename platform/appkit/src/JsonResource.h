// The JSON document of a bundle resource that describes user interface (a storyboard, a main
// interface). Internal to the appkit layer.
#pragma once

#include "Foundation/NSBundle.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace qw::appkit {

// Such files are small; a larger one is refused rather than read into memory.
inline constexpr size_t kMaxInterfaceFileBytes = 1024 * 1024;

// The parsed document of the resource `name`.`type`; nothing when there is none, with `problem`
// set to "no such resource in the bundle", "the file is too large" or "not JSON".
std::optional<nlohmann::json> readJsonResource(const NSBundle& bundle, const std::string& name, const std::string& type,
                                               std::string& problem);

}  // namespace qw::appkit
