// The motion-function registry and the nine built-in motions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "AnimationTrack.h"

namespace {

using nlohmann::json;

// Every built-in but "blinkAndDrift", whose speed has no upper bound.
const std::vector<std::string> kCappedNames = {"randomDrift", "sinLoop",    "randX",      "linearOnce",
                                               "linearLoop",  "elasticLoop", "bounceLoop", "easeOutExpoLoop"};
// Lists the nine built-ins in the order they are registered; the registry tests compare
// g_funcOrder against it, so a reorder here must match the registration order.
const std::vector<std::string> kAllNames = {"randomDrift", "blinkAndDrift", "sinLoop",    "randX",
                                            "linearOnce",  "linearLoop",    "elasticLoop", "bounceLoop",
                                            "easeOutExpoLoop"};

// Registers the built-ins before looking a name up, so each test sees them whatever ran before it;
// a second call does nothing while ISINITRegisterFunc is set.
MotionFunction make(const std::string& name, const json& params) {
    AnimationTrack::initRegisterFunc();
    return makeFunc(name, params);
}

// Each call advances the motion's own state, so the values are successive evaluations. Frames
// cycle through `frames`: with {5, 900, -1} and five evaluations the frames are 5, 900, -1, 5,
// 900.
std::vector<double> run(MotionFunction f, int evaluations, const std::vector<int32_t>& frames = {0}) {
    std::vector<double> values;
    for (int i = 0; i < evaluations; ++i) values.push_back(f(frames[i % frames.size()]));
    return values;
}

// A point of rand()'s sequence where "blinkAndDrift" has a long way to its first goal (0.087)
// and arrives there rather than jumping early.
constexpr unsigned kSeed = 2;

// Runs a fresh motion from a known point of rand()'s sequence.
std::vector<double> runSeeded(const std::string& name, const json& params, int evaluations,
                              const std::vector<int32_t>& frames = {0}) {
    // The seed is set after the factory runs, so the first evaluation, not the construction, takes
    // the first draw of kSeed's sequence.
    MotionFunction f = make(name, params);
    std::srand(kSeed);
    return run(std::move(f), evaluations, frames);
}

// The next `n` draws of rand() after srand(seed).
std::vector<int> draws(unsigned seed, int n) {
    // Reseeds the process-wide generator, so calling this resets rand() for whatever runs next;
    // runSeeded reseeds again before it evaluates.
    std::srand(seed);
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(std::rand());
    return out;
}

// Maps a draw onto [base, base + span]: draw 0 gives base, 2147483647 gives base + span. With base
// 0.1 and span 0.8 the range is 0.1 to 0.9, the bounds RandomValuesStayInTheirRanges checks.
double fraction(int draw, double base, double span) { return draw / 2147483647.0 * span + base; }

// Half a cosine over one leg: k = 0 gives sin(-pi/2) = -1, so 0; k = leg/2 gives 0.5; k = leg
// would give 1.
double sinLoopValue(int k, int leg) {
    return (std::sin(static_cast<double>(k) / leg * std::numbers::pi - std::numbers::pi / 2) + 1) * 0.5;
}

// ---- Registry -------------------------------------------------------------------------------

// Keeps registry changes of a test from leaking into the next.
class Registry : public ::testing::Test {
protected:
    // The built-ins are registered before the snapshot, so TearDown restores the nine of them
    // rather than an empty map.
    void SetUp() override {
        AnimationTrack::initRegisterFunc();
        savedRegistry_ = g_funcRegistry;
        savedOrder_ = g_funcOrder;
    }
    // The flag is set again because a test may clear it; otherwise a later initRegisterFunc would
    // register over the restored map.
    void TearDown() override {
        g_funcRegistry = savedRegistry_;
        g_funcOrder = savedOrder_;
        ISINITRegisterFunc = true;
    }

private:
    std::unordered_map<std::string, MotionFactory> savedRegistry_;
    std::vector<std::string> savedOrder_;
};

// SetUp has already registered, so building a track must leave exactly the nine names in order.
TEST_F(Registry, HoldsTheNineBuiltInsInRegistrationOrder) {
    AnimationTrack track;
    EXPECT_EQ(g_funcOrder, kAllNames);
    EXPECT_EQ(g_funcRegistry.size(), 9u);
    EXPECT_TRUE(ISINITRegisterFunc);
}

TEST_F(Registry, RegistersOnlyOnceUnlessTheFlagIsCleared) {
    // Replaces a built-in with a constant 7; the following initRegisterFunc must leave that
    // replacement alone.
    registerFunc("sinLoop", [](const json&) -> MotionFunction { return [](int32_t) { return 7.0; }; });
    AnimationTrack::initRegisterFunc();
    EXPECT_EQ(makeFunc("sinLoop", nullptr)(0), 7.0) << "a second call must not register again";

    // With the flag cleared the built-ins are registered again, so sinLoop starts at 0 once more
    // and its name is not added a second time.
    ISINITRegisterFunc = false;
    AnimationTrack::initRegisterFunc();
    EXPECT_TRUE(ISINITRegisterFunc);
    EXPECT_EQ(makeFunc("sinLoop", nullptr)(0), 0.0) << "a cleared flag registers the built-ins again";
    EXPECT_EQ(g_funcOrder, kAllNames);
}

TEST_F(Registry, ReRegisteringANameReplacesItsFactoryAndKeepsItsPlace) {
    registerFunc("linearOnce", [](const json& p) -> MotionFunction {
        const double v = p.at("v").get<double>();
        return [v](int32_t) { return v; };
    });
    // The replacement factory reads "v" from the parameters, so 3.5 comes back for any frame.
    EXPECT_EQ(make("linearOnce", {{"v", 3.5}})(0), 3.5);
    EXPECT_EQ(g_funcOrder, kAllNames);
}

TEST_F(Registry, ANewNameIsAppended) {
    registerFunc("wobble", [](const json&) -> MotionFunction { return [](int32_t) { return 0.25; }; });
    ASSERT_EQ(g_funcOrder.size(), 10u);
    EXPECT_EQ(g_funcOrder.back(), "wobble");
    EXPECT_EQ(make("wobble", nullptr)(0), 0.25);
}

TEST_F(Registry, AnEmptyFactoryThrowsBadFunctionCallWhenAskedFor) {
    // Stores a factory that holds no callable; the failure only shows when makeFunc calls it.
    registerFunc("hollow", MotionFactory());
    EXPECT_THROW(make("hollow", nullptr), std::bad_function_call);
}

TEST(MakeFunc, UnknownNamesYieldAHalfForEver) {
    // The lookup is exact: a change of case or a trailing space makes a name unknown.
    for (const std::string name : {"", "nope", "SinLoop", "SINLOOP", "sinLoop "}) {
        MotionFunction f = make(name, {{"speed", 0.9}});
        EXPECT_EQ(run(f, 5, {0, 7, -1}), std::vector<double>(5, 0.5)) << "name '" << name << "'";
    }
}

// ---- Reading "speed" ------------------------------------------------------------------------

TEST(Speed, ParametersWithoutASpeedNumberFallBackToTheDefault) {
    // At the default speed sinLoop's leg is 120 evaluations; evaluation 120 starts the next leg
    // and gives 0 again, not 1.
    std::vector<double> expected;
    for (int k = 0; k < 120; ++k) expected.push_back(sinLoopValue(k, 120));
    expected.push_back(0.0);
    // Null, a number, an empty object, a string, an array and an object without "speed" all behave
    // like {"speed": 0.5}.
    const json cases[] = {nullptr, 7, json::object(), {{"speed", 0.5}}, "fast", json::array({1, 2}),
                          {{"tempo", 0.9}}};
    for (const json& params : cases) {
        const std::vector<double> values = run(make("sinLoop", params), 121);
        ASSERT_EQ(values.size(), expected.size());
        for (size_t k = 0; k < values.size(); ++k) {
            ASSERT_NEAR(values[k], expected[k], 1e-15) << params.dump() << " evaluation " << k;
        }
    }
}

// A "speed" key that is present but not a number is not defaulted: reading it throws.
TEST(Speed, AnySpeedThatIsNotANumberThrowsTheJsonTypeError) {
    const struct {
        json speed;
        std::string typeName;
    } cases[] = {{true, "boolean"}, {"0.5", "string"}, {nullptr, "null"}, {json::object(), "object"},
                 {json::array({0.5}), "array"}};
    for (const std::string& name : kAllNames) {
        for (const auto& c : cases) {
            try {
                make(name, {{"speed", c.speed}});
                ADD_FAILURE() << name << " accepted " << c.speed.dump();
            } catch (const json::type_error& e) {
                // 302 is the id nlohmann::json gives a type mismatch when a value is converted
                // with get.
                EXPECT_EQ(e.id, 302);
                EXPECT_TRUE(std::string(e.what()).ends_with("type must be number, but is " + c.typeName))
                    << e.what();
            }
        }
    }
}

// The integer 1 and the unsigned 1u count as the number 1.0, giving identical sequences.
TEST(Speed, IntegerAndUnsignedNumbersCount) {
    const std::vector<double> asDouble = runSeeded("linearLoop", {{"speed", 1.0}}, 70);
    EXPECT_EQ(runSeeded("linearLoop", {{"speed", 1}}, 70), asDouble);
    EXPECT_EQ(runSeeded("linearLoop", {{"speed", 1u}}, 70), asDouble);
}

// Each pair of speeds must give the same sequence (same rand() draws for the random motions).
TEST(Speed, IsClampedAndNaNActsAsZero) {
    // Speeds above 1 act as 1, negative ones as 0, and NaN as 0.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double given;
        double actsAs;
    } cases[] = {{2, 1}, {1e9, 1}, {-3, 0}, {-1, 0}, {nan, 0}};
    for (const std::string& name : kCappedNames) {
        for (const auto& c : cases) {
            EXPECT_EQ(runSeeded(name, {{"speed", c.given}}, 300), runSeeded(name, {{"speed", c.actsAs}}, 300))
                << name << " at speed " << c.given;
        }
    }
    // blinkAndDrift is only checked against the lower bound and NaN; cases 0 and 1 are above 1 and
    // it has no upper bound.
    for (const auto& c : {cases[2], cases[3], cases[4]}) {
        EXPECT_EQ(runSeeded("blinkAndDrift", {{"speed", c.given}}, 300),
                  runSeeded("blinkAndDrift", {{"speed", 0}}, 300))
            << "blinkAndDrift at speed " << c.given;
    }
}

// At speed 1 each step is 0.005, so speed 2 must step 0.01. The assertion keeps the goal more than
// one step away, so the first value is a step rather than an arrival or a jump.
TEST(Speed, BlinkAndDriftHasNoUpperBound) {
    const std::vector<int> r = draws(kSeed, 2);
    const double place = fraction(r[0], 0.1, 0.8);
    const double goal = fraction(r[1], 0.1, 0.8);
    ASSERT_GT(std::abs(goal - place), 0.02);
    const double first = runSeeded("blinkAndDrift", {{"speed", 2}}, 1)[0];
    EXPECT_NEAR(std::abs(first - place), 0.01, 1e-15);
}

// ---- The motions ----------------------------------------------------------------------------

TEST(Motion, FirstValues) {
    // The first two draws are blinkAndDrift's starting place and its first goal.
    const std::vector<int> r = draws(kSeed, 2);
    const double blinkPlace = fraction(r[0], 0.1, 0.8);
    const double blinkGoal = fraction(r[1], 0.1, 0.8);
    // The first evaluation is already one 0.005 step from the place toward the goal.
    const double blinkFirst = blinkPlace + (blinkGoal > blinkPlace ? 0.005 : -0.005);
    const struct {
        std::string name;
        double first;
    } cases[] = {{"randomDrift", 0.5}, {"blinkAndDrift", blinkFirst}, {"sinLoop", 0}, {"randX", 0.5},
                 {"linearOnce", 0},    {"linearLoop", 1},            {"elasticLoop", 1}, {"bounceLoop", 1},
                 {"easeOutExpoLoop", 1}};
    // Null parameters select each motion's default speed; seeding makes the random motions' first
    // values reproducible.
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(runSeeded(c.name, nullptr, 1)[0], c.first) << c.name;
    }
}

// At speed 0.5 a leg is 60 evaluations: the value falls 1 - k/60, rises k/60, and is exactly 1
// again at 120 and 240.
TEST(Motion, LinearLoopIsATriangleWave) {
    const std::vector<double> values = run(make("linearLoop", {{"speed", 0.5}}), 241);
    for (int k = 0; k < 60; ++k) {
        EXPECT_DOUBLE_EQ(values[k], 1 - k / 60.0) << k;
        EXPECT_DOUBLE_EQ(values[60 + k], k / 60.0) << 60 + k;
    }
    EXPECT_EQ(values[120], 1.0);
    EXPECT_EQ(values[180], 0.0);
    EXPECT_EQ(values[240], 1.0);
}

// A single 60-evaluation rise; from evaluation 60 on the value holds at exactly 1.
TEST(Motion, LinearOnceRisesOnceAndStays) {
    const std::vector<double> values = run(make("linearOnce", {{"speed", 0.5}}), 200);
    for (int k = 0; k < 60; ++k) EXPECT_DOUBLE_EQ(values[k], k / 60.0) << k;
    for (int k = 60; k < 200; ++k) EXPECT_EQ(values[k], 1.0) << k;
}

TEST(Motion, SinLoopLegLengthFollowsTheSpeed) {
    // Doubling the speed from the default 0.5 halves sinLoop's leg from 120 to 60.
    const std::vector<double> values = run(make("sinLoop", {{"speed", 1}}), 121);
    for (int k = 0; k < 60; ++k) EXPECT_NEAR(values[k], sinLoopValue(k, 60), 1e-15) << k;
    EXPECT_EQ(values[60], 0.0);
    EXPECT_NEAR(values[61], sinLoopValue(1, 60), 1e-15);
}

TEST(Motion, ElasticLoopOvershootsBothWays) {
    const std::vector<double> values = run(make("elasticLoop", {{"speed", 0.5}}), 241);
    EXPECT_EQ(values[0], 1.0);
    double highest = 0;
    // The overshoot sits near the end of the first leg, evaluations 100 to 119.
    for (int k = 100; k < 120; ++k) highest = std::max(highest, values[k]);
    EXPECT_GT(highest, 1.9) << "the leg from 1 toward 0 ends near 2";
    // Halfway: 2^-5 x sin(3.75 pi) below the start is added, i.e. the value rises above 1.
    EXPECT_NEAR(values[60], 1 + std::pow(2.0, -5) * std::sqrt(0.5), 1e-12);
    EXPECT_EQ(values[120], 0.0) << "the next leg starts exactly on its start";
    double lowest = 1;
    // The second leg runs from 0 toward 1, so its overshoot lies below 0 near its end.
    for (int k = 220; k < 240; ++k) lowest = std::min(lowest, values[k]);
    EXPECT_LT(lowest, -0.9) << "the leg from 0 toward 1 ends near -1";
    EXPECT_EQ(values[240], 1.0);
}

TEST(Motion, BounceLoopHopsTowardItsEnd) {
    // At this speed a leg is 120 evaluations, so t = 0.2, 0.5, 0.8 and 0.95 fall on the four
    // parabolas of the bounce easing; the leg descends, hence 1 - eased.
    const std::vector<double> values = run(make("bounceLoop", {{"speed", 0.5}}), 121);
    // One point on each of the four parabolas (t = k / 120), leg from 1 down to 0.
    const struct {
        int k;
        double eased;
    } cases[] = {{24, 7.5625 * 0.2 * 0.2},
                 {60, 7.5625 * (0.5 - 1.5 / 2.75) * (0.5 - 1.5 / 2.75) + 0.75},
                 {96, 7.5625 * (0.8 - 2.25 / 2.75) * (0.8 - 2.25 / 2.75) + 0.9375},
                 {114, 7.5625 * (0.95 - 2.625 / 2.75) * (0.95 - 2.625 / 2.75) + 0.984375}};
    for (const auto& c : cases) EXPECT_NEAR(values[c.k], 1 - c.eased, 1e-12) << c.k;
    EXPECT_EQ(values[120], 0.0);
}

TEST(Motion, EaseOutExpoLoopApproachesItsEnd) {
    // The leg is 60 evaluations and falls as 2^(-10k/60): k = 6 gives 2^-1 = 0.5. At 60 the next
    // leg starts on 0 and rises as 1 - 2^(-10(k-60)/60).
    const std::vector<double> values = run(make("easeOutExpoLoop", {{"speed", 0.5}}), 121);
    for (int k : {1, 6, 30, 59}) EXPECT_NEAR(values[k], std::pow(2.0, -10.0 * k / 60), 1e-12) << k;
    EXPECT_EQ(values[60], 0.0);
    EXPECT_NEAR(values[61], 1 - std::pow(2.0, -10.0 / 60), 1e-12);
}

// At speed 0 the eased loops alternate between their ends on every evaluation, sinLoop stays on 0,
// and the linear motions creep over legs of 999999 evaluations.
TEST(Motion, AtSpeedZero) {
    const struct {
        std::string name;
        std::vector<double> first;
    } cases[] = {
        {"sinLoop", {0, 0, 0, 0, 0}},
        {"elasticLoop", {1, 0, 1, 0, 1}},
        {"bounceLoop", {1, 0, 1, 0, 1}},
        {"easeOutExpoLoop", {1, 0, 1, 0, 1}},
        {"linearOnce", {0, 1 / 999999.0, 2 / 999999.0, 3 / 999999.0, 4 / 999999.0}},
        {"linearLoop", {1, 1 - 1 / 999999.0, 1 - 2 / 999999.0, 1 - 3 / 999999.0, 1 - 4 / 999999.0}},
    };
    for (const auto& c : cases) {
        const std::vector<double> values = run(make(c.name, {{"speed", 0}}), 5);
        for (size_t k = 0; k < values.size(); ++k) EXPECT_DOUBLE_EQ(values[k], c.first[k]) << c.name << " " << k;
    }
}

// At speed 0 each evaluation after the first 0.5 is a fresh draw placed in 0.1 to 0.9.
TEST(Motion, RandomDriftAtSpeedZeroJumpsEveryEvaluation) {
    const std::vector<int> r = draws(kSeed, 4);
    const std::vector<double> values = runSeeded("randomDrift", {{"speed", 0}}, 5);
    EXPECT_EQ(values[0], 0.5);
    for (int k = 1; k < 5; ++k) EXPECT_DOUBLE_EQ(values[k], fraction(r[k - 1], 0.1, 0.8)) << k;
}

// At speed 0 the leg is 999999 evaluations and its length takes no draw; only the target, placed
// in 0.01 to 0.91, is drawn.
TEST(Motion, RandXAtSpeedZeroCrawlsAndDrawsOncePerLeg) {
    const std::vector<int> r = draws(kSeed, 2);
    MotionFunction f = make("randX", {{"speed", 0}});
    std::srand(kSeed);
    const std::vector<double> values = run(f, 3);
    // After three evaluations the next draw is the sequence's second, so exactly one draw was
    // used.
    const int nextDraw = std::rand();
    EXPECT_EQ(nextDraw, r[1]) << "the leg length takes no draw at speed 0";
    const double target = fraction(r[0], 0.01, 0.9);
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(values[k], 0.5 + (target - 0.5) * (k / 999999.0)) << k;
}

// At speed 0 the step is 0, so the value stays on the first drawn place for all 50 evaluations.
TEST(Motion, BlinkAndDriftAtSpeedZeroKeepsItsFirstPlace) {
    const std::vector<int> r = draws(kSeed, 1);
    const std::vector<double> values = runSeeded("blinkAndDrift", {{"speed", 0}}, 50);
    EXPECT_EQ(values, std::vector<double>(50, fraction(r[0], 0.1, 0.8)));
}

// Two legs of a random glide: leg k heads for the k-th target drawn, and lasts the leg base drawn
// right after it divided by (speed x factor).
void expectRandomGlide(const std::string& name, double base, double span, double legDivisor) {
    // Draws alternate target, leg, target, leg. A leg base is 30 plus a draw mod 60, so 30 to 89;
    // a divisor of 2.5 turns a base of 70 into 28 evaluations.
    const std::vector<int> r = draws(kSeed, 4);
    const double target1 = fraction(r[0], base, span);
    const int leg1 = static_cast<int>((30 + r[1] % 60) / legDivisor);
    const double target2 = fraction(r[2], base, span);
    const int leg2 = static_cast<int>((30 + r[3] % 60) / legDivisor);

    const std::vector<double> values = runSeeded(name, {{"speed", 0.5}}, leg1 + leg2);
    for (int k = 0; k < leg1; ++k) {
        ASSERT_DOUBLE_EQ(values[k], 0.5 + (target1 - 0.5) * (static_cast<double>(k) / leg1)) << name << " " << k;
    }
    for (int k = 0; k < leg2; ++k) {
        ASSERT_DOUBLE_EQ(values[leg1 + k], target1 + (target2 - target1) * (static_cast<double>(k) / leg2))
            << name << " " << leg1 + k;
    }
    // Two legs must have used exactly four draws, so the next is the fifth of the sequence.
    const int nextDraw = std::rand();
    EXPECT_EQ(nextDraw, draws(kSeed, 5)[4]) << name << " drew more than two numbers per leg";
}

TEST(Motion, RandomDriftGlidesBetweenRandomTargets) { expectRandomGlide("randomDrift", 0.1, 0.8, 1.0); }
TEST(Motion, RandXGlidesBetweenRandomTargets) { expectRandomGlide("randX", 0.01, 0.9, 2.5); }

TEST(Motion, BlinkAndDriftStepsToItsGoalThenJumps) {
    const std::vector<int> r = draws(kSeed, 4);
    const double place = fraction(r[0], 0.1, 0.8);
    const double goal = fraction(r[1], 0.1, 0.8);
    // Full 0.005 steps plus one partial step; a distance of 0.0873 gives ceil(17.46) = 18 steps,
    // the last landing on the goal.
    const int steps = static_cast<int>(std::ceil(std::abs(goal - place) / 0.005));
    // Within 0.001 of the goal the motion would jump before arriving; this seed arrives.
    ASSERT_GT(std::abs(goal - place) - 0.005 * (steps - 1), 0.0011);
    // One evaluation past arrival shows the jump to a new place.
    const std::vector<double> values = runSeeded("blinkAndDrift", {{"speed", 1}}, steps + 1);
    const double direction = goal > place ? 1 : -1;
    for (int k = 0; k + 1 < steps; ++k) {
        ASSERT_NEAR(values[k], place + direction * 0.005 * (k + 1), 1e-12) << k;
    }
    EXPECT_NEAR(values[steps - 1], goal, 1e-15) << "arrives on the goal";
    // The jump takes two fresh draws, a new place and goal, and the value is already one step
    // along.
    const double next = fraction(r[2], 0.1, 0.8);
    const double nextGoal = fraction(r[3], 0.1, 0.8);
    EXPECT_NEAR(values[steps], next + (nextGoal > next ? 0.005 : -0.005), 1e-15) << "jumps and sets out again";
}

TEST(Motion, RandomValuesStayInTheirRanges) {
    const struct {
        std::string name;
        double low, high;
    } cases[] = {{"randomDrift", 0.1, 0.9}, {"randX", 0.01, 0.91}, {"blinkAndDrift", 0.1, 0.9}};
    for (const auto& c : cases) {
        for (double speed : {0.0, 0.3, 1.0}) {
            const std::vector<double> values = runSeeded(c.name, {{"speed", speed}}, 2000);
            // Evaluation 0 is skipped, so only the values after the first are held to the ranges.
            for (size_t k = 1; k < values.size(); ++k) {
                ASSERT_GE(values[k], c.low) << c.name << " " << k;
                ASSERT_LE(values[k], c.high) << c.name << " " << k;
            }
        }
    }
}

// The motions step per call, so frames 0 and 5, 900, -1 give the same sequence.
TEST(Motion, TheFrameIndexHasNoInfluence) {
    for (const std::string& name : kAllNames) {
        EXPECT_EQ(runSeeded(name, nullptr, 300, {0}), runSeeded(name, nullptr, 300, {5, 900, -1})) << name;
    }
}

// b is copied after two evaluations; a and b then both continue from step 2 in step with a fresh
// motion, so neither advances the other.
TEST(Motion, CopiesAdvanceIndependently) {
    MotionFunction a = make("linearLoop", {{"speed", 0.5}});
    a(0);
    a(0);
    MotionFunction b = a;
    const std::vector<double> alone = run(make("linearLoop", {{"speed", 0.5}}), 150);
    for (int k = 2; k < 150; ++k) {
        ASSERT_EQ(a(0), alone[k]) << k;
        ASSERT_EQ(b(0), alone[k]) << k;
    }
}

// A speed just above 0 asks for legs longer than an int32 holds; they stop at INT32_MAX.
TEST(Motion, HugeLegLengthsSaturate) {
    // 2147483647, the longest leg an int32 holds; the second value of such a leg moves 1/longest
    // of the way.
    const double longest = std::numeric_limits<int32_t>::max();
    const struct {
        std::string name;
        double second;
    } cases[] = {{"linearLoop", 1 - 1 / longest},
                 {"linearOnce", 1 / longest},
                 {"sinLoop", (std::sin(1 / longest * std::numbers::pi - std::numbers::pi / 2) + 1) * 0.5},
                 {"easeOutExpoLoop", std::pow(2.0, -10 / longest)}};
    for (const auto& c : cases) {
        // At speed 1e-12 the legs asked for are far beyond an int32, so each must saturate rather
        // than wrap.
        const std::vector<double> values = run(make(c.name, {{"speed", 1e-12}}), 2);
        EXPECT_DOUBLE_EQ(values[1], c.second) << c.name;
    }
    const std::vector<int> r = draws(kSeed, 1);
    const double target = fraction(r[0], 0.1, 0.8);
    // 5e-324 is the smallest positive double; randomDrift's leg saturates too, so its second value
    // is 1/longest of the way from 0.5 to the first target.
    EXPECT_DOUBLE_EQ(runSeeded("randomDrift", {{"speed", 5e-324}}, 2)[1], 0.5 + (target - 0.5) / longest);
}

}  // namespace
