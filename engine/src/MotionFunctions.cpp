#include "AnimationTrack.h"

// Placeholder: the motion functions are being built.
std::unordered_map<std::string, MotionFactory> g_funcRegistry;
std::vector<std::string> g_funcOrder;
bool ISINITRegisterFunc = false;
void registerFunc(const std::string&, MotionFactory) {}
MotionFunction makeFunc(const std::string&, const nlohmann::json&) { return [](int32_t) { return 0.5; }; }
