/*
 * Reads a session description from JSON into a Session, raising SessionError with the path of the
 * offending field, such as "events[2].frame". parseSession parses the text with a nesting limit,
 * starts from defaultSession and hands each top-level key to its reader in fieldReaders, refusing
 * unknown keys. checkTogether then checks what needs several fields at once, including source
 * picture sizes. readSessionFile bounds how much of a file is read and resolves relative folders
 * from the file's own folder. toHostValue converts a parsed setting into the host's value for one
 * parameter, checked against its kind and range.
 */
#include "FxHost/Session.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <sstream>
#include <system_error>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <nlohmann/json.hpp>

#include "IndexedOrderedMap.h"
#include "JsonNestingLimit.h"
#include "FxHost/FxHostAPIManager.h"
#include "FxHost/PngImage.h"

namespace fs = std::filesystem;

namespace {

using Json = nlohmann::basic_json<session_json::IndexedOrderedMap>;

// Uses default stream formatting with six significant digits, so messages show 0.5 or 1e+06 rather
// than fixed decimals.
std::string describe(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// Also refuses infinities and NaN should the parser yield them, so later range checks compare real
// numbers.
double number(const Json& json, const std::string& field) {
    if (!json.is_number()) throw SessionError(field, "must be a number");
    const double value = json.get<double>();
    if (!std::isfinite(value)) throw SessionError(field, "must be a finite number");
    return value;
}

// The message is built first so every refusal reads the same. The negated comparison also refuses
// NaN, and the floor comparison refuses fractions such as 2.5, while 3.0 is accepted as 3.
int64_t wholeNumber(const Json& json, const std::string& field, int64_t min, int64_t max) {
    const std::string range = "must be a whole number from " + std::to_string(min) + " to " + std::to_string(max);
    if (!json.is_number()) throw SessionError(field, range);
    const double value = json.get<double>();
    if (!(value >= double(min) && value <= double(max)) || value != std::floor(value)) throw SessionError(field, range);
    return int64_t(value);
}

// The decimal digits of a whole number from 0 to `max`, as object keys give them.
std::optional<int64_t> decimalKey(const std::string& key, int64_t max) {
    // Only digits are allowed, so signs, spaces and "1.0" are refused, while "007" reads as 7. At
    // most ten digits keep from_chars inside int64_t, and max then cuts the range; for example
    // "4294967296" is refused when max is UINT32_MAX.
    if (key.empty() || key.size() > 10 || !std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int64_t value = 0;
    std::from_chars(key.data(), key.data() + key.size(), value);
    if (value > max) return std::nullopt;
    return value;
}

// Takes exactly four channels, each a finite number from 0 to 1. A bad channel is named like
// "source.color[2]".
FxHostColor colour(const Json& json, const std::string& field) {
    if (!json.is_array() || json.size() != 4) throw SessionError(field, "must be a colour [r, g, b, a]");
    double channels[4];
    for (size_t i = 0; i < 4; ++i) {
        const std::string channel = field + "[" + std::to_string(i) + "]";
        channels[i] = number(json[i], channel);
        if (channels[i] < 0 || channels[i] > 1) throw SessionError(channel, "must be from 0 to 1");
    }
    return {channels[0], channels[1], channels[2], channels[3]};
}

// Any array is taken for a colour and checked as one; objects, booleans and null are refused here.
SessionValue plainValue(const Json& json, const std::string& field) {
    if (json.is_string()) return json.get<std::string>();
    if (json.is_array()) return colour(json, field);
    if (json.is_number()) return number(json, field);
    throw SessionError(field, "must be a number, a text or a colour [r, g, b, a]");
}

// An object means keyframes by frame number; anything else is one plain value. Keys naming the
// same frame, such as "7" and "07", keep the later one.
std::variant<SessionValue, SessionKeyframes> settingValue(const Json& json, const std::string& field) {
    if (!json.is_object()) return plainValue(json, field);
    if (json.empty()) throw SessionError(field, "keyframes need at least one frame");
    SessionKeyframes keys;
    for (const auto& [key, value] : json.items()) {
        const auto frame = decimalKey(key, Session::kMaximumFrames);
        if (!frame) throw SessionError(field + "." + key, "keyframes are whole frame numbers from 0 to " +
                                                              std::to_string(Session::kMaximumFrames));
        keys[*frame] = plainValue(value, field + "." + key);
    }
    return keys;
}

// keyframesAllowed is false for events, so their object values are refused before settingValue
// could read them as keyframes. Each result carries its field path for later messages.
std::vector<SessionSetting> settings(const Json& json, const std::string& field, bool keyframesAllowed) {
    if (!json.is_object()) throw SessionError(field, "must be an object of values by parameter ID");
    std::vector<SessionSetting> result;
    for (const auto& [key, value] : json.items()) {
        const std::string where = field + "." + key;
        const auto id = decimalKey(key, UINT32_MAX);
        if (!id) throw SessionError(where, "is not a parameter ID");
        if (!keyframesAllowed && value.is_object()) throw SessionError(where, "must be a number, a text or a colour");
        result.push_back({where, uint32_t(*id), settingValue(value, where)});
    }
    return result;
}

// Fields of an object that must all be known; `allowed` lists them.
void onlyFields(const Json& json, const std::string& field, std::initializer_list<std::string_view> allowed) {
    for (const auto& [key, value] : json.items()) {
        if (std::find(allowed.begin(), allowed.end(), key) == allowed.end())
            throw SessionError(field.empty() ? key : field + "." + key, "is not a field of the session");
    }
}

// Only regular files ending in ".png" or ".PNG" count; other mixes of case are skipped. Sorting
// compares names as bytes, so "10.png" comes before "2.png".
std::vector<fs::path> pngFiles(const fs::path& folder, const std::string& field) {
    std::error_code error;
    if (!fs::is_directory(folder, error)) throw SessionError(field, "no folder " + folder.string());
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const auto extension = entry.path().extension().string();
        if ((extension == ".png" || extension == ".PNG") && entry.is_regular_file()) files.push_back(entry.path());
    }
    if (error) throw SessionError(field, folder.string() + ": " + error.message());
    if (files.empty()) throw SessionError(field, "no PNG files in " + folder.string());
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return a.filename().string() < b.filename().string();
    });
    return files;
}

// The object needs exactly one key, and it must be one of the three. A bars pattern leaves the
// default-constructed source as it is. A png folder is named relative to the session folder, and
// an absolute name replaces that folder.
SessionSource source(const Json& json, const fs::path& folder) {
    if (!json.is_object() || json.size() != 1)
        throw SessionError("source", "must be one of {\"pattern\": \"bars\"}, {\"color\": [r, g, b, a]}, {\"png\": \"folder\"}");
    onlyFields(json, "source", {"pattern", "color", "png"});
    SessionSource result;
    if (json.contains("pattern")) {
        // A non-text value compares unequal to "bars" and is refused with the same message.
        if (json["pattern"] != "bars") throw SessionError("source.pattern", "the only pattern is \"bars\"");
    } else if (json.contains("color")) {
        result = {SessionSourceKind::Color, colour(json["color"], "source.color"), {}};
    } else {
        if (!json["png"].is_string() || json["png"].get<std::string>().empty())
            throw SessionError("source.png", "must name a folder");
        result = {SessionSourceKind::Png, {}, pngFiles(folder / json["png"].get<std::string>(), "source.png")};
    }
    return result;
}

std::vector<SessionEvent> events(const Json& json) {
    if (!json.is_array()) throw SessionError("events", "must be a list");
    std::vector<SessionEvent> result;
    for (size_t i = 0; i < json.size(); ++i) {
        const std::string field = "events[" + std::to_string(i) + "]";
        const Json& event = json[i];
        if (!event.is_object()) throw SessionError(field, "must be an object");
        onlyFields(event, field, {"frame", "set", "press"});
        if (!event.contains("frame")) throw SessionError(field + ".frame", "is missing");
        // Equal means both or neither, and either way the event is refused.
        if (event.contains("set") == event.contains("press"))
            throw SessionError(field, "needs either \"set\" or \"press\"");
        // Frames run from 0 to kMaximumFrames - 1 here. Whether the clip has that many frames is
        // checked only in checkTogether, once frames is known.
        SessionEvent parsed{field, wholeNumber(event["frame"], field + ".frame", 0, Session::kMaximumFrames - 1), {}, {}};
        if (event.contains("set")) parsed.set = settings(event["set"], field + ".set", false);
        else parsed.press = uint32_t(wholeNumber(event["press"], field + ".press", 0, UINT32_MAX));
        result.push_back(std::move(parsed));
    }
    return result;
}

using FieldReader = std::function<void(const Json&, Session&, const fs::path&)>;

// Every field of the session, read by its own entry.
const std::vector<std::pair<std::string_view, FieldReader>>& fieldReaders() {
    // Built once, on first use. Fields may come in any order, so each reader checks only its own
    // field, and anything tying fields together waits for checkTogether.
    static const std::vector<std::pair<std::string_view, FieldReader>> readers = {
        {"width", [](const Json& j, Session& s, const fs::path&) {
             s.width = int32_t(wholeNumber(j, "width", 1, Session::kMaximumDimension));
         }},
        {"height", [](const Json& j, Session& s, const fs::path&) {
             s.height = int32_t(wholeNumber(j, "height", 1, Session::kMaximumDimension));
         }},
        {"fps", [](const Json& j, Session& s, const fs::path&) {
             s.fps = number(j, "fps");
             // Zero and negative rates are refused, as is anything over 1000.
             if (s.fps <= 0 || s.fps > 1000) throw SessionError("fps", "must be above 0 and at most 1000");
         }},
        {"frames", [](const Json& j, Session& s, const fs::path&) {
             s.frames = wholeNumber(j, "frames", 0, Session::kMaximumFrames);
         }},
        {"scale", [](const Json& j, Session& s, const fs::path&) {
             if (!j.is_array() || j.size() != 2) throw SessionError("scale", "must be [scaleX, scaleY]");
             s.scaleX = number(j[0], "scale[0]");
             s.scaleY = number(j[1], "scale[1]");
             // Each factor must lie above 0 and at most 4. The resulting frame sides are checked
             // in checkTogether, which needs width and height too.
             if (s.scaleX <= 0 || s.scaleX > 4) throw SessionError("scale[0]", "must be above 0 and at most 4");
             if (s.scaleY <= 0 || s.scaleY > 4) throw SessionError("scale[1]", "must be above 0 and at most 4");
         }},
        {"pixelFormat", [](const Json& j, Session& s, const fs::path&) {
             static const std::map<std::string, uint32_t> formats = {
                 {"BGRA", 0x42475241}, {"RGfA", 0x52476641}, {"RGhA", 0x52476841}};
             // A non-text value is treated as an unknown name.
             const auto found = j.is_string() ? formats.find(j.get<std::string>()) : formats.end();
             if (found == formats.end()) throw SessionError("pixelFormat", "must be \"BGRA\", \"RGfA\" or \"RGhA\"");
             s.pixelFormat = found->second;
         }},
        {"source", [](const Json& j, Session& s, const fs::path& folder) { s.source = source(j, folder); }},
        {"parameters", [](const Json& j, Session& s, const fs::path&) { s.parameters = settings(j, "parameters", true); }},
        {"events", [](const Json& j, Session& s, const fs::path&) { s.events = events(j); }},
        {"output", [](const Json& j, Session& s, const fs::path& folder) {
             if (!j.is_string() || j.get<std::string>().empty()) throw SessionError("output", "must name a folder");
             // The folder is relative to the session folder; an absolute name replaces it.
             s.output = folder / j.get<std::string>();
         }},
    };
    return readers;
}

// Checks that need several fields at once.
void checkTogether(const Session& session) {
    // Sides are rounded to the nearest pixel: width 1920 at scale 0.5 gives 960, and width 1 at
    // 0.4 gives 0, which is refused.
    const auto dimension = [](double size, double scale) { return std::lround(size * scale); };
    for (const auto& [field, size, scale] : {std::tuple{"scale[0]", session.width, session.scaleX},
                                              std::tuple{"scale[1]", session.height, session.scaleY}}) {
        const long scaled = dimension(size, scale);
        if (scaled < 1 || scaled > Session::kMaximumDimension)
            throw SessionError(field, "gives a frame side of " + std::to_string(scaled) + " pixels, outside 1 to " +
                                          std::to_string(Session::kMaximumDimension));
    }
    if (session.frames > 0) {
        // The effect numbers a frame by its time in seconds x 30, in 32 bits: the last frame's
        // time as the host gives it must keep that number in range.
        const int64_t last = session.frames - 1;
        // Example: at 30 fps, the last frame's time times 30 is about its frame number, far in
        // range. At fps 0.001, frame 1000000 lies near 1e9 s, or about 3e10 thirtieths, and is
        // refused. The negated comparison refuses NaN too.
        const double seconds = CMTimeGetSeconds(FxHostAPIManager::timeOfFrame(last, session.fps));
        if (!(std::floor(seconds * 30) <= double(INT32_MAX)))
            throw SessionError("fps", "is too small for " + std::to_string(session.frames) + " frames: frame " +
                                          std::to_string(last) + " would come at " + describe(seconds) +
                                          " s, beyond the effect's frame index of at most 2^31 - 1 thirtieths of a second");
    }
    // With frames 0 every event is refused, since no frame lies below 0.
    for (const auto& event : session.events) {
        if (event.frame >= session.frames)
            throw SessionError(event.field + ".frame", "lies beyond the clip's " + std::to_string(session.frames) + " frames");
    }
    for (const auto& file : session.source.files) {
        try {
            // Reads each file only as far as its header. This is done here and not in the source
            // reader because width and height may come after source in the JSON.
            checkPngOfSize(file, session.width, session.height);
        } catch (const PngError& error) {
            throw SessionError("source.png", error.what());
        }
    }
}

}  // namespace

// The message reads "field: what", for example "fps: must be above 0 and at most 1000".
SessionError::SessionError(const std::string& field, const std::string& what) : std::runtime_error(field + ": " + what) {}

// Uses the same rounding as checkTogether, so after a successful parse both sides lie from 1 to
// kMaximumDimension.
int32_t Session::tileWidth() const { return int32_t(std::lround(width * scaleX)); }
int32_t Session::tileHeight() const { return int32_t(std::lround(height * scaleY)); }

Session defaultSession(const fs::path& workingFolder) {
    Session session;
    // Every other field keeps Session's own defaults.
    session.output = workingFolder / "out" / "frames";
    return session;
}

Session parseSession(std::string_view text, const fs::path& folder) {
    Json json;
    try {
        // Parsing is capped at kMaxNestingDepth levels of nesting; a parse error becomes a
        // SessionError for "session".
        json = qw::json::parseNestingAtMost<Json>(text, qw::json::kMaxNestingDepth);
    } catch (const Json::parse_error& error) {
        throw SessionError("session", std::string("not valid JSON: ") + error.what());
    }
    if (!json.is_object()) throw SessionError("session", "must be a JSON object");
    Session session = defaultSession(folder);
    const auto& readers = fieldReaders();
    // Keys are handed to their readers one by one, and the first unknown key stops the parse.
    for (const auto& item : json.items()) {
        const std::string& key = item.key();
        const auto reader = std::find_if(readers.begin(), readers.end(), [&](const auto& r) { return r.first == key; });
        if (reader == readers.end()) throw SessionError(key, "is not a field of the session");
        reader->second(item.value(), session, folder);
    }
    if (session.source.kind == SessionSourceKind::Png) {
        // A picture source takes the clip's size, which checkTogether then requires of every file.
        session.source.width = session.width;
        session.source.height = session.height;
    }
    checkTogether(session);
    return session;
}

Session readSessionFile(const fs::path& file) {
    struct Closer {
        void operator()(FILE* stream) const { std::fclose(stream); }
    };
    const std::unique_ptr<FILE, Closer> stream(std::fopen(file.c_str(), "rb"));
    if (!stream) throw SessionError(file.string(), std::string("cannot be read: ") + std::strerror(errno));
    // One byte past the limit tells a file at the limit from a longer one; a pipe or a device is
    // read the same way, so none of them can make the reading unbounded.
    const size_t readAtMost = size_t(Session::kMaximumFileBytes) + 1;
    std::string text;
    char block[65536];
    // Each read asks for at most what is left up to the limit plus one, so text never grows past
    // that. A longer file stops there and is refused below.
    while (text.size() < readAtMost) {
        const size_t got = std::fread(block, 1, std::min(sizeof block, readAtMost - text.size()), stream.get());
        if (got == 0) break;
        text.append(block, got);
    }
    // A read error is told apart from the end of the file only here, after the loop.
    if (std::ferror(stream.get()))
        throw SessionError(file.string(), std::string("cannot be read: ") + std::strerror(errno));
    if (text.size() > size_t(Session::kMaximumFileBytes))
        throw SessionError(file.string(), "is larger than the limit of 64 MiB (" +
                                              std::to_string(Session::kMaximumFileBytes) + " bytes) for a session file");
    // Relative folders in the session resolve against the folder holding the file, made absolute.
    return parseSession(text, fs::absolute(file).parent_path());
}

FxHostValue toHostValue(const SessionValue& value, const FxHostParameter& parameter, const std::string& field) {
    const auto* numberValue = std::get_if<double>(&value);
    switch (parameter.kind) {
    case FxParameterKind::Popup:
        // Entries are counted from 0: with three entries, 0, 1 and 2 are accepted, while 3 or 1.5
        // are refused.
        if (!numberValue || *numberValue != std::floor(*numberValue) || *numberValue < 0 ||
            *numberValue >= double(parameter.entries.size()))
            throw SessionError(field, "must be an entry index from 0 to " + std::to_string(parameter.entries.size() - 1));
        return int32_t(*numberValue);
    case FxParameterKind::IntSlider:
        // The bounds are inclusive; a text or colour fails the first test.
        if (!numberValue || *numberValue != std::floor(*numberValue) || *numberValue < parameter.parameterMin ||
            *numberValue > parameter.parameterMax)
            throw SessionError(field, "must be a whole number from " + describe(parameter.parameterMin) + " to " +
                                          describe(parameter.parameterMax));
        return int32_t(*numberValue);
    case FxParameterKind::FloatSlider:
        if (!numberValue || *numberValue < parameter.parameterMin || *numberValue > parameter.parameterMax)
            throw SessionError(field, "must be a number from " + describe(parameter.parameterMin) + " to " +
                                          describe(parameter.parameterMax));
        return *numberValue;
    case FxParameterKind::String:
        // Any text is accepted, the empty one included.
        if (!std::holds_alternative<std::string>(value)) throw SessionError(field, "must be a text");
        return std::get<std::string>(value);
    case FxParameterKind::FontMenu:
        // Unlike a text parameter, a font name may not be empty.
        if (!std::holds_alternative<std::string>(value) || std::get<std::string>(value).empty())
            throw SessionError(field, "must be a font name");
        return std::get<std::string>(value);
    case FxParameterKind::Color:
        if (!std::holds_alternative<FxHostColor>(value)) throw SessionError(field, "must be a colour [r, g, b, a]");
        return std::get<FxHostColor>(value);
    case FxParameterKind::Custom:
    case FxParameterKind::SubGroup:
    case FxParameterKind::PushButton:
        break;
    }
    // Custom, subgroup and push-button parameters take no value, so any setting for them is
    // refused.
    throw SessionError(field, "parameter " + std::to_string(parameter.id) + " takes no value");
}
