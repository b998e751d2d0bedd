/*
 * Evaluates animation tracks at a frame and fills an AnimationSet with named tracks. A track with
 * a motion function always answers through it; otherwise its keyframes decide, with a keyframe at
 * -1 meaning one static value for every frame. The set's two helpers replace any same-named track
 * with a new static or motion track. Each constructor call also makes sure the built-in motions
 * are registered.
 */
#include "AnimationTrack.h"

#include <iterator>

AnimationTrack::AnimationTrack(InterpType interp) : interpType(interp) { initRegisterFunc(); }

double AnimationTrack::getValue(int frame) const {
    if (func) return func(frame);
    if (keyframes.empty()) return 0;
    // A keyframe at -1 is the static marker written by setStaticValue, and it wins over every
    // other keyframe.
    if (const auto still = keyframes.find(-1); still != keyframes.end()) return still->second;
    if (const auto exact = keyframes.find(frame); exact != keyframes.end()) return exact->second;

    // Frames before the first keyframe hold its value, and frames after the last hold the last
    // value.
    const auto next = keyframes.upper_bound(frame);
    if (next == keyframes.begin()) return next->second;
    if (next == keyframes.end()) return std::prev(next)->second;
    const auto prev = std::prev(next);

    // Keyframes may lie up to the whole int32 range apart; 64-bit differences cannot overflow
    // and equal the 32-bit ones wherever those fit.
    const auto [fa, a] = *prev;
    const auto [fb, b] = *next;
    // For keyframes {0: 10, 10: 20}, frame 5 gives t = 0.5, which is 15 when linear.
    const double t = static_cast<double>(int64_t{frame} - fa) / static_cast<double>(int64_t{fb} - fa);
    switch (interpType) {
        case InterpType::Linear:
            return (b - a) * t + a;
        case InterpType::Smoothstep:
            // This is the weight 3t² − 2t³, so t = 0.5 still gives the midpoint while the ends
            // ease in and out.
            return (b - a) * ((3 - (t + t)) * (t * t)) + a;
        default:  // Hold, and any value a state document may have stored
            return a;
    }
}

void AnimationTrack::setFuncTrack(std::function<double(int32_t)> newFunc, const std::string& newFuncName,
                                  const nlohmann::json& newFuncParams) {
    func = std::move(newFunc);
    funcName = newFuncName;
    funcParams = newFuncParams;
}

void AnimationSet::setStaticValue(const std::string& name, double value) {
    AnimationTrack track(InterpType::Linear);
    track.keyframes[-1] = value;
    // insert_or_assign replaces the whole track, so any motion it had is dropped.
    tracks.insert_or_assign(name, std::move(track));
}

void AnimationSet::addFuncTrack(const std::string& name, const std::string& funcName,
                                std::function<double(int32_t)> func, const nlohmann::json& funcParams) {
    AnimationTrack track(InterpType::Linear);
    track.setFuncTrack(std::move(func), funcName, funcParams);
    tracks.insert_or_assign(name, std::move(track));
}
