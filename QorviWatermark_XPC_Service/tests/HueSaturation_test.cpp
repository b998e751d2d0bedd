/*
 * Tests a hue-and-saturation parameter value through its keyed archiving round trip, copying,
 * numeric equality and interpolation. Values are built with initWithHue. They are archived into an
 * NSKeyedArchiver, whose entries then feed an NSKeyedUnarchiver for initWithCoder.
 * interpolateBetween returns a new value of the same kind, reached with dynamic_pointer_cast, and
 * leaves both inputs as they were.
 */
#include "HueSaturation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The round trip is checked with exact equality, so pi / 6 must come back from the archive bit for
// bit.
constexpr double kPi = 3.141592653589793;
// NaN compares unequal to everything under ==, itself included, which the equality table relies
// on.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TEST(HueSaturation, ArchivesHueThenSaturationAsDoubles) {
    const auto value = HueSaturation::initWithHue(kPi / 6, 0.5);
    NSKeyedArchiver archiver;
    value->encodeWithCoder(archiver);
    // The whole entry list is compared, so an extra key or a changed value fails the test.
    const NSKeyedArchiveEntries expected = {{"Hue", kPi / 6}, {"Saturation", 0.5}};
    EXPECT_EQ(archiver.entries(), expected);

    const auto back = HueSaturation::initWithCoder(NSKeyedUnarchiver(archiver.entries()));
    EXPECT_EQ(back->hue(), kPi / 6);
    EXPECT_EQ(back->saturation(), 0.5);
    EXPECT_TRUE(back->isEqual(*value));
    EXPECT_TRUE(HueSaturation::supportsSecureCoding());
}

TEST(HueSaturation, MissingArchiveEntriesReadAsZero) {
    // The unknown key "Other" is ignored, and the absent "Saturation" decodes as 0 rather than
    // failing.
    const auto onlyHue = HueSaturation::initWithCoder(NSKeyedUnarchiver({{"Hue", 2.0}, {"Other", 9.0}}));
    EXPECT_EQ(onlyHue->hue(), 2.0);
    EXPECT_EQ(onlyHue->saturation(), 0.0);
    const auto nothing = HueSaturation::initWithCoder(NSKeyedUnarchiver({}));
    EXPECT_EQ(nothing->hue(), 0.0);
    EXPECT_EQ(nothing->saturation(), 0.0);
}

TEST(HueSaturation, CopyIsDistinctAndEqual) {
    const auto value = HueSaturation::initWithHue(1.25, -3.0);
    const auto copy = value->copyWithZone();
    // The copy is a separate object, and setting its hue leaves the original at 1.25, so the two
    // share no state.
    EXPECT_NE(copy.get(), value.get());
    EXPECT_TRUE(copy->isEqual(*value));
    copy->setHue(2.0);
    EXPECT_EQ(value->hue(), 1.25);
}

TEST(HueSaturation, EqualityComparesNumbers) {
    struct Case {
        double hueA, satA, hueB, satB;
        bool equal;
    };
    // Equality is plain == on each double with no tolerance: -0.0 equals 0.0, 0.5 differs from
    // 0.5000001, and any NaN makes the pair unequal.
    const Case cases[] = {
        {0.5, 0.5, 0.5, 0.5, true},     {0.0, 0.5, -0.0, 0.5, true},   {0.5, -0.0, 0.5, 0.0, true},
        {kNaN, 0.5, kNaN, 0.5, false},  {0.5, kNaN, 0.5, kNaN, false}, {0.5, 0.5, 0.5, 0.5000001, false},
        {0.5, 0.5, 0.6, 0.5, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HueSaturation::initWithHue(c.hueA, c.satA)->isEqual(*HueSaturation::initWithHue(c.hueB, c.satB)),
                  c.equal)
            << c.hueA << " " << c.satA << " / " << c.hueB << " " << c.satB;
    }
    const auto nan = HueSaturation::initWithHue(kNaN, 0.5);
    // Even one object compared with itself is unequal when it holds NaN, so isEqual takes no
    // shortcut on identity.
    EXPECT_FALSE(nan->isEqual(*nan));
}

TEST(HueSaturation, InterpolationTable) {
    struct Case {
        double hueA, satA, hueB, satB;
        float weight;
        double hue, saturation;
    };
    // This is 2 pi. The hue result is (hueB - hueA) * weight + hueA reduced with fmod by this
    // value, so 0.1 to 6.2 at 0.5 gives 3.15 on the straight line, 2 pi gives 0, and fmod(-7,
    // turn) stays negative, at about -0.717.
    const double turn = 6.283185307179586;
    const Case cases[] = {
        {7.0, 0.2, 1.0, 0.8, 0.0f, std::fmod(7.0, turn), 0.2},      // weight 0: the receiver, hue reduced
        {1.0, 0.2, 7.0, 0.8, 1.0f, std::fmod(7.0, turn), 0.8},      // weight 1: the other value
        {0.0, 0.0, -1.0, 0.0, 0.5f, -0.5, 0.0},                     // a negative hue stays negative
        {0.0, 0.2, 0.0, 0.8, 0.5f, 0.0, 0.5},                       // saturation halfway
        {0.0, 0.2, 0.0, 0.8, 2.0f, 0.0, 1.4},                       // extrapolates, no clamping
        {0.0, 0.2, 0.0, 0.8, -1.0f, 0.0, -0.4},
        {0.1, 0.5, 6.2, 0.5, 0.5f, 3.15, 0.5},                      // along the line, not the short arc
        {turn, 0.5, turn, 0.5, 0.5f, 0.0, 0.5},                     // 2 pi comes back as 0
        {-7.0, 0.5, -7.0, 0.5, 0.0f, std::fmod(-7.0, turn), 0.5},   // the sign of the dividend
    };
    for (const auto& c : cases) {
        const auto a = HueSaturation::initWithHue(c.hueA, c.satA);
        const auto b = HueSaturation::initWithHue(c.hueB, c.satB);
        const auto result = std::dynamic_pointer_cast<HueSaturation>(a->interpolateBetween(*b, c.weight));
        // A null result would make the dereferences below crash, so this stops the case instead.
        ASSERT_TRUE(result);
        EXPECT_NEAR(result->hue(), c.hue, 1e-12) << c.hueA << " -> " << c.hueB << " at " << c.weight;
        EXPECT_NEAR(result->saturation(), c.saturation, 1e-12) << c.satA << " -> " << c.satB << " at " << c.weight;
        EXPECT_EQ(a->hue(), c.hueA);  // both stay unchanged
        EXPECT_EQ(b->saturation(), c.satB);
    }
    // Exactly the arithmetic of the rule, weight widened from single precision.
    const auto a = HueSaturation::initWithHue(0.3, 0.1);
    const auto b = HueSaturation::initWithHue(5.9, 0.7);
    // 0.3f is about 0.30000001192 once widened to double, so exact equality holds only if the
    // weight is widened and the same expression order is used.
    const float w = 0.3f;
    const auto r = std::dynamic_pointer_cast<HueSaturation>(a->interpolateBetween(*b, w));
    EXPECT_EQ(r->hue(), std::fmod((5.9 - 0.3) * static_cast<double>(w) + 0.3, turn));
    EXPECT_EQ(r->saturation(), (0.7 - 0.1) * static_cast<double>(w) + 0.1);
}

TEST(HueSaturation, OtherKindsOfValueAreNeitherEqualNorInterpolated) {
    // A different subclass of the interpolation interface: comparing with it gives false, and
    // interpolating towards it gives nullptr.
    struct Other : FxCustomParameterInterpolation_v2 {
        std::shared_ptr<FxCustomParameterInterpolation_v2> interpolateBetween(const FxCustomParameterInterpolation_v2&,
                                                                              float) const override {
            return nullptr;
        }
    };
    const auto value = HueSaturation::initWithHue(0, 0);
    EXPECT_FALSE(value->isEqual(Other()));
    EXPECT_EQ(value->interpolateBetween(Other(), 0.5f), nullptr);
}
