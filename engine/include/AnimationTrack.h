// Animation tracks: every animatable value of the watermark is a named track that is static,
// keyframed or driven by a motion function from the registry below.
//
// Motion functions ignore the frame they are given: each evaluation advances the function's own
// state by one step, so a motion's progress counts evaluations, not frames.
//
//   AnimationSet set;
//   set.setStaticValue("posX", 0.5);
//   nlohmann::json params = {{"speed", 0.3}};
//   set.addFuncTrack("posY", "sinLoop", makeFunc("sinLoop", params), params);
//   double y = set.tracks.at("posY").getValue(0);       // 0.0, then rising on later calls
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

enum class InterpType : int32_t {
    Linear = 0,
    Hold = 1,
    Smoothstep = 2,
};

using MotionFunction = std::function<double(int32_t)>;
using MotionFactory = std::function<MotionFunction(const nlohmann::json&)>;

class AnimationTrack {
public:
    std::map<int32_t, double> keyframes;  // a keyframe at frame -1 is the static value
    InterpType interpType;
    std::function<double(int32_t)> func;  // set on function tracks only
    std::string funcName;
    nlohmann::json funcParams;

    AnimationTrack(InterpType interp = InterpType::Linear);

    // The value at `frame`. On a function track this advances the motion by one step.
    double getValue(int frame) const;
    void setFuncTrack(std::function<double(int32_t)> func, const std::string& funcName,
                      const nlohmann::json& funcParams);
    // Registers the nine built-in motion functions on its first call; later calls do nothing.
    static void initRegisterFunc();
};

class AnimationSet {
public:
    std::unordered_map<std::string, AnimationTrack> tracks;

    void setStaticValue(const std::string& name, double value);
    void addFuncTrack(const std::string& name, const std::string& funcName,
                      std::function<double(int32_t)> func, const nlohmann::json& funcParams);
};

// The motion-function registry: factories by name, and the names in first-registration order.
extern std::unordered_map<std::string, MotionFactory> g_funcRegistry;
extern std::vector<std::string> g_funcOrder;
extern bool ISINITRegisterFunc;

void registerFunc(const std::string& name, MotionFactory factory);
// A new motion function in its initial state; an unregistered name yields 0.5 forever. Fills the
// registry first (AnimationTrack::initRegisterFunc), so a built-in name always finds its motion.
MotionFunction makeFunc(const std::string& name, const nlohmann::json& params);
