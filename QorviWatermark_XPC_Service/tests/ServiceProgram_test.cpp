// Whole runs of the service program on small sessions: the frames it writes, its exit status,
// and what goes to standard output and standard error.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "../../platform/appkit/tests/OpenedRecord.h"
#include "ServiceProgramFixture.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

class ServiceProgram : public ServiceProgramFixture {};

// A still mark: every motion off, so each frame shows the values and nothing else.
const std::string kStill = R"("1012": 0, "1013": 0, "1019": 0, "1020": 0)";

// Pixels that differ from `background`, and the mean column of those.
struct Coverage {
    int count = 0;
    double meanX = 0;
    double meanY = 0;
};
Coverage coverage(const RgbaImage& image, std::array<uint8_t, 4> background) {
    Coverage c;
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x)
            if (!std::equal(background.begin(), background.end(), image.at(x, y))) {
                ++c.count;
                c.meanX += x;
                c.meanY += y;
            }
    if (c.count) {
        c.meanX /= c.count;
        c.meanY /= c.count;
    }
    return c;
}

TEST_F(ServiceProgram, SolidSourceWithAStillMarkOfKnownColourGivesTheCompositedPixels) {
    const ProgramRun result = run(R"({"width": 96, "height": 64, "frames": 3, "source": {"color": [1, 0, 0, 1]},
        "parameters": {)" + kStill + R"(, "900": "██ Qo", "901": "DejaVu Sans", "1001": 30, "1002": 1.0,
                       "1010": [0, 1, 0, 1], "1008": 0.1, "1009": 0.3},
        "output": "frames"})");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(framesIn("frames"), (std::vector<std::string>{"00000.png", "00001.png", "00002.png"}));

    const RgbaImage first = frame(0);
    ASSERT_EQ(first.width, 96);
    ASSERT_EQ(first.height, 64);
    int red = 0, green = 0, blended = 0;
    for (int32_t y = 0; y < first.height; ++y)
        for (int32_t x = 0; x < first.width; ++x) {
            const uint8_t* p = first.at(x, y);
            // Opaque green of coverage c over opaque red: green c, red 1 - c, exactly.
            EXPECT_EQ(p[2], 0);
            EXPECT_EQ(p[3], 255);
            EXPECT_EQ(int(p[0]) + int(p[1]), 255) << x << "," << y;
            red += p[1] == 0;
            green += p[1] == 255;
            blended += p[1] > 0 && p[1] < 255;
        }
    EXPECT_GT(green, 500);    // the block letters' inside
    EXPECT_GT(blended, 100);  // the letters' edges
    EXPECT_GT(red, 2000);     // everything away from them
    EXPECT_EQ(frame(2).pixels, first.pixels);  // nothing moves
}

TEST_F(ServiceProgram, APresetChosenByAnEventShowsInTheFollowingFrames) {
    // "上下运动" (entry 4) hands the vertical position to a motion: from frame 2 on the mark stands
    // elsewhere in the column it stood in.
    const ProgramRun moving = run(R"({"width": 96, "height": 64, "frames": 4, "source": {"color": [0, 0, 0, 1]},
        "parameters": {)" + kStill + R"(, "900": "█", "1001": 16, "1002": 1.0},
        "events": [{"frame": 2, "set": {"600": 4}}], "output": "frames"})");
    ASSERT_EQ(moving.status, 0) << moving.err;
    const std::array<uint8_t, 4> black{0, 0, 0, 255};
    EXPECT_EQ(frame(0).pixels, frame(1).pixels);
    const Coverage before = coverage(frame(1), black), after = coverage(frame(2), black);
    EXPECT_GT(after.count, 0);
    EXPECT_EQ(after.meanX, before.meanX);
    EXPECT_GT(std::abs(after.meanY - before.meanY), 5);

    // "动态全屏" (entry 5) also sets the text, which the render reports for each frame.
    const ProgramRun grid = run(R"({"width": 96, "height": 64, "frames": 4, "source": {"color": [0, 0, 0, 1]},
        "parameters": {)" + kStill + R"(}, "events": [{"frame": 2, "set": {"600": 5}}], "output": "frames"})");
    ASSERT_EQ(grid.status, 0) << grid.err;
    std::vector<std::string> texts;
    std::istringstream lines(grid.out);
    for (std::string line; std::getline(lines, line);)
        if (line.size() > 7 && line.substr(line.size() - 7) == " 内容") texts.push_back(line);
    EXPECT_EQ(texts, (std::vector<std::string>{"我的水印 内容", "我的水印 内容", "动态全屏水印 内容", "动态全屏水印 内容"}));
    EXPECT_NE(frame(1).pixels, frame(2).pixels);
}

TEST_F(ServiceProgram, AKeyframedParameterMovesTheMarkBetweenFrames) {
    const ProgramRun result = run(R"({"width": 96, "height": 64, "frames": 4, "source": {"color": [0, 0, 0, 1]},
        "parameters": {)" + kStill + R"(, "900": "█", "1001": 16, "1002": 1.0, "1008": {"0": 0.25, "3": 0.75}},
        "output": "frames"})");
    ASSERT_EQ(result.status, 0) << result.err;
    const std::array<uint8_t, 4> black{0, 0, 0, 255};
    double last = -1;
    for (int i = 0; i < 4; ++i) {
        const double x = coverage(frame(i), black).meanX;
        EXPECT_GT(x, last + 5) << "frame " << i;
        last = x;
    }
}

TEST_F(ServiceProgram, EveryFormatAndAHalfScaleWriteEightBitFramesOfTheScaledSize) {
    for (const char* format : {"RGfA", "RGhA"}) {
        SCOPED_TRACE(format);
        const ProgramRun result = run(std::string(R"({"width": 64, "height": 48, "frames": 1, "scale": [0.5, 0.5],
            "source": {"color": [0, 0, 1, 1]}, "pixelFormat": ")") + format + R"(", "output": "frames"})");
        ASSERT_EQ(result.status, 0) << result.err;
        const RgbaImage picture = frame(0);
        EXPECT_EQ(picture.width, 32);
        EXPECT_EQ(picture.height, 24);
        EXPECT_EQ(std::vector<uint8_t>(picture.at(0, 0), picture.at(0, 0) + 4), (std::vector<uint8_t>{0, 0, 255, 255}));
    }
}

TEST_F(ServiceProgram, StandardOutputCarriesOnlyTheServicesLinesTheRestGoesToStandardError) {
    const ProgramRun result = run(R"({"width": 32, "height": 24, "frames": 2, "output": "frames",
        "events": [{"frame": 1, "press": 503}, {"frame": 1, "press": 504}]})");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.err, HasSubstr("inspector:"));
    EXPECT_THAT(result.err, HasSubstr("[900] 内容: \"我的水印\""));
    EXPECT_THAT(result.err, HasSubstr("[99] : view: "));
    EXPECT_THAT(result.err, HasSubstr("2/2 frames"));
    EXPECT_THAT(result.out, Not(HasSubstr("inspector")));
    EXPECT_THAT(result.out, HasSubstr("1.0 1.0 宽高2\n"));
    // Two update checks, the one of the set-up and the one of the button, both finish first.
    size_t checks = 0;
    for (size_t at = result.out.find("检测更新\n"); at != std::string::npos; at = result.out.find("检测更新\n", at + 1))
        ++checks;
    EXPECT_EQ(checks, 2u) << result.out;
    // The opener runs on its own and may finish after the program.
    EXPECT_EQ(waitForFileContents(folder.path() / "opened", "http://127.0.0.1:9/apps\n"), "http://127.0.0.1:9/apps\n");
}

TEST_F(ServiceProgram, ABadSessionIsOneLineNamingTheFieldAndNoFrame) {
    folder.write("busy/notes.txt", "mine");
    const struct {
        const char* session;
        const char* field;
    } cases[] = {
        {R"({"widht": 64})", "widht: is not a field of the session"},
        {R"({"frames": 2, "parameters": {"1002": 5}})", "parameters.1002: must be a number from 0 to 1"},
        {R"({"frames": 2, "parameters": {"4242": 5}})", "parameters.4242: the effect has no parameter 4242"},
        {R"({"frames": 2, "events": [{"frame": 0, "press": 1002}]})", "events[0].press: 1002 is not a push button"},
        {R"({"frames": 2, "source": {"png": "missing"}})", "source.png: no folder"},
        {R"({"frames": 2, "output": "busy"})", "output: "},
        {"{\"frames\": ", "session: not valid JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.session);
        const ProgramRun result = run(std::string(c.session));
        EXPECT_EQ(result.status, 2);
        EXPECT_THAT(result.err, HasSubstr(c.field));
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_TRUE(framesIn("out/frames").empty());
    }
    EXPECT_EQ(framesIn("busy"), std::vector<std::string>{"notes.txt"});
}

TEST_F(ServiceProgram, AFontSizeThatNoSurfaceCanHoldDrawsNoMarkAndTheRunGoesOn) {
    // The engine draws nothing rather than failing, so every frame is written. (A render that
    // fails stops the run with status 1: the clip player's own tests show that with a principal
    // that fails on purpose, since no session value makes this one fail.)
    const ProgramRun result = run(R"({"width": 32, "height": 24, "frames": 4, "output": "frames",
        "parameters": {"1006": 100, "1001": {"0": 1, "2": 1000}}})");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(framesIn("frames"), (std::vector<std::string>{"00000.png", "00001.png", "00002.png", "00003.png"}));
}

}  // namespace
