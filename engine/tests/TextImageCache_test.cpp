// The text image cache: a frame reuses the text image while nothing that shapes it changes, and a
// change of any member of its key shows at once. Also the two renderers' line breaks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "LibQorvilineWatermark.h"
#include "LibQorvilineWatermarkImpl.h"
#include "render/TextImage.h"

namespace {

using Engine = LibQorvilineWatermark;

// The outline colour is set but the outline width is not, so there is no outline until a case
// turns it on.
void configure(Engine& engine) {
    engine.setLayoutType(0);
    engine.setFont("DejaVu Sans");
    engine.text = "Qorvi";
    engine.color = {255, 0, 0, 255};
    engine.strokeColor = {0, 0, 255, 255};
    engine.setValue("width", 400);
    engine.setValue("height", 200);
    engine.setValue("opacity", 0.5);
    engine.setValue("posX", 0.1);
    engine.setValue("posY", 0.1);
}

// The tests read this as a count of how often the text image was made anew.
uint64_t rebuilds(const Engine& engine) { return engine.impl->textImage.rebuilds; }

// What a fresh engine draws for the same values: the picture the cache must match.
std::vector<uint8_t> drawnFresh(const std::function<void(Engine&)>& setUp, bool shaped) {
    // An engine that has never drawn cannot serve a stale image, so its picture is the reference
    // the cached picture must match.
    Engine fresh;
    configure(fresh);
    setUp(fresh);
    shaped ? fresh.test() : fresh.render();
    return fresh.pixels;
}

struct Change {
    const char* what;
    // Cases that need an outline turn it on here, so that only `change` differs between the two
    // frames.
    std::function<void(Engine&)> before;  // the state the first frame is drawn in
    std::function<void(Engine&)> change;
};

const std::vector<Change>& keyChanges() {
    static const std::vector<Change> changes = {
        {"text", [](Engine&) {}, [](Engine& e) { e.text = "Watermark"; }},
        {"font family", [](Engine&) {}, [](Engine& e) { e.setFont("DejaVu Serif"); }},
        {"font size", [](Engine&) {}, [](Engine& e) { e.setValue("fontSize", 30); }},
        {"size scale", [](Engine&) {}, [](Engine& e) { e.setValue("fontSizeScale", 1.5); }},
        {"letter spacing", [](Engine&) {}, [](Engine& e) { e.setValue("letterSpacing", 6); }},
        {"fill colour", [](Engine&) {}, [](Engine& e) { e.color = {0, 128, 0, 200}; }},
        {"outline on", [](Engine&) {}, [](Engine& e) { e.setStrokeWidth(3); }},
        {"outline width", [](Engine& e) { e.setStrokeWidth(3); }, [](Engine& e) { e.setStrokeWidth(5); }},
        {"outline colour", [](Engine& e) { e.setStrokeWidth(3); }, [](Engine& e) { e.strokeColor = {0, 255, 0, 255}; }},
        {"opacity with an outline", [](Engine& e) { e.setStrokeWidth(3); },
         [](Engine& e) { e.setValue("opacity", 0.9); }},
        {"outline off", [](Engine& e) { e.setStrokeWidth(3); }, [](Engine& e) { e.setStrokeWidth(0); }},
        {"wrap width", [](Engine& e) { e.text = "Qorvi Qorvi Qorvi"; }, [](Engine& e) { e.setValue("width", 150); }},
    };
    return changes;
}

TEST(TextImageCache, AChangeOfAnyKeyMemberShowsInTheNextFrame) {
    for (const bool shaped : {false, true}) {
        for (const Change& c : keyChanges()) {
            SCOPED_TRACE(std::string(c.what) + (shaped ? ", second renderer" : ""));
            Engine engine;
            configure(engine);
            c.before(engine);
            shaped ? engine.test() : engine.render();
            const uint64_t first = rebuilds(engine);
            c.change(engine);
            shaped ? engine.test() : engine.render();
            // Exactly one rebuild: the change is seen at once and the image is made only once for
            // it.
            EXPECT_EQ(rebuilds(engine), first + 1);
            // The fresh engine receives both steps, in order, via the comma operator.
            EXPECT_EQ(engine.pixels, drawnFresh([&](Engine& e) { c.before(e), c.change(e); }, shaped));
        }
    }
}

TEST(TextImageCache, FramesThatChangeOnlyThePlacementReuseTheImage) {
    const std::vector<std::pair<const char*, std::function<void(Engine&)>>> placementOnly = {
        {"nothing", [](Engine&) {}},
        {"position", [](Engine& e) { e.setValue("posX", 0.4); }},
        {"rotation", [](Engine& e) { e.setValue("rotation", 0.1); }},
        {"opacity without an outline", [](Engine& e) { e.setValue("opacity", 0.9); }},
        {"outline colour without an outline", [](Engine& e) { e.strokeColor = {1, 2, 3, 4}; }},
        {"layout", [](Engine& e) { e.setLayoutType(2); }},
        {"height", [](Engine& e) { e.setValue("height", 300); }},
        {"frame", [](Engine& e) { e.frame = 7; }},
    };
    // None of these changes touches the text image's key, so the second frame reuses it.
    for (const auto& [what, change] : placementOnly) {
        SCOPED_TRACE(what);
        Engine engine;
        configure(engine);
        engine.render();
        const uint64_t first = rebuilds(engine);
        change(engine);
        engine.render();
        EXPECT_EQ(rebuilds(engine), first) << "the text image was made again";
        EXPECT_EQ(engine.pixels, drawnFresh(change, false));
    }
}

TEST(TextImageCache, BothRenderersShareTheImage) {
    Engine engine;
    configure(engine);
    engine.render();
    const uint64_t first = rebuilds(engine);
    engine.test();
    engine.render();
    // The image made by render() serves test() and then render() again, with no rebuild in
    // between.
    EXPECT_EQ(rebuilds(engine), first);
}

// "WWWW" at size 40 is wider than 0.8 x 120 pixels.
TEST(LineBreaks, TheShaperKeepsALongWordWholeWhileTheParagraphBreaksIt) {
    Engine engine;
    configure(engine);
    engine.text = "WWWW";
    engine.setValue("fontSize", 40);
    engine.setValue("width", 120);
    engine.setValue("height", 100);
    // Sync first, so fontSize 40 and width 120 reach the members that layoutWidth and frameValues
    // read.
    engine.syncFromAnimSet(0);
    const float wrap = qw::render::layoutWidth(engine.width);

    const auto shaped = engine.impl->shaper->shape(engine.text, 40, wrap);
    // A wrap width of 1e9 never wraps and gives the one-line reference height.
    const auto oneLine = engine.impl->shaper->shape(engine.text, 40, 1e9f);
    ASSERT_TRUE(shaped && oneLine);
    EXPECT_GT(shaped->width(), static_cast<float>(engine.width));
    // The shaper kept "WWWW" on one line: the result is wider than the 120-pixel frame, yet its
    // height matches the unwrapped line to within 0.5.
    EXPECT_NEAR(shaped->height(), oneLine->height(), 0.5);

    const qw::render::Text paragraph = qw::render::layOutText(qw::render::frameValues(engine), *engine.impl->fontMgr);
    // A 1000-pixel-wide engine lays the word out on one line, giving the reference height.
    const qw::render::Text unwrapped = [&] {
        Engine wide;
        configure(wide);
        wide.text = "WWWW";
        wide.setValue("width", 1000);
        wide.syncFromAnimSet(0);
        return qw::render::layOutText(qw::render::frameValues(wide), *wide.impl->fontMgr);
    }();
    // More than 1.8 times the one-line height means the paragraph used at least two lines.
    EXPECT_GT(paragraph.th, 1.8f * unwrapped.th) << "the paragraph breaks the word between characters";

    // The second renderer's row of that word is wider than the frame: nothing is drawn.
    engine.setLayoutType(1);
    engine.test();
    ASSERT_EQ(engine.pixels.size(), 120u * 100 * 4);
    // The row's single mark is wider than the frame, so every one of the 120 * 100 * 4 bytes stays
    // zero.
    EXPECT_EQ(engine.pixels, std::vector<uint8_t>(engine.pixels.size(), 0));
}

}  // namespace
