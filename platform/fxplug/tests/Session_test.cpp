// The session reader: defaults, every field, and one clear error naming the field for each kind
// of bad session.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../../foundation/tests/TemporaryFolder.h"
#include "FxHost/PngImage.h"
#include "FxHost/Session.h"

namespace {

// Fills width × height × 4 bytes with 200. The sizes are cast to size_t before they are
// multiplied, so the product is not computed in int32_t.
RgbaImage solid(int32_t width, int32_t height) {
    return {width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 4, 200)};
}

// "{}" gives the default session, and its output is the given folder joined with "out/frames".
// defaultSession applies the same rule to its own folder.
TEST(Session, EmptySessionIsTheDefaultSessionWithPathsFromItsFolder) {
    const Session session = parseSession("{}", "/clips");
    EXPECT_EQ(session.width, 1920);
    EXPECT_EQ(session.height, 1080);
    EXPECT_EQ(session.fps, 30);
    EXPECT_EQ(session.frames, 90);
    EXPECT_EQ(session.scaleX, 1.0);
    EXPECT_EQ(session.scaleY, 1.0);
    EXPECT_EQ(session.pixelFormat, 0x42475241u);
    EXPECT_EQ(session.source.kind, SessionSourceKind::Bars);
    EXPECT_TRUE(session.parameters.empty());
    EXPECT_TRUE(session.events.empty());
    EXPECT_EQ(session.output, std::filesystem::path("/clips/out/frames"));
    EXPECT_EQ(defaultSession("/work").output, std::filesystem::path("/work/out/frames"));
}

// Sets every field once and checks what is read back.
TEST(Session, ReadsEveryField) {
    const Session session = parseSession(R"({
        "width": 64, "height": 48, "fps": 25, "frames": 3, "scale": [0.5, 0.25], "pixelFormat": "RGhA",
        "source": {"color": [0.1, 0.2, 0.3, 1]},
        "parameters": {"900": "mark", "1002": 0.5, "1010": [1, 0, 0, 1], "1008": {"0": 0.1, "2": 0.9}},
        "events": [{"frame": 2, "set": {"600": 3}}, {"frame": 1, "press": 503}],
        "output": "frames"})",
                                         "/clips");
    // Each tile side is the frame side times its scale: 64 × 0.5 = 32 and 48 × 0.25 = 12.
    EXPECT_EQ(session.tileWidth(), 32);
    EXPECT_EQ(session.tileHeight(), 12);
    EXPECT_EQ(session.fps, 25);
    EXPECT_EQ(session.frames, 3);
    EXPECT_EQ(session.pixelFormat, 0x52476841u);
    EXPECT_EQ(session.source.kind, SessionSourceKind::Color);
    EXPECT_EQ(session.source.color, (FxHostColor{0.1, 0.2, 0.3, 1}));
    // Parameters keep the order in which they are written, not numeric order: 900 comes first and
    // 1008 fourth.
    ASSERT_EQ(session.parameters.size(), 4u);
    EXPECT_EQ(session.parameters[0].id, 900u);
    EXPECT_EQ(std::get<std::string>(std::get<SessionValue>(session.parameters[0].value)), "mark");
    // An object keyed by frame numbers becomes SessionKeyframes, looked up by frame, so at(2)
    // gives 0.9.
    const auto& keys = std::get<SessionKeyframes>(session.parameters[3].value);
    EXPECT_EQ(std::get<double>(keys.at(2)), 0.9);
    ASSERT_EQ(session.events.size(), 2u);
    // Events keep the order in which they are written: frame 2 comes before frame 1.
    EXPECT_EQ(session.events[0].frame, 2);
    EXPECT_EQ(session.events[0].set.at(0).id, 600u);
    EXPECT_EQ(session.events[1].press, 503u);
    // A relative output is resolved against the given folder.
    EXPECT_EQ(session.output, std::filesystem::path("/clips/frames"));
}

// Arrays nested past the limit that every JSON reader of the system shares.
const std::string kDeep = std::string(300, '[') + std::string(300, ']');

// Each case is checked against the start of the error text, which names the field by its path (for
// example events[0].set.1002). Whole-number, range, kind, missing-field and unknown-field errors
// are each covered.
TEST(Session, EachBadSessionNamesItsField) {
    const struct {
        const char* text;
        const char* message;  // the start of the error
    } cases[] = {
        {"[1]", "session: must be a JSON object"},
        {"{\"width\": 1", "session: not valid JSON"},
        {R"({"colour": 1})", "colour: is not a field of the session"},
        {R"({"width": 0})", "width: must be a whole number from 1 to 8192"},
        {R"({"width": 12.5})", "width: must be a whole number"},
        {R"({"height": "1080"})", "height: must be a whole number"},
        {R"({"fps": 0})", "fps: must be above 0"},
        {R"({"fps": true})", "fps: must be a number"},
        {R"({"frames": -1})", "frames: must be a whole number from 0 to 100000"},
        {R"({"scale": [1]})", "scale: must be [scaleX, scaleY]"},
        {R"({"scale": [1, 0]})", "scale[1]: must be above 0"},
        {R"({"width": 8000, "scale": [2, 1]})", "scale[0]: gives a frame side of 16000 pixels"},
        {R"({"pixelFormat": "ARGB"})", "pixelFormat: must be \"BGRA\", \"RGfA\" or \"RGhA\""},
        {R"({"source": {"pattern": "zone plate"}})", "source.pattern: the only pattern is \"bars\""},
        {R"({"source": {"color": [1, 0, 0]}})", "source.color: must be a colour [r, g, b, a]"},
        {R"({"source": {"color": [1, 0, 2, 1]}})", "source.color[2]: must be from 0 to 1"},
        {R"({"source": {"color": [1, 0, 0, 1], "png": "x"}})", "source: must be one of"},
        {R"({"source": {"movie": "x"}})", "source.movie: is not a field of the session"},
        {R"({"source": {"png": "no such folder"}})", "source.png: no folder"},
        {R"({"parameters": []})", "parameters: must be an object"},
        {R"({"parameters": {"opacity": 1}})", "parameters.opacity: is not a parameter ID"},
        {R"({"parameters": {"1002": true}})", "parameters.1002: must be a number, a text or a colour"},
        {R"({"parameters": {"1002": {}}})", "parameters.1002: keyframes need at least one frame"},
        {R"({"parameters": {"1002": {"first": 1}}})", "parameters.1002.first: keyframes are whole frame numbers"},
        {R"({"parameters": {"1002": {"0": {"1": 2}}}})", "parameters.1002.0: must be a number, a text or a colour"},
        {R"({"events": {}})", "events: must be a list"},
        {R"({"events": [{"set": {"600": 1}}]})", "events[0].frame: is missing"},
        {R"({"events": [{"frame": 1}]})", "events[0]: needs either \"set\" or \"press\""},
        {R"({"events": [{"frame": 1, "set": {}, "press": 503}]})", "events[0]: needs either"},
        {R"({"events": [{"frame": 1, "at": 2, "press": 503}]})", "events[0].at: is not a field of the session"},
        {R"({"events": [{"frame": 1, "set": {"1002": {"0": 1}}}]})", "events[0].set.1002: must be a number"},
        {R"({"frames": 10, "events": [{"frame": 10, "press": 503}]})", "events[0].frame: lies beyond the clip's 10 frames"},
        {R"({"output": ""})", "output: must name a folder"},
        // The effect's frame index (seconds x 30) must stay within 32 bits up to the last frame.
        {R"({"fps": 0.001, "frames": 100000, "width": 1, "height": 1})", "fps: is too small for 100000 frames"},
        {R"({"fps": 0.001, "frames": 71584})", "fps: is too small for 71584 frames: frame 71583 would come at"},
        {R"({"fps": 1e-300, "frames": 2})", "fps: is too small for 2 frames"},
        {kDeep.c_str(), "session: not valid JSON: [json.exception.parse_error.101] parse error: nesting deeper than 256"},
    };
    // The fps cases keep the last frame's index, seconds × 30, at or below 2,147,483,647. For
    // 71584 frames at 0.001 fps, frame 71583 comes at 71,583,000 s, which gives 2,147,490,000 and
    // is too large.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parseSession(c.text, "/clips");
            ADD_FAILURE() << "no error";
        } catch (const SessionError& error) {
            // rfind with position 0 matches only at index 0, so the expected message must be a
            // prefix of the error.
            EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
        }
    }
}

// Only files ending in .png, in any case, are listed, so notes.txt is left out. They are sorted by
// name: a.png, b.png, c.PNG.
TEST(Session, PngSourceListsTheFolderInNameOrderAndChecksEachSize) {
    TemporaryFolder folder;
    std::filesystem::create_directories(folder.path() / "in");
    for (const char* name : {"b.png", "a.png", "c.PNG"}) writePng(folder.path() / "in" / name, solid(8, 6));
    folder.write("in/notes.txt", "not a picture");
    const Session session =
        parseSession(R"({"width": 8, "height": 6, "source": {"png": "in"}})", folder.path());
    ASSERT_EQ(session.source.files.size(), 3u);
    EXPECT_EQ(session.source.files[0].filename(), "a.png");
    EXPECT_EQ(session.source.files[2].filename(), "c.PNG");

    // The inner catch checks the message and then throws it again, so EXPECT_THROW still sees a
    // SessionError.
    EXPECT_THROW(
        {
            try {
                parseSession(R"({"width": 9, "height": 6, "source": {"png": "in"}})", folder.path());
            } catch (const SessionError& error) {
                EXPECT_NE(std::string(error.what()).find("is 8 x 6, the clip is 9 x 6"), std::string::npos);
                throw;
            }
        },
        SessionError);
    // One file that is not a PNG makes the whole session fail.
    folder.write("in/d.png", "broken");
    EXPECT_THROW(parseSession(R"({"width": 8, "height": 6, "source": {"png": "in"}})", folder.path()), SessionError);
    std::filesystem::create_directories(folder.path() / "empty");
    // A folder with no pictures is refused.
    EXPECT_THROW(parseSession(R"({"source": {"png": "empty"}})", folder.path()), SessionError);
}

TEST(Session, TheSlowestFrameRateAcceptedKeepsTheLastFrameIndexWithin32Bits) {
    // Frame 71582 at 0.001 fps comes at 71,582,000 s: index 2,147,460,000.
    EXPECT_EQ(parseSession(R"({"fps": 0.001, "frames": 71583})", "/clips").frames, 71583);
    // Zero frames are accepted at the same rate.
    EXPECT_EQ(parseSession(R"({"fps": 0.001, "frames": 0})", "/clips").frames, 0);
}

TEST(Session, MembersKeepTheOrderWrittenInObjectsOfAnySize) {
    // More members than an object searches in place, in no sorted order, one of them twice: the
    // second value counts, at the place of the first.
    std::string set, expected;
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < 40; ++i) {
        // 17 and 40 share no factor, so i from 0 to 39 gives each of 1000 to 1039 once, out of
        // order: 1000, 1017, 1034, 1011 and so on.
        const uint32_t id = 1000 + (i * 17) % 40;
        set += (i ? ", " : "") + ("\"" + std::to_string(id) + "\": " + std::to_string(i));
        ids.push_back(id);
    }
    // The member for ids[3], which is 1011, is written again with 99.
    set += ", \"" + std::to_string(ids[3]) + "\": 99";
    const Session session = parseSession(R"({"frames": 3, "events": [{"frame": 1, "set": {)" + set + "}}]}", "/clips");
    ASSERT_EQ(session.events.size(), 1u);
    const auto& values = session.events[0].set;
    // There are 40 values, not 41: the repeated id is merged into its first place.
    ASSERT_EQ(values.size(), 40u);
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(values[i].id, ids[i]) << i;
        EXPECT_EQ(std::get<double>(std::get<SessionValue>(values[i].value)), i == 3 ? 99 : double(i)) << i;
    }
    // Fields are read in the order written: the first bad one is reported.
    EXPECT_THROW(
        {
            try {
                // width 0 is also invalid, but "zeta" comes first in the text, so its error is the
                // one reported.
                parseSession(R"({"zeta": 1, "width": 0, "alpha": 2})", "/clips");
            } catch (const SessionError& error) {
                EXPECT_STREQ(error.what(), "zeta: is not a field of the session");
                throw;
            }
        },
        SessionError);
}

// The limit is 64 MiB, which is 67,108,864 bytes; a file larger than that is refused and the error
// names the file.
TEST(Session, ASessionFileIsReadUpToItsLimitAndNoFurther) {
    TemporaryFolder folder;
    const auto messageOf = [](const std::filesystem::path& file) -> std::string {
        try {
            readSessionFile(file);
        } catch (const SessionError& error) {
            return error.what();
        }
        return "no error";
    };
    const std::string limit = "is larger than the limit of 64 MiB (67108864 bytes) for a session file";
    // A file one byte over the limit (sparse: only its first byte is written) and a device that
    // never ends are refused, naming the file and the limit.
    const auto over = folder.write("over.json", "{");
    // resize_file extends the file with zeros past its first byte, one byte beyond the limit.
    std::filesystem::resize_file(over, Session::kMaximumFileBytes + 1);
    EXPECT_EQ(messageOf(over), over + ": " + limit);
    // /dev/zero never ends, so refusing it with the size message shows that reading stops once the
    // limit is passed.
    EXPECT_EQ(messageOf("/dev/zero"), "/dev/zero: " + limit);
    // A file of exactly the limit is read.
    std::string atLimit = R"({"frames": 2})";
    // Spaces after the object are valid JSON, so a file padded to exactly the limit still parses,
    // and frames reads 2.
    atLimit.resize(size_t(Session::kMaximumFileBytes), ' ');
    EXPECT_EQ(readSessionFile(folder.write("at.json", atLimit)).frames, 2);
    // Deep nesting stops the reading at the shared limit.
    EXPECT_THAT(messageOf(folder.write("deep.json", std::string(5 << 20, '['))),
                ::testing::HasSubstr("nesting deeper than 256 levels"));
}

TEST(Session, APngSourceLargerThanItsPictureMayTakeIsRefused) {
    TemporaryFolder folder;
    std::filesystem::create_directories(folder.path() / "in");
    writePng(folder.path() / "in" / "a.png", solid(8, 6));
    const auto big = folder.path() / "in" / "b.png";
    writePng(big, solid(8, 6));
    // pngFileLimit(8, 6) is 8 × 8 × 6 + 16 MiB = 384 + 16,777,216 = 16,777,600, so the file is
    // 16,777,601 bytes, one byte over the limit.
    std::filesystem::resize_file(big, pngFileLimit(8, 6) + 1);
    try {
        parseSession(R"({"width": 8, "height": 6, "source": {"png": "in"}})", folder.path());
        ADD_FAILURE() << "no error";
    } catch (const SessionError& error) {
        // The error starts with the field path source.png, then gives the file, its size, the
        // limit and the rule behind the limit.
        EXPECT_EQ(std::string(error.what()), "source.png: " + big.string() +
                                                 " is 16777601 bytes, more than the 16777600 bytes (8 x width x height"
                                                 " + 16 MiB) that a picture of 8 x 6 may take");
    }
    // At exactly the limit the folder is accepted.
    std::filesystem::resize_file(big, pngFileLimit(8, 6));
    const Session session = parseSession(R"({"width": 8, "height": 6, "source": {"png": "in"}})", folder.path());
    // Each later read checks the picture size again.
    EXPECT_EQ(session.source.width, 8);
    EXPECT_EQ(session.source.height, 6);
}

TEST(Session, FileThatCannotBeReadNamesTheFile) {
    // A missing session file is a SessionError.
    EXPECT_THROW(readSessionFile("/no/such/session.json"), SessionError);
    TemporaryFolder folder;
    const auto file = folder.write("clip.json", R"({"frames": 2, "output": "o"})");
    const Session session = readSessionFile(file);
    // A relative output is resolved against the folder of the session file.
    EXPECT_EQ(session.output, folder.path() / "o");
}

// toHostValue turns a session value into the host value of the parameter's kind, and the error
// takes the path passed in as its third argument.
TEST(Session, ValuesBecomeParameterValuesOfTheirKind) {
    FxHostParameter popup = declared(600, FxParameterKind::Popup, "预设", 0);
    popup.entries = {"a", "b", "c"};
    FxHostParameter slider = declared(1001, FxParameterKind::IntSlider, "字体大小", 0);
    slider.parameterMin = 0;
    slider.parameterMax = 1000;
    FxHostParameter opacity = declared(1002, FxParameterKind::FloatSlider, "透明度", 0);
    opacity.parameterMax = 1;
    const FxHostParameter colour = declared(1010, FxParameterKind::Color, "颜色", 0);
    const FxHostParameter font = declared(901, FxParameterKind::FontMenu, "字体", 0);
    const FxHostParameter button = declared(503, FxParameterKind::PushButton, "检测更新", 0);

    // The double 2.0 becomes the int32_t index 2, which is valid for three entries.
    EXPECT_EQ(std::get<int32_t>(toHostValue(2.0, popup, "p")), 2);
    EXPECT_EQ(std::get<int32_t>(toHostValue(64.0, slider, "p")), 64);
    EXPECT_EQ(std::get<double>(toHostValue(0.5, opacity, "p")), 0.5);
    EXPECT_EQ(std::get<FxHostColor>(toHostValue(FxHostColor{1, 0, 0, 1}, colour, "p")), (FxHostColor{1, 0, 0, 1}));
    EXPECT_EQ(std::get<std::string>(toHostValue(std::string("DejaVu Sans"), font, "p")), "DejaVu Sans");

    // Each error starts with the given path "parameters.600", whatever the parameter's own id.
    // 1001.0 fails the slider's range of 0 to 1000, and the push button refuses any value.
    const struct {
        SessionValue value;
        const FxHostParameter* parameter;
        const char* message;
    } bad[] = {
        {3.0, &popup, "parameters.600: must be an entry index from 0 to 2"},
        {1.5, &slider, "parameters.600: must be a whole number from 0 to 1000"},
        {1001.0, &slider, "parameters.600: must be a whole number"},
        {1.5, &opacity, "parameters.600: must be a number from 0 to 1"},
        {std::string("red"), &colour, "parameters.600: must be a colour"},
        {std::string(""), &font, "parameters.600: must be a font name"},
        {1.0, &button, "parameters.600: parameter 503 takes no value"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.message);
        try {
            toHostValue(c.value, *c.parameter, "parameters.600");
            ADD_FAILURE() << "no error";
        } catch (const SessionError& error) {
            EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
        }
    }
}

}  // namespace
