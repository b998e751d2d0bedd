// The host's parameter list: declaration order and subgroups, values over time (constant,
// keyframes moving linearly for floats and holding otherwise), and the host APIs over it.
#include <gtest/gtest.h>

#include "FxHost/FxHostAPIManager.h"
#include "FxHost/ParameterStore.h"
#include "FxPlug/FxParameterCreationAPI_v5.h"
#include "FxPlug/FxParameterRetrievalAPI_v6.h"
#include "FxPlug/FxParameterSettingAPI_v6.h"

namespace {

// Builds a float slider for the store tests: `declared` gets the kind FloatSlider, the name "f"
// and 0, and the double `value` is stored as the parameter's value.
FxHostParameter floatSlider(uint32_t id, double value) {
    FxHostParameter parameter = declared(id, FxParameterKind::FloatSlider, "f", 0);
    parameter.value = value;
    return parameter;
}

// Builds a popup whose int32_t value is an index into `entries`; the store's add accepts it only
// when that index lies within the entries.
FxHostParameter popup(uint32_t id, int32_t value, std::vector<std::string> entries) {
    FxHostParameter parameter = declared(id, FxParameterKind::Popup, "p", 0);
    parameter.value = value;
    parameter.entries = std::move(entries);
    return parameter;
}

// A started subgroup appears in parameters() as an entry of its own, at the point where it was
// started, and its group is the one open around it. Each parameter added takes the innermost open
// group. In order: 1 and 10 have no group, 2 and 11 sit in 10, 3 sits in 11, and after the inner
// group ends, 4 goes back to 10.
TEST(ParameterStore, KeepsDeclarationOrderAndSubgroups) {
    ParameterStore store;
    ASSERT_TRUE(store.add(floatSlider(1, 0)));
    ASSERT_TRUE(store.startSubGroup("g", 10, 0));
    ASSERT_TRUE(store.add(floatSlider(2, 0)));
    ASSERT_TRUE(store.startSubGroup("inner", 11, 0));
    ASSERT_TRUE(store.add(floatSlider(3, 0)));
    // The inner group is still open, so the store is not balanced.
    EXPECT_FALSE(store.balanced());
    ASSERT_TRUE(store.endSubGroup());
    ASSERT_TRUE(store.add(floatSlider(4, 0)));
    ASSERT_TRUE(store.endSubGroup());
    EXPECT_TRUE(store.balanced());
    // No group is open any more, so one more endSubGroup fails.
    EXPECT_FALSE(store.endSubGroup());

    std::vector<std::pair<uint32_t, std::optional<uint32_t>>> seen;
    for (const auto& p : store.parameters()) seen.emplace_back(p.id, p.group);
    const std::vector<std::pair<uint32_t, std::optional<uint32_t>>> expected = {
        {1, std::nullopt}, {10, std::nullopt}, {2, 10}, {11, 10}, {3, 11}, {4, 10}};
    EXPECT_EQ(seen, expected);
}

// Each refusal leaves the id unused. Id 3 fails twice and is then accepted, which shows that a
// refused add stores nothing.
TEST(ParameterStore, RefusesDuplicatesWrongKindsAndPopupDefaultsOutsideTheEntries) {
    ParameterStore store;
    ASSERT_TRUE(store.add(floatSlider(1, 0)));
    EXPECT_FALSE(store.add(floatSlider(1, 0)));
    // An IntSlider given a double 1.5 is refused because the value's alternative does not fit the
    // kind.
    FxHostParameter wrong = declared(2, FxParameterKind::IntSlider, "i", 0);
    wrong.value = 1.5;
    EXPECT_FALSE(store.add(wrong));
    // With two entries only the indexes 0 and 1 are valid: 2 is one past the end and -1 is below
    // it.
    EXPECT_FALSE(store.add(popup(3, 2, {"a", "b"})));
    EXPECT_FALSE(store.add(popup(3, -1, {"a"})));
    EXPECT_TRUE(store.add(popup(3, 1, {"a", "b"})));
    // Parameter 1 holds a double, so an int32_t value is refused; id 99 was never added.
    EXPECT_FALSE(store.setValue(1, int32_t(1), std::nullopt));
    EXPECT_FALSE(store.setValue(99, 1.0, std::nullopt));
}

// The float moves linearly between keyframes and holds the first value before them and the last
// after them. The popup keeps the earlier keyframe's value until the next frame is reached. At
// 12.5 the float is 0 + (12.5 - 10) / (20 - 10) = 0.25; at 19.9 it is 0.99, while the popup still
// reads 1 and turns to 2 only at 20.
TEST(ParameterStore, FloatKeyframesMoveLinearlyOthersHold) {
    ParameterStore store;
    ASSERT_TRUE(store.add(floatSlider(1, 0.5)));
    ASSERT_TRUE(store.add(popup(2, 0, {"a", "b", "c"})));
    ASSERT_TRUE(store.setKeyframes(1, {{10, 0.0}, {20, 1.0}}));
    ASSERT_TRUE(store.setKeyframes(2, {{10, int32_t(1)}, {20, int32_t(2)}}));

    const struct {
        double frame;
        double floatValue;
        int32_t popupValue;
    } cases[] = {{0, 0.0, 1}, {10, 0.0, 1}, {12.5, 0.25, 1}, {15, 0.5, 1}, {19.9, 0.99, 1}, {20, 1.0, 2}, {100, 1.0, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        // valueAt returns an optional variant. std::get throws if the alternative is not a double,
        // so this also checks the kind that is read back.
        EXPECT_NEAR(std::get<double>(*store.valueAt(1, c.frame)), c.floatValue, 1e-12);
        EXPECT_EQ(std::get<int32_t>(*store.valueAt(2, c.frame)), c.popupValue);
    }
    // An empty keyframe list and a keyframe of the wrong kind are both refused.
    EXPECT_FALSE(store.setKeyframes(1, {}));
    EXPECT_FALSE(store.setKeyframes(1, {{0, int32_t(1)}}));
}

TEST(ParameterStore, SettingAKeyframedParameterSetsTheKeyframeAtThatFrame) {
    ParameterStore store;
    ASSERT_TRUE(store.add(floatSlider(1, 0.5)));
    // The frame 40 does not matter here: reading at frame 0 gives 0.75.
    ASSERT_TRUE(store.setValue(1, 0.75, 40.0));  // not animated: the one value
    EXPECT_EQ(std::get<double>(*store.valueAt(1, 0)), 0.75);
    ASSERT_TRUE(store.setKeyframes(1, {{0, 0.0}, {10, 1.0}}));
    // Setting at frame 10, where a keyframe already is, replaces that keyframe's value instead of
    // adding one. Both keyframes are now 0.0, so frame 5 reads 0.0 and there are still two
    // keyframes.
    ASSERT_TRUE(store.setValue(1, 0.0, 10.0));
    EXPECT_EQ(std::get<double>(*store.valueAt(1, 5)), 0.0);
    EXPECT_EQ(store.parameter(1)->keyframes.size(), 2u);
    ASSERT_TRUE(store.setValue(1, 0.3, std::nullopt));  // no time: the keyframes go
    EXPECT_TRUE(store.parameter(1)->keyframes.empty());
    // Without keyframes the value is the same at every frame.
    EXPECT_EQ(std::get<double>(*store.valueAt(1, 5)), 0.3);
}

// A String parameter refuses keyframes, while a FontMenu, which also holds text, accepts them.
TEST(ParameterStore, ATextTakesNoKeyframesItsOneValueChangesFromTheFrameItIsSet) {
    ParameterStore store;
    FxHostParameter text = declared(900, FxParameterKind::String, "内容", 0);
    text.value = std::string("AAA");
    ASSERT_TRUE(store.add(text));
    FxHostParameter font = declared(901, FxParameterKind::FontMenu, "字体", 0);
    font.value = std::string("Helvetica");
    ASSERT_TRUE(store.add(font));

    EXPECT_FALSE(store.setKeyframes(900, {{0, std::string("AAA")}, {2, std::string("BBB")}}));
    // The refused call left the store unchanged.
    EXPECT_TRUE(store.parameter(900)->keyframes.empty());
    EXPECT_EQ(std::get<std::string>(*store.valueAt(900, 5)), "AAA");
    // The font, a text of another kind, is read at a time and keeps its keyframes.
    EXPECT_TRUE(store.setKeyframes(901, {{0, std::string("Helvetica")}, {2, std::string("DejaVu Sans")}}));

    // An event at frame 2 replaces the one value: every later read gives the new text.
    ASSERT_TRUE(store.setValue(900, std::string("BBB"), 2.0));
    // The store keeps the value as a single value and not as a keyframe, so reading at frame 2
    // gives "BBB".
    EXPECT_EQ(std::get<std::string>(*store.valueAt(900, 2)), "BBB");
    EXPECT_TRUE(store.parameter(900)->keyframes.empty());
}

// Every test gets a fresh store shared with the manager, so what the APIs write can be checked
// directly on the store. The three protocol objects come from the manager's templated
// apiForProtocol.
class HostAPIs : public ::testing::Test {
protected:
    std::shared_ptr<ParameterStore> store = std::make_shared<ParameterStore>();
    FxHostAPIManager apis{store, 30.0};
    std::shared_ptr<FxParameterCreationAPI_v5> create = apis.apiForProtocol<FxParameterCreationAPI_v5>();
    std::shared_ptr<FxParameterRetrievalAPI_v6> get = apis.apiForProtocol<FxParameterRetrievalAPI_v6>();
    std::shared_ptr<FxParameterSettingAPI_v6> set = apis.apiForProtocol<FxParameterSettingAPI_v6>();
};

TEST_F(HostAPIs, OffersTheThreeParameterProtocolsAndNothingElse) {
    EXPECT_TRUE(create && get && set);
    // Looking up an unknown protocol name gives nullptr.
    EXPECT_EQ(apis.apiForProtocol("FxSomethingElse"), nullptr);
}

TEST_F(HostAPIs, ReadsEachKindAtATimeAndRefusesOtherKinds) {
    create->addStringParameterWithName("s", 1, "text", 0);
    create->addFontMenuWithName("font", 2, "Helvetica", 0);
    create->addIntSliderWithName("i", 3, 40, 0, 1000, 1, 120, 1, 0);
    create->addFloatSliderWithName("f", 4, 0.25, 0, 1, 0, 1, 0.01, 0);
    create->addColorParameterWithName("c", 5, 0.7, 0, 0, 1, 0);
    create->addPopupMenuWithName("p", 6, 1, {"a", "b"}, 0);
    // The float slider goes from 0.0 at frame 0 to 1.0 at frame 30. The read at CMTimeMake(15,
    // 30), half a second, gives 0.5, which is frame 15.
    store->setKeyframes(4, {{0, 0.0}, {30, 1.0}});

    std::string text;
    EXPECT_TRUE(get->getStringParameterValue(&text, 1));
    EXPECT_EQ(text, "text");
    EXPECT_FALSE(get->getStringParameterValue(&text, 2));  // a font menu is no string parameter
    std::optional<std::string> font;
    EXPECT_TRUE(get->getFontName(&font, 2, kCMTimeZero));
    EXPECT_EQ(font, "Helvetica");
    int32_t integer = -7;
    EXPECT_TRUE(get->getIntValue(&integer, 3, kCMTimeZero));
    EXPECT_EQ(integer, 40);
    // A popup is read through getIntValue and gives its entry index.
    EXPECT_TRUE(get->getIntValue(&integer, 6, kCMTimeZero));
    EXPECT_EQ(integer, 1);
    double number = -1;
    // A failed read leaves the output where it was, so number is still -1.
    EXPECT_FALSE(get->getFloatValue(&number, 3, kCMTimeZero));
    EXPECT_EQ(number, -1);
    EXPECT_TRUE(get->getFloatValue(&number, 4, CMTimeMake(15, 30)));
    EXPECT_DOUBLE_EQ(number, 0.5);
    double r = 1, g = 1, b = 1, a = 0;
    // The colour was created as red 0.7, green 0, blue 0, alpha 1, and all four outputs are
    // overwritten.
    EXPECT_TRUE(get->getRedValue(&r, &g, &b, &a, 5, kCMTimeZero));
    EXPECT_EQ((FxHostColor{r, g, b, a}), (FxHostColor{0.7, 0, 0, 1}));
}

TEST_F(HostAPIs, AFramesOwnTimeReadsThatFrame) {
    // 123 / 30 seconds times 30 lands a hair below 123; the held keyframe at 123 still applies.
    create->addPopupMenuWithName("p", 1, 0, {"a", "b"}, 0);
    store->setKeyframes(1, {{0, int32_t(0)}, {123, int32_t(1)}});
    int32_t value = -1;
    ASSERT_TRUE(get->getIntValue(&value, 1, FxHostAPIManager::timeOfFrame(123, 30)));
    EXPECT_EQ(value, 1);
    // Going from frame 7 to a time and back at 29.97 fps gives 7 within EXPECT_DOUBLE_EQ's
    // tolerance.
    EXPECT_DOUBLE_EQ(FxHostAPIManager::frameOfTime(FxHostAPIManager::timeOfFrame(7, 29.97), 29.97), 7.0);
}

// Each setter accepts only its own kind. setFloatValue on an int slider and
// setStringParameterValue on it are refused, and the values read back at frame 0 are the ones
// accepted.
TEST_F(HostAPIs, SettingWritesValuesOfTheRightKindOnly) {
    create->addStringParameterWithName("s", 1, "", 0);
    create->addIntSliderWithName("i", 2, 40, 0, 1000, 1, 120, 1, 0);
    create->addColorParameterWithName("c", 3, 0, 0, 0, 1, 0);
    EXPECT_TRUE(set->setStringParameterValue("new", 1));
    EXPECT_TRUE(set->setIntValue(12, 2, kCMTimeZero));
    EXPECT_FALSE(set->setFloatValue(12.5, 2, kCMTimeZero));
    EXPECT_TRUE(set->setRedValue(0.1, 0.2, 0.3, 0.4, 3, kCMTimeZero));
    EXPECT_FALSE(set->setStringParameterValue("x", 2));
    EXPECT_EQ(std::get<std::string>(*store->valueAt(1, 0)), "new");
    EXPECT_EQ(std::get<int32_t>(*store->valueAt(2, 0)), 12);
    EXPECT_EQ(std::get<FxHostColor>(*store->valueAt(3, 0)), (FxHostColor{0.1, 0.2, 0.3, 0.4}));
}

// The button's lambda captures `pressed` by reference; calling the stored action through the store
// shows that the store keeps the callable.
TEST_F(HostAPIs, PushButtonsKeepTheirActions) {
    int pressed = 0;
    ASSERT_TRUE(create->addPushButtonWithName("b", 503, [&] { ++pressed; }, 0));
    store->parameter(503)->action();
    EXPECT_EQ(pressed, 1);
    // No subgroup was started, so ending one fails.
    EXPECT_FALSE(create->endParameterSubGroup());
}

}  // namespace
