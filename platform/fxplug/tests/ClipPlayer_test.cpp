// The host's run of a session through a principal of the test's own: the order of the calls,
// session values and events, the frames written, the three exit statuses, the main queue's work
// between frames, and the bounded wait for work still pending at the end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <future>

#include "../../foundation/tests/TemporaryFolder.h"
#include "AppKit/NSAlert.h"
#include "AppKit/NSPresenter.h"
#include "Dispatch/Dispatch.h"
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
using ::testing::HasSubstr;

namespace {

// What the effect saw, in order.
struct Journal {
    // One entry per call, with frame times as the CMTime value, such as "state 1" or "changed 2 1"
    // (parameter id 2 at time 1). The tests compare whole sequences, so both the order and the
    // absence of entries matter.
    std::vector<std::string> calls;
    int buttonPresses = 0;
    // Set by a test before the run; the button's action calls it after the count, so a press can
    // post queue work from inside playback.
    std::function<void()> onPress;  // what the button does besides counting
};

// Declares a grey level (1, a float slider), a popup (2), a button (3) and a text (4); its state
// is the grey level at the frame's time, and its render fills the destination with that grey.
class GreyEffect : public FxTileableEffect {
public:
    // failAtFrame is compared with each rendered time's value; the default of -1 in play matches
    // none of the times the tests render. leaveGroupOpen skips closing the subgroup, so the host
    // sees a group that is never ended.
    GreyEffect(std::shared_ptr<PROAPIAccessing> apis, std::shared_ptr<Journal> journal, int64_t failAtFrame,
               bool leaveGroupOpen)
        : apis_(std::move(apis)), journal_(std::move(journal)), failAtFrame_(failAtFrame), leaveGroupOpen_(leaveGroupOpen) {}

    // Only journals and succeeds; the properties out-parameter is left untouched.
    bool properties(std::shared_ptr<const FxProperties>*, NSErrorPtr*) override {
        journal_->calls.push_back("properties");
        return true;
    }
    bool addParametersWithError(NSErrorPtr*) override {
        journal_->calls.push_back("addParameters");
        // Ids 1 to 4 are the keys that a session's "parameters" and "events" refer to; the set-up
        // failure test relies on their kinds.
        auto create = apis_->apiForProtocol<FxParameterCreationAPI_v5>();
        create->startParameterSubGroup("group", 10, 0);
        create->addFloatSliderWithName("grey", 1, 0.5, 0, 1, 0, 1, 0.1, 0);
        // Three entries, so index 2 is accepted (first test) and 3 is refused as not fitting.
        create->addPopupMenuWithName("choice", 2, 0, {"a", "b", "c"}, 0);
        if (!leaveGroupOpen_) create->endParameterSubGroup();
        // The action captures the shared journal, not the effect, so a press counts and runs
        // onPress through the journal alone.
        create->addPushButtonWithName("press", 3,
                                      [journal = journal_] {
                                          ++journal->buttonPresses;
                                          if (journal->onPress) journal->onPress();
                                      },
                                      0);
        create->addStringParameterWithName("text", 4, "", 0);
        return true;
    }
    bool finishInitialSetup(NSErrorPtr*) override {
        journal_->calls.push_back("finishInitialSetup");
        return true;
    }
    // The grey level at this time becomes the plugin state as the double's raw bytes;
    // renderDestinationImage copies them back out. For example, 0.5 at time 1 is journaled as
    // "state 1" and then rendered as 128.
    bool pluginState(FxPluginState* state, CMTime time, FxQuality, NSErrorPtr*) override {
        double grey = -1;
        apis_->apiForProtocol<FxParameterRetrievalAPI_v6>()->getFloatValue(&grey, 1, time);
        journal_->calls.push_back("state " + std::to_string(time.value));
        std::vector<uint8_t> bytes(sizeof grey);
        std::memcpy(bytes.data(), &grey, sizeof grey);
        *state = bytes;
        return true;
    }
    // The output covers the whole first source. This needs at least one source, which the render's
    // EXPECT also checks.
    bool destinationImageRect(FxRect* rect, const FxImageTileList& sources, const std::shared_ptr<FxImageTile>&,
                              const FxPluginState&, CMTime, NSErrorPtr*) override {
        *rect = sources.front()->imagePixelBounds();
        return true;
    }
    // One source pixel per destination pixel, so each source tile is exactly the destination tile.
    bool sourceTileRect(FxRect* rect, uint32_t, const FxImageTileList&, const FxRect& destinationTile,
                        const std::shared_ptr<FxImageTile>&, const FxPluginState&, CMTime, NSErrorPtr*) override {
        *rect = destinationTile;
        return true;
    }
    bool renderDestinationImage(const std::shared_ptr<FxImageTile>& destination, const FxImageTileList& sources,
                                const FxPluginState& state, CMTime time, NSErrorPtr* error) override {
        // Journaled before the failure check, so a failed frame still leaves "render N" as the
        // last entry.
        journal_->calls.push_back("render " + std::to_string(time.value));
        if (time.value == failAtFrame_) {
            NSSetError(error, NSError::withDescription("the grey ran out"));
            return false;
        }
        double grey = 0;
        // The state holds exactly sizeof(double) bytes, written by pluginState.
        std::memcpy(&grey, state->data(), sizeof grey);
        EXPECT_EQ(sources.size(), 1u);
        IOSurface& surface = *destination->ioSurface();
        const auto format = *MTLPixelFormatOfSurfaceFormat(surface.pixelFormat());
        // Every pixel gets the same opaque grey in the surface's own format, so a read of any
        // channel of any pixel gives the level.
        for (size_t y = 0; y < surface.height(); ++y)
            for (size_t x = 0; x < surface.width(); ++x)
                MTLStorePixel(format,
                              static_cast<uint8_t*>(surface.baseAddress()) + y * surface.bytesPerRow() +
                                  x * surface.bytesPerElement(),
                              {float(grey), float(grey), float(grey), 1.0f});
        return true;
    }
    // Journals which parameter the host reports as changed and at what time; a button press
    // produces no entry here.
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

    // The journal is copied into a local so the [=] factory captures the shared pointer rather
    // than the fixture. The host calls the factory with its API accessor, and the result is
    // run()'s exit status.
    int play(const std::string& session, int64_t failAtFrame = -1, bool leaveGroupOpen = false,
             std::chrono::milliseconds endOfRunLimit = ClipPlayer::kEndOfRunLimit) {
        const auto journalOfRun = journal;
        return ClipPlayer(
                   parseSession(session, folder.path()),
                   [=](std::shared_ptr<PROAPIAccessing> apis) {
                       return std::make_shared<GreyEffect>(std::move(apis), journalOfRun, failAtFrame, leaveGroupOpen);
                   },
                   endOfRunLimit)
            .run();
    }
    std::vector<std::string> frames() const {
        std::vector<std::string> names;
        // Runs that fail during set-up make no folder, so this returns an empty list for them.
        if (!std::filesystem::exists(folder.path() / "out")) return names;
        for (const auto& e : std::filesystem::directory_iterator(folder.path() / "out")) names.push_back(e.path().filename());
        // Directory iteration has no fixed order; sorting makes the list comparable with
        // ElementsAre.
        std::sort(names.begin(), names.end());
        return names;
    }
    // The first byte of the first pixel; every channel of every pixel holds the same grey.
    int greyOf(int frame) const { return readPng(folder.path() / "out" / FrameWriter::fileName(frame)).pixels[0]; }
};

// The set at frame 1 is reported after frame 0's render and before frame 1's state, one change per
// id in the order given. The press at frame 2 only bumps the counter.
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
    // Keyframes 0.0 at frame 0 and 1.0 at frame 2 give 0.5 at frame 1, which the picture stores as
    // 128.
    ASSERT_EQ(play(R"({"width": 4, "height": 4, "frames": 3, "output": "out", "parameters": {"1": {"0": 0.0, "2": 1.0}}})"),
              ClipPlayer::kPlayed);
    EXPECT_EQ(greyOf(0), 0);
    EXPECT_EQ(greyOf(1), 128);
    EXPECT_EQ(greyOf(2), 255);
}

TEST_F(Player, AFailedRenderStopsTheRunAndKeepsTheFramesBefore) {
    // Frame 2 fails: frames 0 and 1 are already on disk, and nothing is asked of the effect after
    // that render.
    EXPECT_EQ(play(R"({"width": 4, "height": 4, "frames": 5, "output": "out"})", 2), ClipPlayer::kFrameFailed);
    EXPECT_THAT(frames(), ElementsAre("00000.png", "00001.png"));
    EXPECT_EQ(journal->calls.back(), "render 2");
}

TEST_F(Player, ValuesThatDoNotFitTheirParametersStopTheRunBeforeAnyFrame) {
    // In order: a grey above its range, a popup index past its three entries, a number for the
    // text, an unknown id, a value for the button, a press on the popup, and a string for the
    // slider.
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
        // The fixture's journal is shared by every iteration, so each run starts from an empty
        // one.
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
    // An earlier run's frames are replaced.
    ASSERT_EQ(play(R"({"width": 4, "height": 4, "frames": 8, "output": "out"})"), ClipPlayer::kPlayed);
    // Eight frames from the first run shrink to the one this run wrote.
    ASSERT_EQ(play(R"({"width": 4, "height": 4, "frames": 1, "output": "out"})"), ClipPlayer::kPlayed);
    EXPECT_THAT(frames(), ElementsAre("00000.png"));
    folder.write("out/notes.txt", "mine");
    // A file that is not a frame stops the run and is left in place.
    EXPECT_EQ(play(R"({"width": 4, "height": 4, "frames": 1, "output": "out"})"), ClipPlayer::kSetUpFailed);
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "out" / "notes.txt"));
    folder.write("file", "");
    // An output path that is a plain file is refused as well.
    EXPECT_EQ(play(R"({"frames": 1, "output": "file"})"), ClipPlayer::kSetUpFailed);
}

// The inspector and the error lines show a session's texts: each stays one line on the terminal.
TEST(HostStandardError, ALineFromASessionIsEscapedAndStaysOneLine) {
    ::testing::internal::CaptureStderr();
    writeLineToStandardError("[900] 内容: \"A\x1b[2J\nB\xe2\x80\xae\"");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[900] 内容: \"A\\x1b[2J\\x0aB\\u202e\"\n");
}

TEST(FxPrincipalRegistry, FindsClassesByNameAndRefusesASecondRegistration) {
    const FxPrincipalFactory factory = [](std::shared_ptr<PROAPIAccessing>) { return nullptr; };
    // The first registration under a name succeeds and a second is refused; lookups find only
    // registered names, and a null factory is never registered.
    EXPECT_TRUE(FxPrincipal::registerPrincipalClass("RegistryTestPrincipal", factory));
    EXPECT_FALSE(FxPrincipal::registerPrincipalClass("RegistryTestPrincipal", factory));
    EXPECT_TRUE(FxPrincipal::principalClassNamed("RegistryTestPrincipal"));
    EXPECT_FALSE(FxPrincipal::principalClassNamed("NoSuchPrincipal"));
    EXPECT_FALSE(FxPrincipal::registerPrincipalClass("Empty", nullptr));
}

// Shows an alert by writing its message into the journal and answering the first button.
class JournalPresenter : public NSPresenter {
public:
    explicit JournalPresenter(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
    size_t presentAlert(const NSAlert& alert) override {
        journal_->calls.push_back("alert " + alert.messageText());
        // Index 0 is the alert's first button, so every alert is answered at once.
        return 0;
    }

private:
    std::shared_ptr<Journal> journal_;
};

// Threads are at work in these (worker threads of the dispatch): the suite name lets them run
// under ThreadSanitizer.
class PlayerConcurrent : public Player {
protected:
    // The shared presenter is cleared so later tests do not write into this journal. Then the main
    // queue is drained while the journal that its blocks point at is still alive.
    ~PlayerConcurrent() override {
        NSPresenter::setShared(nullptr);
        dispatch_main_run_until_idle();
    }
};

TEST_F(PlayerConcurrent, MainQueueWorkRunsBetweenFramesInTimeOrderAndPlaybackWaitsForAnAlert) {
    NSPresenter::setShared(std::make_shared<JournalPresenter>(journal));
    // The blocks capture a raw pointer; the fixture's journal outlives them because the destructor
    // drains the main queue first.
    journal->onPress = [journal = journal.get()] {
        const auto main = dispatch_get_main_queue();
        const auto now = dispatch_now();
        // Posted latest first: they run by their times.
        dispatch_after(now - std::chrono::seconds(1), main, [journal] { journal->calls.push_back("main 1 s ago"); });
        dispatch_after(now - std::chrono::seconds(2), main, [journal] { journal->calls.push_back("main 2 s ago"); });
        dispatch_async(main, [journal] {
            NSAlert alert;
            alert.setMessageText("answer me");
            alert.addButtonWithTitle("OK");
            // runModal goes through the journal presenter, so "alert answer me" is journaled
            // before "answered".
            alert.runModal();
            journal->calls.push_back("answered");
        });
        // Not due before the clip ends: the end of the run shows it.
        dispatch_after(now + std::chrono::hours(1), main, [journal] { journal->calls.push_back("main in 1 h"); });
    };
    // Timed waits take no time while this is on, so the block due in an hour runs at the end of
    // the run without a real wait.
    dispatch_main_set_fast_forward(true);
    const int status = play(R"({"width": 4, "height": 4, "frames": 4, "output": "out",
        "events": [{"frame": 1, "press": 3}]})");
    dispatch_main_set_fast_forward(false);
    ASSERT_EQ(status, ClipPlayer::kPlayed);
    // The press at frame 1 leads to this main-queue order before frame 2: the posted block with
    // its alert, then the two past-due blocks, earliest first. The block due in an hour comes only
    // after the last frame.
    EXPECT_THAT(journal->calls,
                ElementsAre("properties", "addParameters", "finishInitialSetup", "state 0", "render 0", "state 1",
                            "render 1", "alert answer me", "answered", "main 2 s ago", "main 1 s ago", "state 2",
                            "render 2", "state 3", "render 3", "main in 1 h"));
}

TEST_F(PlayerConcurrent, TheEndOfTheRunWaitsForACheckThatIsStillLoadingAndSaysSoOnce) {
    // The check can only finish once the main queue has run at the end of the run: it is still
    // loading when the last frame is done.
    auto loaded = std::make_shared<std::promise<void>>();
    auto checked = std::make_shared<std::atomic<bool>>(false);
    journal->onPress = [loaded, checked] {
        // This block blocks on a worker thread until the main queue sets the promise, so it is
        // still pending when the last frame is written.
        dispatch_async(dispatch_queue_create("test.check", DISPATCH_QUEUE_CONCURRENT), [loaded, checked] {
            loaded->get_future().wait();
            *checked = true;
        });
        dispatch_async(dispatch_get_main_queue(), [loaded] { loaded->set_value(); });
    };
    ::testing::internal::CaptureStderr();
    const int status = play(R"({"width": 4, "height": 4, "frames": 2, "output": "out",
        "events": [{"frame": 1, "press": 3}]})");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, ClipPlayer::kPlayed);
    // The run returned only after the check finished.
    EXPECT_TRUE(*checked);
    const std::string line = endOfRunWaitLine(ClipPlayer::kEndOfRunLimit) + "\n";
    // The default limit shows as 60 s in the wait line.
    EXPECT_EQ(line, "waiting for the update check (at most 60 s)\n");
    const size_t at = err.find(line);
    EXPECT_NE(at, std::string::npos) << err;
    // A second search from just past the first hit proves the line appears once.
    EXPECT_EQ(err.find(line, at + 1), std::string::npos) << err;
}

TEST_F(PlayerConcurrent, NoWaitLineWithoutPendingChecks) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(play(R"({"width": 4, "height": 4, "frames": 2, "output": "out"})"), ClipPlayer::kPlayed);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), ::testing::Not(HasSubstr("waiting for")));
}

// Checks that never answer (a server that accepts and stays silent): the run ends one limit
// after the clip, however many there are, with the clip's own status. Alerts already scheduled
// are still shown. Each case ends its process, so each runs in a child.
TEST_F(Player, ChecksThatNeverAnswerEndTheProcessOneLimitAfterTheClip) {
    // The threadsafe style starts the child afresh, which matters because dispatch worker threads
    // already exist in the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        int checks;
        int64_t failAtFrame;
        int status;
    } cases[] = {
        {1, -1, ClipPlayer::kPlayed},
        // More checks than the dispatch runs at once: one limit still bounds them all.
        {130, -1, ClipPlayer::kPlayed},
        {130, 1, ClipPlayer::kFrameFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.checks);
        journal->onPress = [checks = c.checks] {
            const auto queue = dispatch_queue_create("test.silent", DISPATCH_QUEUE_CONCURRENT);
            // Each block waits on a future whose promise is never set, so no check ever finishes.
            for (int i = 0; i < checks; ++i) dispatch_async(queue, [] { std::promise<void>().get_future().wait(); });
            dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 2 * NSEC_PER_SEC), dispatch_get_main_queue(),
                           [] { writeLineToStandardError("alert shown"); });
        };
        const auto oneWaitLineThenTheAlert = [](const std::string& err) {
            // The wait line in the child shows the 50 ms limit that play passes, not the default.
            const std::string line = endOfRunWaitLine(std::chrono::milliseconds(50)) + "\n";
            const size_t at = err.find(line);
            return at != std::string::npos && err.find(line, at + 1) == std::string::npos &&
                   err.find("alert shown\n", at) != std::string::npos;
        };
        // play never returns in the child, so abort would yield an exit code other than the
        // expected status.
        EXPECT_EXIT(
            {
                dispatch_main_set_fast_forward(true);  // the alert's 2 s take no time
                play(R"({"width": 4, "height": 4, "frames": 3, "output": "out",
                    "events": [{"frame": 0, "press": 3}]})",
                     c.failAtFrame, false, std::chrono::milliseconds(50));
                std::abort();  // not reached: the run ends the process
            },
            ::testing::ExitedWithCode(c.status), ::testing::Truly(oneWaitLineThenTheAlert));
    }
}

}  // namespace
