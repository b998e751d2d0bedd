// A session: the clip the host plays through the principal, read from a small JSON file.
//
//   {"width": 640, "height": 360, "fps": 30, "frames": 60, "scale": [1.0, 1.0],
//    "pixelFormat": "BGRA", "source": {"pattern": "bars"},
//    "parameters": {"900": "© Qorvi", "1002": {"0": 0.0, "59": 1.0}},
//    "events": [{"frame": 30, "set": {"600": 3}}, {"frame": 45, "press": 503}],
//    "output": "out/frames"}
//
// Every field is optional; the defaults are those of defaultSession. Relative paths are taken
// from the session file's folder. A session that cannot be read raises SessionError, whose
// message names the field at fault. Reading takes time in proportion to the text, which nests
// at most qw::json::kMaxNestingDepth levels; the members of an object keep the order written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "FxHost/ParameterStore.h"

class SessionError : public std::runtime_error {
public:
    // The message reads "<field>: <what is wrong>".
    SessionError(const std::string& field, const std::string& what);
};

// A value as the session writes it: a number, a text or a colour [r, g, b, a]. Which parameter
// kinds accept it is decided when it is given to the parameter (toHostValue).
using SessionValue = std::variant<double, std::string, FxHostColor>;
using SessionKeyframes = std::map<int64_t, SessionValue>;

struct SessionSetting {
    std::string field;  // where it stands in the session, for messages: "parameters.1002"
    uint32_t id = 0;
    std::variant<SessionValue, SessionKeyframes> value;
};

struct SessionEvent {
    std::string field;  // "events[2]"
    int64_t frame = 0;
    std::vector<SessionSetting> set;  // set these values, then tell the principal of each
    std::optional<uint32_t> press;    // or press this push button
};

enum class SessionSourceKind { Bars, Color, Png };

struct SessionSource {
    SessionSourceKind kind = SessionSourceKind::Bars;
    FxHostColor color;                         // Color
    std::vector<std::filesystem::path> files;  // Png: the folder's PNG files in name order
    // Png: the picture size every file must have (the clip's width and height), checked again
    // each time a file is read; 0 x 0 takes any size.
    int32_t width = 0;
    int32_t height = 0;
};

struct Session {
    // Limits that keep a session's memory and time bounded.
    static constexpr int32_t kMaximumDimension = 8192;
    static constexpr int64_t kMaximumFrames = 100000;
    // A session file is read up to this size and refused beyond it (64 MiB).
    static constexpr int64_t kMaximumFileBytes = int64_t(64) << 20;

    int32_t width = 1920;
    int32_t height = 1080;
    double fps = 30;
    int64_t frames = 90;
    double scaleX = 1.0;
    double scaleY = 1.0;
    uint32_t pixelFormat = 0x42475241;  // 'BGRA'
    SessionSource source;
    std::vector<SessionSetting> parameters;
    std::vector<SessionEvent> events;  // in the order given; ordered by frame when played
    std::filesystem::path output;

    // The destination (and source) tiles: width x height times the scale, rounded.
    int32_t tileWidth() const;
    int32_t tileHeight() const;
};

// The built-in session: 1920 x 1080, 30 fps, 90 frames of the moving bars, every parameter at
// its default, frames to <workingFolder>/out/frames.
Session defaultSession(const std::filesystem::path& workingFolder);
// Reads a session text; relative paths are taken from `folder`. Checks everything that does not
// need the principal's parameter list: field names, value shapes and ranges, the source files.
Session parseSession(std::string_view text, const std::filesystem::path& folder);
// Reads at most kMaximumFileBytes + 1 bytes of `file` (a regular file, a pipe or a device) and
// refuses a longer one.
Session readSessionFile(const std::filesystem::path& file);

// The session value as the value of a parameter of `kind` (integers must be whole and in the
// integer range, popups must name an entry, sliders stay within their parameter range).
// Raises SessionError naming `field`.
FxHostValue toHostValue(const SessionValue& value, const FxHostParameter& parameter, const std::string& field);
