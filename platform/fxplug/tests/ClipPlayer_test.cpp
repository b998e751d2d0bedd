// The host's run of a session through a principal of the test's own: the order of the calls,
// session values and events, the frames written, and the three exit statuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "../../foundation/tests/TemporaryFolder.h"
#include "FxHost/ClipPlayer.h"
#include "FxHost/FrameWriter.h"
#include "FxHost/PngImage.h"
#include "FxPlug/FxImageTile.h"
#include "FxPlug/FxParameterCreationAPI_v5.h"
#include "FxPlug/FxParameterRetrievalAPI_v6.h"
#include "FxPlug/FxTileableEffect.h"
#include "IOSurface/IOSurface.h"
#include "Metal/MTLTypes.h"

using ::testing::ElementsAre;

namespace {

// What the effect saw, in order.
struct Journal {
    std::vector<std::string> calls;
    int buttonPresses = 0;
};

// Declares a grey level (1, a float slider), a popup (2), a button (3) and a text (4); its state
// is the grey level at the frame's time, and its render fills the destination with that grey.
class GreyEffect : public FxTileableEffect {
public:
    GreyEffect(std::shared_ptr<PROAPIAccessing> apis, std::shared_ptr<Journal> journal, int64_t failAtFrame,
               bool leaveGroupOpen)
        : apis_(std::move(apis)), journal_(std::move(journal)), failAtFrame_(failAtFrame), leaveGroupOpen_(leaveGroupOpen) {}

    bool properties(std::shared_ptr<const FxProperties>*, NSErrorPtr*) override {
        journal_->calls.push_back("properties");
        return true;
    }
    bool addParametersWithError(NSErrorPtr*) override {
        journal_->calls.push_back("addParameters");
        auto create = apis_->apiForProtocol<FxParameterCreationAPI_v5>();
        create->startParameterSubGroup("group", 10, 0);
        create->addFloatSliderWithName("grey", 1, 0.5, 0, 1, 0, 1, 0.1, 0);
        create->addPopupMenuWithName("choice", 2, 0, {"a", "b", "c"}, 0);
        if (!leaveGroupOpen_) create->endParameterSubGroup();
        create->addPushButtonWithName("press", 3, [journal = journal_] { ++journal->buttonPresses; }, 0);
        create->addStringParameterWithName("text", 4, "", 0);
        return true;
    }
    bool finishInitialSetup(NSErrorPtr*) override {
        journal_->calls.push_back("finishInitialSetup");
        return true;
    }
    bool pluginState(FxPluginState* state, CMTime time, FxQuality, NSErrorPtr*) override {
        double grey = -1;
        apis_->apiForProtocol<FxParameterRetrievalAPI_v6>()->getFloatValue(&grey, 1, time);
        journal_->calls.push_back("state " + std::to_string(time.value));
        std::vector<uint8_t> bytes(sizeof grey);
        std::memcpy(bytes.data(), &grey, sizeof grey);
        *state = bytes;
        return true;
    }
    bool destinationImageRect(FxRect* rect, const FxImageTileList& sources, const std::shared_ptr<FxImageTile>&,
                              const FxPluginState&, CMTime, NSErrorPtr*) override {
        *rect = sources.front()->imagePixelBounds();
        return true;
    }
    bool sourceTileRect(FxRect* rect, uint32_t, const FxImageTileList&, const FxRect& destinationTile,
                        const std::shared_ptr<FxImageTile>&, const FxPluginState&, CMTime, NSErrorPtr*) override {
        *rect = destinationTile;
        return true;
    }
    bool renderDestinationImage(const std::shared_ptr<FxImageTile>& destination, const FxImageTileList& sources,
                                const FxPluginState& state, CMTime time, NSErrorPtr* error) override {
        journal_->calls.push_back("render " + std::to_string(time.value));
        if (time.value == failAtFrame_) {
            NSSetError(error, NSError::withDescription("the grey ran out"));
            return false;
        }
        double grey = 0;
        std::memcpy(&grey, state->data(), sizeof grey);
        EXPECT_EQ(sources.size(), 1u);
        IOSurface& surface = *destination->ioSurface();
        const auto format = *MTLPixelFormatOfSurfaceFormat(surface.pixelFormat());
        for (size_t y = 0; y < surface.height(); ++y)
            for (size_t x = 0; x < surface.width(); ++x)
                MTLStorePixel(format,
                              static_cast<uint8_t*>(surface.baseAddress()) + y * surface.bytesPerRow() +
                                  x * surface.bytesPerElement(),
                              {float(grey), float(grey), float(grey), 1.0f});
        return true;
    }
    bool parameterChanged(uint32_t id, CMTime time, NSErrorPtr*) override {
        journal_->calls.push_back("changed " + std::to_string(id) + " " + std::to_string(time.value));
        return true;
    }

private:
    std::shared_ptr<PROAPIAccessing> apis_;
    std::shared_ptr<Journal> journal_;
    int64_t failAtFrame_;
    bool leaveGroupOpen_;
};

class Player : public ::testing::Test {
protected:
    TemporaryFolder folder;
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();

    int play(const std::string& session, int64_t failAtFrame = -1, bool leaveGroupOpen = false) {
        const auto journalOfRun = journal;
        return ClipPlayer(parseSession(session, folder.path()), [=](std::shared_ptr<PROAPIAccessing> apis) {
                   return std::make_shared<GreyEffect>(std::move(apis), journalOfRun, failAtFrame, leaveGroupOpen);
               }).run();
    }
    std::vector<std::string> frames() const {
        std::vector<std::string> names;
        if (!std::filesystem::exists(folder.path() / "out")) return names;
        for (const auto& e : std::filesystem::directory_iterator(folder.path() / "out")) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    int greyOf(int frame) const { return readPng(folder.path() / "out" / FrameWriter::fileName(frame)).pixels[0]; }
};

TEST_F(Player, CallsThePrincipalInTheHostsOrderAndWritesEveryFrame) {
    ASSERT_EQ(play(R"({"width": 8, "height": 6, "frames": 3, "fps": 10, "output": "out",
        "events": [{"frame": 1, "set": {"2": 2, "4": "new"}}, {"frame": 2, "press": 3}]})"),
              ClipPlayer::kPlayed);
    EXPECT_THAT(journal->calls, ElementsAre("properties", "addParameters", "finishInitialSetup", "state 0", "render 0",
                                            "changed 2 1", "changed 4 1", "state 1", "render 1", "state 2", "render 2"));
    EXPECT_EQ(journal->buttonPresses, 1);
    EXPECT_THAT(frames(), ElementsAre("00000.png", "00001.png", "00002.png"));
    EXPECT_EQ(readPng(folder.path() / "out" / "00000.png").width, 8);
}

TEST_F(Player, SessionValuesAndKeyframesReachThePrincipal) {
    ASSERT_EQ(play(R"({"width": 4, "height": 4, "frames": 3, "output": "out", "parameters": {"1": {"0": 0.0, "2": 1.0}}})"),
              ClipPlayer::kPlayed);
    EXPECT_EQ(greyOf(0), 0);
    EXPECT_EQ(greyOf(1), 128);
    EXPECT_EQ(greyOf(2), 255);
}

TEST_F(Player, AFailedRenderStopsTheRunAndKeepsTheFramesBefore) {
    EXPECT_EQ(play(R"({"width": 4, "height": 4, "frames": 5, "output": "out"})", 2), ClipPlayer::kFrameFailed);
    EXPECT_THAT(frames(), ElementsAre("00000.png", "00001.png"));
    EXPECT_EQ(journal->calls.back(), "render 2");
}

TEST_F(Player, ValuesThatDoNotFitTheirParametersStopTheRunBeforeAnyFrame) {
    for (const char* session : {
             R"({"frames": 2, "output": "out", "parameters": {"1": 2.0}})",
             R"({"frames": 2, "output": "out", "parameters": {"2": 3}})",
             R"({"frames": 2, "output": "out", "parameters": {"4": 1}})",
             R"({"frames": 2, "output": "out", "parameters": {"9": 1}})",
             R"({"frames": 2, "output": "out", "parameters": {"3": 1}})",
             R"({"frames": 2, "output": "out", "events": [{"frame": 0, "press": 2}]})",
             R"({"frames": 2, "output": "out", "events": [{"frame": 0, "set": {"1": "grey"}}]})",
         }) {
        SCOPED_TRACE(session);
        journal->calls.clear();
        EXPECT_EQ(play(session), ClipPlayer::kSetUpFailed);
        EXPECT_TRUE(frames().empty());
        // No update check or other set-up work starts for a session that cannot play.
        EXPECT_THAT(journal->calls, ElementsAre("properties", "addParameters"));
    }
}

TEST_F(Player, AnOpenSubgroupIsASetUpFailure) {
    EXPECT_EQ(play(R"({"frames": 1, "output": "out"})", -1, true), ClipPlayer::kSetUpFailed);
    EXPECT_TRUE(frames().empty());
}

TEST_F(Player, TheOutputFolderHoldsTheFramesAndNothingElse) {
    folder.write("out/00007.png", "an earlier run's frame");
    ASSERT_EQ(play(R"({"width": 4, "height": 4, "frames": 1, "output": "out"})"), ClipPlayer::kPlayed);
    EXPECT_THAT(frames(), ElementsAre("00000.png"));
    folder.write("out/notes.txt", "mine");
    EXPECT_EQ(play(R"({"width": 4, "height": 4, "frames": 1, "output": "out"})"), ClipPlayer::kSetUpFailed);
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "out" / "notes.txt"));
    folder.write("file", "");
    EXPECT_EQ(play(R"({"frames": 1, "output": "file"})"), ClipPlayer::kSetUpFailed);
}

TEST(FxPrincipalRegistry, FindsClassesByNameAndRefusesASecondRegistration) {
    const FxPrincipalFactory factory = [](std::shared_ptr<PROAPIAccessing>) { return nullptr; };
    EXPECT_TRUE(FxPrincipal::registerPrincipalClass("RegistryTestPrincipal", factory));
    EXPECT_FALSE(FxPrincipal::registerPrincipalClass("RegistryTestPrincipal", factory));
    EXPECT_TRUE(FxPrincipal::principalClassNamed("RegistryTestPrincipal"));
    EXPECT_FALSE(FxPrincipal::principalClassNamed("NoSuchPrincipal"));
    EXPECT_FALSE(FxPrincipal::registerPrincipalClass("Empty", nullptr));
}

}  // namespace
