// The principal's set-up calls and its per-frame state: the parameter list (IDs in order,
// subgroups, entries, defaults, ranges, which names are localised), the properties, the panel
// view, and the state captured at a time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "../../platform/appkit/tests/OpenedRecord.h"
#include "../../platform/foundation/tests/TemporaryFolder.h"
#include "AppKit/NSView.h"
#include "Foundation/NSBundle.h"
#include "Foundation/StandardOutput.h"
#include "FxPlug/FxParameterSettingAPI_v6.h"
#include "FxPlug/FxPrincipal.h"
#include "HueSaturation.h"
#include "QorviWatermarkPlugIn.h"
#include "RecordingHost.h"
#include "TestCellBridge.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// An environment variable set for one test; what it was comes back when the test ends, however
// the test ends.
class ScopedEnvironment {
public:
    // The previous value is saved only when the variable is set, so an empty optional means it was
    // unset, which is different from being set to an empty string. A third argument of 1 makes
    // setenv replace any value already there.
    ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
        if (const char* was = std::getenv(name)) was_ = was;
        ::setenv(name, value.c_str(), 1);
    }
    // gtest destroys locals when the test body returns, and a failed ASSERT counts as a return. So
    // the saved value comes back, or the variable is unset again, whichever way the test ends.
    ~ScopedEnvironment() { was_ ? ::setenv(name_, was_->c_str(), 1) : ::unsetenv(name_); }
    // Copying is deleted so that exactly one object restores the variable.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    // Only the caller's pointer is kept, not a copy of the string. The name passed in must outlive
    // this object; the tests pass string literals.
    const char* name_;
    std::optional<std::string> was_;
};

// A class's bundle for one test; the bundle it had comes back when the test ends.
class ScopedClassBundle {
public:
    // The bundle is captured here, before any use() call, so the destructor puts back the
    // registration the class had before the test and not one the test installed.
    explicit ScopedClassBundle(std::string className)
        : className_(std::move(className)), was_(NSBundle::bundleForClass(className_)) {}
    ~ScopedClassBundle() { NSBundle::registerClass(className_, was_); }
    // use() may be called more than once, and each call replaces the registration. Only the
    // snapshot taken by the constructor is restored.
    void use(std::shared_ptr<NSBundle> bundle) const { NSBundle::registerClass(className_, std::move(bundle)); }
    ScopedClassBundle(const ScopedClassBundle&) = delete;
    ScopedClassBundle& operator=(const ScopedClassBundle&) = delete;

private:
    std::string className_;
    std::shared_ptr<NSBundle> was_;
};

// gtest builds a new fixture for each test. So recorded calls, stored parameters and withheld
// protocols never carry over from one test to the next.
class Principal : public ::testing::Test {
protected:
    std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
    // Members are initialised in declaration order, so host already exists when it is handed to
    // the plug-in's constructor.
    std::shared_ptr<QorviWatermarkPlugIn> principal = std::make_shared<QorviWatermarkPlugIn>(host);

    // An ASSERT inside a void helper returns only from the helper. A test that calls declare()
    // carries on after a failed declaration, with the failure still recorded.
    void declare() {
        NSErrorPtr error;
        ASSERT_TRUE(principal->addParametersWithError(&error));
        EXPECT_EQ(error, nullptr);
    }
    // value() throws std::bad_optional_access for an ID that was never declared. An undeclared
    // parameter fails the test as an exception instead of yielding a default.
    FxHostParameter parameter(uint32_t id) const { return host->store->parameter(id).value(); }

    // The plug-in is asked for its state at time, with 0 as the third argument, and the returned
    // bytes are decoded. state.value() throws when the plug-in hands back no state, so callers
    // must expect a state to be produced.
    FxMyParaameter stateAt(CMTime time) {
        FxPluginState state;
        NSErrorPtr error;
        EXPECT_TRUE(principal->pluginState(&state, time, 0, &error));
        EXPECT_EQ(error, nullptr);
        return FxMyParaameter::decodeState(state.value());
    }
};

// The lookup goes by the exact registered name. The factory it returns must build an instance of
// this class from the host, and the shorter name must find nothing.
TEST_F(Principal, IsRegisteredUnderItsPlainName) {
    const auto principalClass = FxPrincipal::principalClassNamed("QorviWatermarkPlugIn");
    ASSERT_TRUE(principalClass);
    EXPECT_NE(dynamic_cast<QorviWatermarkPlugIn*>((*principalClass)(host).get()), nullptr);
    EXPECT_FALSE(FxPrincipal::principalClassNamed("QorviWatermark"));
}

TEST_F(Principal, DeclaresTheParametersInOrderWithTwoSubgroups) {
    declare();
    std::vector<uint32_t> ids;
    std::vector<std::pair<uint32_t, uint32_t>> grouped;
    for (const auto& p : host->store->parameters()) {
        ids.push_back(p.id);
        // Only parameters with a group are collected. The subgroup parameters 190 and 191 are
        // themselves top-level, so they appear in ids but not in grouped.
        if (p.group) grouped.emplace_back(p.id, *p.group);
    }
    // 99, 600 and 900 come first. Subgroup 190 is followed by its 7 members, subgroup 191 by its
    // 12 members, and 300, 503 and 504 close the list at top level.
    EXPECT_THAT(ids, ElementsAre(99, 600, 900, 190, 901, 1001, 1002, 1010, 1003, 1017, 1015, 191, 1004, 1012, 1008,
                                 1013, 1009, 1011, 1005, 1020, 1006, 1019, 1016, 1007, 300, 503, 504));
    EXPECT_THAT(grouped, ElementsAre(std::pair{901u, 190u}, std::pair{1001u, 190u}, std::pair{1002u, 190u},
                                     std::pair{1010u, 190u}, std::pair{1003u, 190u}, std::pair{1017u, 190u},
                                     std::pair{1015u, 190u}, std::pair{1004u, 191u}, std::pair{1012u, 191u},
                                     std::pair{1008u, 191u}, std::pair{1013u, 191u}, std::pair{1009u, 191u},
                                     std::pair{1011u, 191u}, std::pair{1005u, 191u}, std::pair{1020u, 191u},
                                     std::pair{1006u, 191u}, std::pair{1019u, 191u}, std::pair{1016u, 191u},
                                     std::pair{1007u, 191u}));
    EXPECT_TRUE(host->store->balanced());
}

TEST_F(Principal, PopupsListTheirEntriesAndPreselectTheirDefaults) {
    declare();
    std::vector<std::string> motions{"静态"};
    // The popups for motion are built from a fixed first entry followed by the names the bridge
    // reports, in the bridge's order.
    for (const auto& name : TestCellBridge::getAvailableAnimationFunctions()) motions.push_back(name);
    // The bridge must report exactly nine names. A change to that list fails here, before the
    // per-popup checks run.
    ASSERT_EQ(motions.size(), 10u);
    // selected is the index of the default entry. For example, 1012 defaults to 1 (the first name
    // from the bridge), 1013 to 2, and 1020 and 1019 to 0 (the fixed first entry).
    const struct {
        uint32_t id;
        std::vector<std::string> entries;
        int32_t selected;
    } popups[] = {
        {600, TestCellBridge::getALLPresets(), 1},
        {1004, {"单个", "单行", "动态全屏"}, 0},
        {1012, motions, 1},
        {1013, motions, 2},
        {1020, motions, 0},
        {1019, motions, 0},
        {300, {"-----------------"}, 0},
    };
    for (const auto& p : popups) {
        SCOPED_TRACE(p.id);
        const FxHostParameter popup = parameter(p.id);
        EXPECT_EQ(popup.kind, FxParameterKind::Popup);
        EXPECT_EQ(popup.entries, p.entries);
        // std::get throws std::bad_variant_access if the popup's value is stored as another type.
        EXPECT_EQ(std::get<int32_t>(popup.value), p.selected);
    }
    // Index 1 is the preset popup's default selection, so its entry is also checked by name.
    EXPECT_EQ(parameter(600).entries.at(1), "飘动");
    // The flags are compared as one whole value, so adding or removing any single flag on this
    // popup fails the check.
    EXPECT_EQ(parameter(300).flags, 49u);
}

TEST_F(Principal, ValueParametersTakeTheRecordsDefaultsAndRanges) {
    declare();
    EXPECT_EQ(host->valueOf<std::string>(900), "我的水印");
    EXPECT_EQ(parameter(901).kind, FxParameterKind::FontMenu);
    EXPECT_EQ(host->valueOf<std::string>(901), "Helvetica");
    EXPECT_EQ(host->valueOf<FxHostColor>(1010), (FxHostColor{0.7, 0, 0, 1}));
    EXPECT_EQ(host->valueOf<FxHostColor>(1015), (FxHostColor{0.7, 0, 0, 1}));
    const FxHostParameter fontSize = parameter(1001);
    EXPECT_EQ(fontSize.kind, FxParameterKind::IntSlider);
    EXPECT_EQ(std::get<int32_t>(fontSize.value), 40);
    // The five numbers are compared as one vector so that a failure prints them all together. Font
    // size accepts 0 to 1000, but its slider spans only 1 to 120, in steps of 1.
    EXPECT_EQ((std::vector<double>{fontSize.parameterMin, fontSize.parameterMax, fontSize.sliderMin,
                                   fontSize.sliderMax, fontSize.delta}),
              (std::vector<double>{0, 1000, 1, 120, 1}));

    // Field order is default, accepted min and max, slider min and max, and step. A slider can be
    // narrower than what the parameter accepts; for example, 1017 accepts 0 to 100 while its
    // slider spans 0 to 10.
    const struct {
        uint32_t id;
        double value, min, max, sliderMin, sliderMax, delta;
    } sliders[] = {
        {1002, 0.25, 0, 1, 0, 1, 0.01},   {1003, 0, 0, 1000, 0, 1000, 1}, {1017, 0, 0, 100, 0, 10, 1},
        {1008, 0.5, 0, 1, 0, 1, 0.01},    {1009, 0.5, 0, 1, 0, 1, 0.01},  {1011, 0.1, 0, 10, 0, 3, 0.1},
        {1005, 0, 0, 1000, 0, 1000, 1},   {1006, 1, 0, 100, 0, 10, 0.1},  {1016, 0, 0, 1, 0, 1, 0.01},
        {1007, 1, 0, 30, 0, 3, 0.1},
    };
    for (const auto& s : sliders) {
        SCOPED_TRACE(s.id);
        const FxHostParameter p = parameter(s.id);
        EXPECT_EQ(p.kind, FxParameterKind::FloatSlider);
        EXPECT_EQ((std::vector<double>{std::get<double>(p.value), p.parameterMin, p.parameterMax, p.sliderMin,
                                       p.sliderMax, p.delta}),
                  (std::vector<double>{s.value, s.min, s.max, s.sliderMin, s.sliderMax, s.delta}));
        // Every float slider in the table is declared with no flags at all.
        EXPECT_EQ(p.flags, 0u);
    }
    const FxHostParameter panel = parameter(99);
    EXPECT_EQ(panel.kind, FxParameterKind::Custom);
    EXPECT_EQ(panel.name, "");
    EXPECT_EQ(panel.flags, 113u);
    // dynamic_cast yields null if the custom value is another type, and the ASSERT stops the test
    // before that null would be dereferenced.
    const auto* panelValue = dynamic_cast<const HueSaturation*>(panel.customValue.get());
    ASSERT_NE(panelValue, nullptr);
    EXPECT_EQ(panelValue->hue(), 0x1.0c152382d7366p-1);  // the double nearest to pi / 6
    EXPECT_EQ(panelValue->saturation(), 0.5);
    EXPECT_EQ(parameter(503).kind, FxParameterKind::PushButton);
    EXPECT_EQ(parameter(504).kind, FxParameterKind::PushButton);
    EXPECT_EQ(parameter(190).kind, FxParameterKind::SubGroup);
}

TEST_F(Principal, OnlyTheFourteenLocalisedNamesGoThroughTheStringTable) {
    // A bundle whose table has an entry for every name the list uses.
    TemporaryFolder folder;
    const std::vector<std::string> names = {
        "预设",   "内容", "样式",   "字体",     "字体大小",     "透明度",       "颜色",     "字间距",
        "描边宽度", "描边颜色", "布局", "布局类型", "x坐标动态类型", "x坐标", "y坐标动态类型", "y坐标",
        "速度",   "布局间距", "缩放动态类型", "缩放", "旋转动态类型", "旋转", "偏移", "-----------------",
        "检测更新", "更多插件"};
    std::string table;
    // Each table line maps a name to the same name with "L:" in front. A name read through the
    // table therefore gains the prefix, and one used literally does not; for example, "预设" becomes
    // "L:预设".
    for (const auto& name : names) table += "\"" + name + "\" = \"L:" + name + "\";\n";
    folder.write("Test.xpc/Contents/Info.plist", infoPlistXml({{"CFBundleIdentifier", "test.principal"}}));
    folder.write("Test.xpc/Contents/Resources/Localizable.strings", table);
    // The restore is not guarded. It still runs if declaration fails, because declare's ASSERT
    // returns only from declare.
    const auto previous = NSBundle::mainBundle();
    NSBundle::setMainBundle(NSBundle::bundleWithPath(folder / "Test.xpc"));
    declare();
    NSBundle::setMainBundle(previous);

    const std::vector<uint32_t> localised = {600, 900, 190, 901, 191, 1004, 1012, 1013, 1011, 1020, 1019, 300, 503, 504};
    for (const auto& p : host->store->parameters()) {
        SCOPED_TRACE(p.id);
        const bool isLocalised = std::find(localised.begin(), localised.end(), p.id) != localised.end();
        // rfind with a start position of 0 is a starts-with test.
        EXPECT_EQ(p.name.rfind("L:", 0) == 0, isLocalised) << p.name;
    }
    // The table has an entry for this name, yet it stays literal, because 1001 is not one of the
    // fourteen.
    EXPECT_EQ(parameter(1001).name, "字体大小");
    EXPECT_EQ(parameter(600).name, "L:预设");
    // Popup entries stand as they are.
    EXPECT_EQ(parameter(300).entries, std::vector<std::string>{"-----------------"});
    // Popup entries are not looked up, even though the table has entries for them.
    EXPECT_EQ(parameter(1004).entries.at(0), "单个");
}

// With the creation protocol withheld, declaration still reports success without an error but
// stores no parameter.
TEST_F(Principal, WithoutTheCreationAPIItStillSucceeds) {
    host->withheld.insert("FxParameterCreationAPI_v5");
    declare();
    EXPECT_TRUE(host->store->parameters().empty());
}

TEST_F(Principal, AnswersItsThreePropertiesAndNeedsNoPlaceForThem) {
    std::shared_ptr<const FxProperties> properties;
    NSErrorPtr error;
    ASSERT_TRUE(principal->properties(&properties, &error));
    EXPECT_EQ(error, nullptr);
    ASSERT_TRUE(properties);
    // The whole map is compared, so an extra or missing key fails as surely as a wrong value.
    EXPECT_EQ(*properties, (FxProperties{{"MayRemapTime", false},
                                         {"PixelTransformSupport", int32_t(3)},
                                         {"VariesWhenParamsAreStatic", false}}));
    // A null output pointer is accepted: the call succeeds and sets no error.
    EXPECT_TRUE(principal->properties(nullptr, &error));
    EXPECT_EQ(error, nullptr);
}

TEST_F(Principal, MakesAFreshInformationPanelForParameter99Only) {
    // The guard puts back LogoView's previous bundle when the test ends.
    const ScopedClassBundle logoView("LogoView");
    logoView.use(NSBundle::bundleWithPath(QW_SERVICE_BUNDLE));
    const auto first = principal->createViewForParameterID(99);
    const auto second = principal->createViewForParameterID(99);
    ASSERT_NE(first, nullptr);
    // The two calls must return different objects, so each call builds a new view and none is
    // cached.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->frame().size.width, 200);
    EXPECT_EQ(first->frame().size.height, 60);
    // Any other ID, including 0, yields no view.
    EXPECT_EQ(principal->createViewForParameterID(600), nullptr);
    EXPECT_EQ(principal->createViewForParameterID(0), nullptr);
}

TEST_F(Principal, MorePlugInsOpensNothingWithoutAValidAddress) {
    // The opener records what it is given; the bundle's address is replaced by one that is no URL.
    TemporaryFolder folder;
    // The script appends its first argument, plus a newline, to a file named opened in its own
    // folder. Whether that file exists shows whether anything was opened.
    const auto opener = folder.write("opener", "#!/bin/sh\necho \"$1\" >> \"$(dirname \"$0\")/opened\"\n");
    // std::filesystem::permissions replaces the mode by default, so the script ends up readable,
    // writable and executable by its owner only.
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    folder.write("Test.xpc/Contents/Info.plist",
                 infoPlistXml({{"CFBundleIdentifier", "test.more.plugins"}, {"WebSiteBaseAddress", "not an address"}}));
    const ScopedClassBundle principalClass("QorviWatermarkPlugIn");
    principalClass.use(NSBundle::bundleWithPath(folder / "Test.xpc"));
    // Both variables point into the temporary folder, and their guards restore them when the test
    // ends.
    const ScopedEnvironment openerVariable("QW_URL_OPENER", opener);
    const ScopedEnvironment configVariable("XDG_CONFIG_HOME", folder.path().string());
    principal->more_excellent_app();
    // Nothing is opened for an address that is not one.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "opened"));

    // A new bundle object is built from the rewritten Info.plist and registered. The second call
    // then reads the new address.
    folder.write("Test.xpc/Contents/Info.plist",
                 infoPlistXml({{"CFBundleIdentifier", "test.more.plugins"}, {"WebSiteBaseAddress", "https://example.com"}}));
    principalClass.use(NSBundle::bundleWithPath(folder / "Test.xpc"));
    // The opener is expected to receive the base address with /apps appended; the trailing newline
    // comes from echo.
    principal->more_excellent_app();
    // The opener runs on its own: wait for what it writes.
    EXPECT_EQ(waitForFileContents(folder / "opened", "https://example.com/apps\n"), "https://example.com/apps\n");
}

TEST_F(Principal, CapturesTheTwentyValuesInOrderTheTextWithoutATime) {
    declare();
    // The calls made during declaration are discarded, so only the reads made by state capture are
    // compared.
    host->calls.clear();
    const FxMyParaameter state = stateAt(CMTimeMake(10, 30));
    // Exactly these twenty reads, in this order. The string read is the only one made without a
    // time, and parameter 600 is never read here, so presetIndex has no effect on this capture.
    EXPECT_THAT(host->calls,
                ElementsAreArray(std::vector<HostCall>{
                    {"getString", 900, false}, {"getInt", 1001, true},    {"getInt", 1012, true},
                    {"getInt", 1013, true},    {"getInt", 1019, true},    {"getInt", 1020, true},
                    {"getFloat", 1011, true},  {"getFloat", 1009, true},  {"getFloat", 1008, true},
                    {"getFloat", 1002, true},  {"getInt", 1004, true},    {"getColor", 1010, true},
                    {"getFont", 901, true},    {"getFloat", 1003, true},  {"getFloat", 1005, true},
                    {"getFloat", 1006, true},  {"getFloat", 1007, true},  {"getFloat", 1016, true},
                    {"getFloat", 1017, true},  {"getColor", 1015, true}}));
    // Every parameter at its default: the defaults of the record.
    EXPECT_EQ(state, FxMyParaameter::decodeState(FxMyParaameter::encodeState(FxMyParaameter::defaultParameters())));
    EXPECT_EQ(state.text, "我的水印");
    EXPECT_EQ(state.fonttype, "Helvetica");
    // These match the defaults of popups 1012 and 1013 (indices 1 and 2), declared in the setup
    // calls.
    EXPECT_EQ(state.posXType, 1u);
    EXPECT_EQ(state.posYType, 2u);
    // The integer font field stays 0 even though the font menu is read.
    EXPECT_EQ(state.fonttype_int, 0);
}

TEST_F(Principal, CapturesTheValuesAtTheRequestedTime) {
    declare();
    // Writes go through the recording setting API, so they land in host->calls as well as in the
    // store.
    auto set = host->host.apiForProtocol<FxParameterSettingAPI_v6>();
    set->setStringParameterValue("", 900);
    // At 30 frames per second, 5/30 s is frame 5 and 15/30 s is frame 15. Between frame 0 (value
    // 0) and frame 20 (value 1) these read 0.25 and 0.75, so float values are interpolated
    // linearly.
    host->store->setKeyframes(1002, {{0, 0.0}, {20, 1.0}});
    // Frame 5 reads 0 and frame 15 reads 2, where interpolation would give 1 at frame 5. Integer
    // keyframes are held until the next key.
    host->store->setKeyframes(1004, {{0, int32_t(0)}, {10, int32_t(2)}});
    // Frame 5 reads pure red rather than a blend, so colour keyframes are held like the integer
    // ones.
    host->store->setKeyframes(1010, {{0, FxHostColor{1, 0, 0, 1}}, {10, FxHostColor{0, 0, 1, 1}}});
    // This writes to the store directly, bypassing the recording wrapper, so no setString call is
    // recorded.
    host->store->setValue(901, std::string("DejaVu Sans"), std::nullopt);

    const FxMyParaameter early = stateAt(CMTimeMake(5, 30));
    const FxMyParaameter late = stateAt(CMTimeMake(15, 30));
    EXPECT_EQ(early.text, "");
    EXPECT_DOUBLE_EQ(early.opacity.value(), 0.25);
    EXPECT_DOUBLE_EQ(late.opacity.value(), 0.75);
    EXPECT_EQ(early.layout, 0u);
    EXPECT_EQ(late.layout, 2u);
    EXPECT_EQ(early.skinColor, (FxMyColor{1, 0, 0, 1}));
    EXPECT_EQ(late.skinColor, (FxMyColor{0, 0, 1, 1}));
    EXPECT_EQ(late.fonttype, "DejaVu Sans");
    // Choosing another font still leaves the integer font field at 0.
    EXPECT_EQ(late.fonttype_int, 0);
}

TEST_F(Principal, AStateThatCannotBeEncodedPrintsWhyAndHandsBackNothing) {
    declare();
    // A NaN at time zero in 1002 makes the captured state impossible to encode.
    host->host.apiForProtocol<FxParameterSettingAPI_v6>()->setFloatValue(std::nan(""), 1002, kCMTimeZero);
    // The sink is created before the call so that the line printed during capture is collected.
    StandardOutputSink output;
    FxPluginState state;
    NSErrorPtr error;
    // The failure does not surface as an error: the call returns true and sets no error, but
    // leaves the state empty and prints exactly one line with the encoding-failure prefix.
    EXPECT_TRUE(principal->pluginState(&state, kCMTimeZero, 0, &error));
    EXPECT_EQ(error, nullptr);
    EXPECT_FALSE(state);
    ASSERT_EQ(output.lines().size(), 1u);
    EXPECT_EQ(output.lines()[0].rfind("编码失败: ", 0), 0u);
}

TEST_F(Principal, WithoutTheRetrievalAPIThereIsNoStateToCapture) {
    declare();
    // The protocol is withheld only after declaration, so the parameters exist and only reading
    // them is refused. The error's description must name the withheld protocol.
    host->withheld.insert("FxParameterRetrievalAPI_v6");
    FxPluginState state;
    NSErrorPtr error;
    EXPECT_FALSE(principal->pluginState(&state, kCMTimeZero, 0, &error));
    ASSERT_NE(error, nullptr);
    EXPECT_NE(error->localizedDescription().find("FxParameterRetrievalAPI_v6"), std::string::npos);
    EXPECT_FALSE(state);
}

}  // namespace
