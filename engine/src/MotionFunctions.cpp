// The motion-function registry and the nine built-in motions.
#include <algorithm>
#include <mutex>

#include "AnimationTrack.h"
#include "motion/BlinkAndDrift.h"
#include "motion/Easing.h"
#include "motion/LegMotion.h"
#include "motion/LinearOnce.h"
#include "motion/Random.h"

std::unordered_map<std::string, MotionFactory> g_funcRegistry;
std::vector<std::string> g_funcOrder;
bool ISINITRegisterFunc = false;

void registerFunc(const std::string& name, MotionFactory factory) {
    g_funcRegistry.insert_or_assign(name, std::move(factory));
    if (std::find(g_funcOrder.begin(), g_funcOrder.end(), name) == g_funcOrder.end()) {
        g_funcOrder.push_back(name);
    }
}

MotionFunction makeFunc(const std::string& name, const nlohmann::json& params) {
    // A built-in name must never meet an empty registry, whoever asks first and on which thread.
    AnimationTrack::initRegisterFunc();
    const auto entry = g_funcRegistry.find(name);
    if (entry == g_funcRegistry.end()) return [](int32_t) { return 0.5; };
    return entry->second(params);
}

namespace {

using qw::motion::LegMotion;
using enum LegMotion::WithoutSpeed;
namespace ease = qw::motion::ease;

// The ends are always 0 and 1, one of each, so flipping both also makes the old end the new start.
void flipEnds(double& start, double& end) {
    start = start == 1 ? 0 : 1;
    end = end == 1 ? 0 : 1;
}
void keepEnds(double&, double&) {}
void driftOn(double& start, double& target) {
    start = target;
    target = qw::motion::randomFraction(0.1, 0.8);
}
void hopOn(double& start, double& target) {
    start = target;
    target = qw::motion::randomFraction(0.01, 0.9);
}
double randomLeg() { return qw::motion::randomLegBase(); }
double leg60() { return 60; }
double leg120() { return 120; }

// clang-format off
//                                          start end  next leg  leg length factor speed 0  easing
constexpr LegMotion::Style kRandomDrift     {0.5, 0.5, driftOn,  randomLeg, 2,     Pause,   ease::linear};
constexpr LegMotion::Style kSinLoop         {0,   1,   keepEnds, leg120,    2,     Pause,   ease::halfCosine};
constexpr LegMotion::Style kRandX           {0.5, 0.5, hopOn,    randomLeg, 5,     Crawl,   ease::linear};
constexpr LegMotion::Style kLinearLoop      {0,   1,   flipEnds, leg60,     2,     Crawl,   ease::linear};
constexpr LegMotion::Style kElasticLoop     {0,   1,   flipEnds, leg120,    2,     Pause,   ease::elastic};
constexpr LegMotion::Style kBounceLoop      {0,   1,   flipEnds, leg120,    2,     Pause,   ease::bounce};
constexpr LegMotion::Style kEaseOutExpoLoop {0,   1,   flipEnds, leg60,     2,     Pause,   ease::expo};
// clang-format on

template <const LegMotion::Style& style>
MotionFunction legMotion(double speed) {
    return LegMotion(style, speed);
}
template <class Motion>
MotionFunction motion(double speed) {
    return Motion(speed);
}

enum class SpeedCap { AtOne, None };

struct BuiltIn {
    const char* name;
    double defaultSpeed;
    SpeedCap cap;
    MotionFunction (*make)(double speed);
};

// In registration order, which is the order the effect's motion popups show.
// clang-format off
constexpr BuiltIn kBuiltIns[] = {
    {"randomDrift",     0.5, SpeedCap::AtOne, legMotion<kRandomDrift>},
    {"blinkAndDrift",   1.0, SpeedCap::None,  motion<qw::motion::BlinkAndDrift>},
    {"sinLoop",         0.5, SpeedCap::AtOne, legMotion<kSinLoop>},
    {"randX",           0.5, SpeedCap::AtOne, legMotion<kRandX>},
    {"linearOnce",      0.5, SpeedCap::AtOne, motion<qw::motion::LinearOnce>},
    {"linearLoop",      0.5, SpeedCap::AtOne, legMotion<kLinearLoop>},
    {"elasticLoop",     0.5, SpeedCap::AtOne, legMotion<kElasticLoop>},
    {"bounceLoop",      0.5, SpeedCap::AtOne, legMotion<kBounceLoop>},
    {"easeOutExpoLoop", 0.5, SpeedCap::AtOne, legMotion<kEaseOutExpoLoop>},
};
// clang-format on

// "speed" of an object, else the default; a "speed" that is not a number throws the JSON
// library's type error. Negative speeds act as 0, and so does a NaN (a caller's setSpeed can
// pass one), which would otherwise slip past both bounds.
double readSpeed(const nlohmann::json& params, const BuiltIn& builtIn) {
    double speed = builtIn.defaultSpeed;
    if (params.is_object()) {
        if (const auto value = params.find("speed"); value != params.end()) speed = value->get<double>();
    }
    if (!(speed >= 0)) speed = 0;
    if (builtIn.cap == SpeedCap::AtOne && speed > 1) speed = 1;
    return speed;
}

void registerBuiltInsUnlessDone() {
    if (ISINITRegisterFunc) return;
    for (const BuiltIn& builtIn : kBuiltIns) {
        registerFunc(builtIn.name,
                     [builtIn](const nlohmann::json& params) { return builtIn.make(readSpeed(params, builtIn)); });
    }
    ISINITRegisterFunc = true;
}

}  // namespace

// The one registration of the built-ins, for everything that needs the registry filled: track
// construction, the list of names and makeFunc. After the first call it costs one flag check.
void AnimationTrack::initRegisterFunc() {
    // The first use may come from several threads at once; the once-flag makes every caller wait
    // for the first registration and see it complete. Afterwards the registry is only read.
    static std::once_flag firstUse;
    std::call_once(firstUse, registerBuiltInsUnlessDone);
    // Should the flag have been cleared since, register again as a first call would.
    registerBuiltInsUnlessDone();
}
