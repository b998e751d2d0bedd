#include "AnimationTrack.h"

// Placeholder: tracks are being built.
AnimationTrack::AnimationTrack(InterpType interp) : interpType(interp) {}
double AnimationTrack::getValue(int) const { return 0; }
void AnimationTrack::setFuncTrack(std::function<double(int32_t)>, const std::string&, const nlohmann::json&) {}
void AnimationTrack::initRegisterFunc() {}
void AnimationSet::setStaticValue(const std::string&, double) {}
void AnimationSet::addFuncTrack(const std::string&, const std::string&, std::function<double(int32_t)>,
                                const nlohmann::json&) {}
