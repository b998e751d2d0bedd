// The engine's state document: writer, reader and the JSON converters of its value types.
//
// Every failure is one of the JSON library's own exceptions, raised where the library raises it;
// the reader applies its steps in order and never rolls back, so whatever was applied before a
// failure stays applied.
#include <cstdint>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "AnimationTrack.h"
#include "IntegerConversion.h"
#include "JsonNestingLimit.h"
#include "LibQorvilineWatermark.h"
#include "LibQorvilineWatermarkImpl.h"
#include "Presets.h"

using nlohmann::json;

namespace {

// The member `key` of `object`, or nullptr when absent. Like the library's value(), it refuses
// anything but an object with type_error 306.
const json* findMember(const json& object, const char* key) {
    if (!object.is_object()) {
        throw json::type_error::create(306, std::string("cannot use value() with ") + object.type_name(), &object);
    }
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Reads an integer the way the library's get<Int>() does (a boolean is 0 or 1, an integer keeps
// its low bits, anything else is type_error 302), except for fractional numbers: the library
// casts them directly, which is undefined once the value is out of range. Here they are
// truncated toward zero and then keep their low bits like an integer, so 12.7 is 12 and 300.5
// as a byte is 44.
template <typename Int>
Int readInteger(const json& value) {
    if (!value.is_number_float()) {
        return value.get<Int>();
    }
    return qw::lowBits<Int>(value.get<double>());
}

template <typename Int>
Int readIntegerOr(const json& object, const char* key, Int fallback) {
    const json* member = findMember(object, key);
    return member ? readInteger<Int>(*member) : fallback;
}

}  // namespace

void to_json(json& j, const WatermarkColor& color) {
    j = json::object();
    j["r"] = color.r;
    j["g"] = color.g;
    j["b"] = color.b;
    j["a"] = color.a;
}

void from_json(const json& j, WatermarkColor& color) {
    // All four channels are read before the colour changes; the braces fix their order.
    color = WatermarkColor{
        readIntegerOr<uint8_t>(j, "r", 0),
        readIntegerOr<uint8_t>(j, "g", 0),
        readIntegerOr<uint8_t>(j, "b", 255),
        readIntegerOr<uint8_t>(j, "a", 255),
    };
}

void to_json(json& j, const AnimationTrack& track) {
    json keyframes = json::array();
    for (const auto& [frame, value] : track.keyframes) {
        json keyframe = json::object();
        keyframe["frame"] = frame;
        keyframe["value"] = value;
        keyframes.push_back(std::move(keyframe));
    }
    j = json::object();
    j["keyframes"] = std::move(keyframes);
    j["interpType"] = static_cast<int32_t>(track.interpType);
    j["isfunction"] = static_cast<bool>(track.func);
    j["funcName"] = track.funcName;
    j["funcParams"] = track.funcParams;
}

void from_json(const json& j, AnimationTrack& track) {
    AnimationTrack read(static_cast<InterpType>(readIntegerOr<int32_t>(j, "interpType", 0)));
    if (const json* keyframes = findMember(j, "keyframes")) {
        // The library iterates a scalar as a list of itself and null as an empty list.
        for (const json& keyframe : *keyframes) {
            const int32_t frame = readIntegerOr<int32_t>(keyframe, "frame", 0);
            const double value = keyframe.value("value", 0.0);
            read.keyframes.insert_or_assign(frame, value);
        }
    }
    const std::string funcName = j.value("funcName", std::string());
    const json funcParams = j.value("funcParams", json::object());
    const bool isFunction = j.value("isfunction", false);
    if (isFunction && !funcName.empty()) {
        read.setFuncTrack(makeFunc(funcName, funcParams), funcName, funcParams);
    } else {
        read.funcName = funcName;
        read.funcParams = funcParams;
    }
    track = std::move(read);
}

void to_json(json& j, const AnimationSet& set) {
    j = json::object();
    for (const auto& [name, track] : set.tracks) {
        j[name] = track;
    }
}

void from_json(const json& j, AnimationSet& set) {
    AnimationSet read;
    for (auto it = j.begin(); it != j.end(); ++it) {
        // The track is read before its name: an array element that is an object reads fine and
        // then fails on key() (invalid_iterator 207); one that is not fails as a track (306).
        AnimationTrack track = it.value().get<AnimationTrack>();
        read.tracks.insert_or_assign(it.key(), std::move(track));
    }
    set = std::move(read);
}

std::string LibQorvilineWatermark::toJsonString() const {
    json doc = json::object();
    doc["text"] = text;
    doc["color"] = color;
    if (impl) {
        doc["animSet"] = impl->animSet;
    }
    doc["layout"] = layout;
    doc["fontName"] = fontName;
    doc["strokeWidth"] = static_cast<double>(strokeWidth);
    doc["strokeColor"] = strokeColor;
    doc["speed"] = static_cast<double>(speed);
    return doc.dump(4);
}

void LibQorvilineWatermark::fromJsonString(const std::string& text, LibQorvilineWatermark& target) {
    const json doc = qw::json::parseNestingAtMost(text, qw::json::kMaxNestingDepth);

    target.text = doc.value("text", target.text);
    if (const json* color = findMember(doc, "color")) {
        target.color = color->get<WatermarkColor>();
    }
    if (const json* animSet = findMember(doc, "animSet")) {
        // Every track is read before any is applied, so a bad track leaves the set untouched.
        AnimationSet incoming = animSet->get<AnimationSet>();
        if (target.impl) {
            for (auto& [name, track] : incoming.tracks) {
                target.impl->animSet.tracks.insert_or_assign(name, std::move(track));
            }
        }
    }
    if (const json* layout = findMember(doc, "layout")) {
        target.layout = readInteger<int32_t>(*layout);
    }
    if (const json* strokeWidth = findMember(doc, "strokeWidth")) {
        target.strokeWidth = strokeWidth->get<float>();
    }
    if (const json* strokeColor = findMember(doc, "strokeColor")) {
        target.strokeColor = strokeColor->get<WatermarkColor>();
    }
    target.fontName = doc.value("fontName", std::string("PingFang SC"));
    const float speed = static_cast<float>(doc.value("speed", 0.1));
    target.speed = speed;
    target.setSpeed(speed);
}

void LibQorvilineWatermark::fromJsonString_Presets_name(const std::string& name, LibQorvilineWatermark& target) {
    fromJsonString(Presets::getPresetJson(name), target);
}
