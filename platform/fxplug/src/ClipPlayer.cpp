/*
 * Plays a session's clip through a principal and turns the outcome into an exit status. Run makes
 * the principal from its factory and sets it up in a fixed order: properties, parameters, the
 * session's values and events checked against the declared parameters, the output folder, then
 * finishInitialSetup. It then prints the inspector and renders every frame into one destination
 * tile, whose picture goes to the FrameWriter. ClipPlayer::run returns kSetUpFailed for any
 * failure before the first frame and kFrameFailed for a frame that fails. Before returning it
 * waits, at most endOfRunLimit_, for pending dispatch work.
 */
#include "FxHost/ClipPlayer.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <system_error>

#include "Dispatch/Dispatch.h"
#include "Foundation/TerminalText.h"
#include "FxHost/FrameWriter.h"
#include "FxHost/FxHostAPIManager.h"
#include "FxHost/Inspector.h"
#include "FxHost/PngImage.h"
#include "FxHost/Progress.h"
#include "FxHost/SourcePictures.h"
#include "FxHost/SurfacePicture.h"
#include "FxPlug/FxCustomParameterViewHost_v2.h"
#include "FxPlug/FxImageTile.h"
#include "FxPlug/FxTileableEffect.h"
#include "IOSurface/IOSurface.h"
#include "Metal/MTLDevice.h"
#include "OutputFolder.h"

namespace fs = std::filesystem;

namespace {

// Raised for a problem that ends the run before the first frame.
struct SetUpFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Raised for a problem that ends the run at a frame.
struct FrameFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// An absent error object still gives a message: that of a default NSError.
std::string describe(const NSErrorPtr& error) {
    return error ? error->localizedDescription() : NSError().localizedDescription();
}

// The parameter a session value is for; the effect must have declared it.
FxHostParameter parameterOf(const SessionSetting& setting, const ParameterStore& store) {
    // A session may name any ID, so one the effect never declared is refused here, e.g.
    // "parameters.7: the effect has no parameter 7".
    auto parameter = store.parameter(setting.id);
    if (!parameter) throw SessionError(setting.field, "the effect has no parameter " + std::to_string(setting.id));
    return std::move(*parameter);
}

// The session's values become the parameters' values; every value is checked against its
// parameter before anything plays.
void applyParameters(const Session& session, ParameterStore& store) {
    for (const SessionSetting& setting : session.parameters) {
        const FxHostParameter parameter = parameterOf(setting, store);
        // Each keyframe is checked under its own field, e.g. "parameters.1002.59" for frame 59, so
        // a bad keyframe is named exactly.
        if (const auto* keys = std::get_if<SessionKeyframes>(&setting.value)) {
            std::map<int64_t, FxHostValue> values;
            for (const auto& [frame, value] : *keys)
                values[frame] = toHostValue(value, parameter, setting.field + "." + std::to_string(frame));
            if (!store.setKeyframes(setting.id, std::move(values)))
                throw SessionError(setting.field, "parameter " + std::to_string(setting.id) + " takes no keyframes");
        } else {
            // A plain value is given without a frame.
            store.setValue(setting.id, toHostValue(std::get<SessionValue>(setting.value), parameter, setting.field),
                           std::nullopt);
        }
    }
}

// An event's values, checked against their parameters before anything plays.
struct CheckedEvent {
    int64_t frame;
    std::vector<std::pair<uint32_t, FxHostValue>> set;
    std::function<void()> press;
};

// Every event value and button is resolved now, so a bad event ends the run at set-up rather than
// partway through the clip.
std::vector<CheckedEvent> checkEvents(const Session& session, const ParameterStore& store) {
    std::vector<CheckedEvent> events;
    for (const SessionEvent& event : session.events) {
        CheckedEvent checked{event.frame, {}, {}};
        for (const SessionSetting& setting : event.set) {
            checked.set.emplace_back(setting.id, toHostValue(std::get<SessionValue>(setting.value),
                                                             parameterOf(setting, store), setting.field));
        }
        if (event.press) {
            const auto button = store.parameter(*event.press);
            // Only a push button that carries an action can be pressed; its action is copied so
            // the event can call it without the store.
            if (!button || button->kind != FxParameterKind::PushButton || !button->action)
                throw SessionError(event.field + ".press", std::to_string(*event.press) + " is not a push button");
            checked.press = button->action;
        }
        events.push_back(std::move(checked));
    }
    // Stable, so events on the same frame keep the order the session wrote them in, e.g. a set and
    // then a press at frame 30.
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.frame < b.frame; });
    return events;
}

// The tile covers the whole image from the origin, so image and tile bounds are the same
// rectangle. It is made inside play, so a surface that cannot be made is reported as a frame
// failure.
std::shared_ptr<FxImageTile> newTile(const Session& session) {
    const int32_t width = session.tileWidth(), height = session.tileHeight();
    auto surface = IOSurface::create(session.pixelFormat, width, height);
    if (!surface) throw FrameFailure("cannot make a " + std::to_string(width) + " x " + std::to_string(height) + " surface");
    const FxRect bounds{0, 0, width, height};
    return std::make_shared<FxImageTile>(std::move(surface), kMTLDefaultDeviceRegistryID, bounds, bounds,
                                         session.scaleX, session.scaleY);
}

class Run {
public:
    // apis_ shares store_, so the host APIs the principal is given read and write the same
    // parameters the session fills. store_ is declared before apis_, which keeps this
    // initialisation order valid.
    Run(const Session& session, const FxPrincipalFactory& principalClass)
        : session_(session),
          store_(std::make_shared<ParameterStore>()),
          apis_(std::make_shared<FxHostAPIManager>(store_, session.fps)),
          sources_(session.source, session.fps) {
        principal_ = principalClass(apis_);
        if (!principal_) throw SetUpFailure("the principal could not be made");
    }

    // addParametersWithError must finish before the store is checked for balance and before any
    // session value can be matched to a parameter. The output is prepared before
    // finishInitialSetup, so a bad output folder fails before the principal is told setup is done.
    void setUp() {
        NSErrorPtr error;
        std::shared_ptr<const FxProperties> properties;
        if (!principal_->properties(&properties, &error)) throw SetUpFailure("properties: " + describe(error));
        if (!principal_->addParametersWithError(&error))
            throw SetUpFailure("addParametersWithError: " + describe(error));
        if (!store_->balanced()) throw SetUpFailure("the parameter list leaves a subgroup open");
        applyParameters(session_, *store_);
        events_ = checkEvents(session_, *store_);
        prepareOutput(session_);
        if (!principal_->finishInitialSetup(&error)) throw SetUpFailure("finishInitialSetup: " + describe(error));
    }

    void showInspector() const {
        // Null when the principal does not adopt the custom view protocol.
        auto* views = dynamic_cast<FxCustomParameterViewHost_v2*>(principal_.get());
        for (const std::string& line : inspectorLines(store_->parameters(), views)) writeLineToStandardError(line);
    }

    void play() {
        // The updating line is drawn only when standard error is a terminal.
        Progress progress(session_.frames, isatty(STDERR_FILENO) == 1);
        FrameWriter writer(session_.output);
        // One source and one destination tile serve every frame: each render is complete when
        // it returns, and the destination's picture is copied out before the next frame.
        const auto source = newTile(session_);
        const auto destination = newTile(session_);
        // The sorted events are consumed by one iterator in step with the frames. Events at or
        // beyond session_.frames are never run.
        auto event = events_.begin();
        for (int64_t frame = 0; frame < session_.frames; ++frame) {
            // Between frames, as a host's run loop does: the main queue's work that is due (an
            // update alert, which holds playback until it is answered).
            dispatch_main_drain();
            const CMTime time = FxHostAPIManager::timeOfFrame(frame, session_.fps);
            // Events run before the render, so their values already hold for this frame.
            for (; event != events_.end() && event->frame == frame; ++event) runEvent(*event, time);
            try {
                renderFrame(frame, time, source, destination);
                // The picture is copied out of the shared destination before the next frame draws
                // over it.
                writer.write(frame, pictureOfSurface(*destination->ioSurface()));
            } catch (const std::exception& failure) {
                // The frames before this one are still written.
                finishWriting(writer);
                progress.finish();
                throw FrameFailure("frame " + std::to_string(frame) + ": " + failure.what());
            }
            progress.frameDone();
        }
        finishWriting(writer);
        progress.finish();
    }

private:
    // All values are stored before any parameterChanged call, so the principal sees every value of
    // the event whichever one it hears about first. A refused parameterChanged is only logged.
    void runEvent(const CheckedEvent& event, CMTime time) {
        const double frame = double(event.frame);
        for (const auto& [id, value] : event.set) store_->setValue(id, value, frame);
        for (const auto& [id, value] : event.set) {
            NSErrorPtr error;
            if (!principal_->parameterChanged(id, time, &error))
                writeLineToStandardError("parameterChanged " + std::to_string(id) + ": " + describe(error));
        }
        // The press comes after the values, so the button's action sees them.
        if (event.press) event.press();
    }

    // Marks a failure of the writer's finish with "writing the frames:", so the status reports it
    // as a frame failure.
    static void finishWriting(FrameWriter& writer) {
        try {
            writer.finish();
        } catch (const std::exception& failure) {
            throw FrameFailure(std::string("writing the frames: ") + failure.what());
        }
    }

    // The host's per-frame order: pluginState first, then the same state goes to
    // destinationImageRect, sourceTileRect and renderDestinationImage. Quality is 0, and the
    // source is drawn fresh each frame.
    void renderFrame(int64_t frame, CMTime time, const std::shared_ptr<FxImageTile>& source,
                     const std::shared_ptr<FxImageTile>& destination) {
        NSErrorPtr error;
        FxPluginState state;
        if (!principal_->pluginState(&state, time, 0, &error)) throw FrameFailure("pluginState: " + describe(error));

        sources_.draw(frame, *source->ioSurface());
        const FxImageTileList sources{source};

        FxRect destinationRect;
        if (!principal_->destinationImageRect(&destinationRect, sources, destination, state, time, &error))
            throw FrameFailure("destinationImageRect: " + describe(error));
        FxRect sourceRect;
        if (!principal_->sourceTileRect(&sourceRect, 0, sources, destination->tilePixelBounds(), destination, state,
                                        time, &error))
            throw FrameFailure("sourceTileRect: " + describe(error));
        if (!principal_->renderDestinationImage(destination, sources, state, time, &error))
            throw FrameFailure(describe(error));
    }

    // A reference: the ClipPlayer's session outlives Run, which lives only inside ClipPlayer::run.
    const Session& session_;
    std::shared_ptr<ParameterStore> store_;
    std::shared_ptr<FxHostAPIManager> apis_;
    SourcePictures sources_;
    std::shared_ptr<FxTileableEffect> principal_;
    std::vector<CheckedEvent> events_;
};

}  // namespace

// Escaped as a single line, so a text with line breaks or control characters stays on one line of
// standard error.
void writeLineToStandardError(std::string_view line) {
    // Inspector lines and error lines carry a session's texts and file names.
    writeToStandardError(escapeForTerminal(line, TerminalLines::Single) + '\n');
}

std::string endOfRunWaitLine(std::chrono::milliseconds limit) {
    // Rounded up to whole seconds: 1500 ms reads "at most 2 s".
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(limit).count();
    return "waiting for the update check (at most " + std::to_string(seconds) + " s)";
}

ClipPlayer::ClipPlayer(Session session, FxPrincipalFactory principalClass, std::chrono::milliseconds endOfRunLimit)
    : session_(std::move(session)), principalClass_(std::move(principalClass)), endOfRunLimit_(endOfRunLimit) {}

// The deadline counts from now. The waiting line is written only when concurrent work is still
// pending.
void ClipPlayer::finishPendingWork(int status) const {
    const dispatch_time_t deadline =
        dispatch_time(DISPATCH_TIME_NOW, std::chrono::duration_cast<std::chrono::nanoseconds>(endOfRunLimit_).count());
    if (dispatch_concurrent_work_pending()) writeLineToStandardError(endOfRunWaitLine(endOfRunLimit_));
    if (dispatch_main_run_until(deadline)) return;
    // A check that has not answered by now has given up or never will: the program ends
    // without it. Its thread may still be inside the URL loading, so no static destructor runs.
    std::fflush(stdout);
    // _Exit skips atexit handlers and static destructors, so stdout is flushed by hand first.
    std::_Exit(status);
}

int ClipPlayer::run() {
    // Optional so that constructing Run happens inside the try, where a SetUpFailure from the
    // constructor is caught.
    std::optional<Run> run;
    int status = kPlayed;
    try {
        run.emplace(session_, principalClass_);
        run->setUp();
        run->showInspector();
    } catch (const SessionError& failure) {
        writeLineToStandardError(std::string("session: ") + failure.what());
        status = kSetUpFailed;
    } catch (const std::exception& failure) {
        writeLineToStandardError(std::string("set-up failed: ") + failure.what());
        status = kSetUpFailed;
    }
    // The clip plays only when set-up succeeded, which also guarantees run holds a value.
    if (status == kPlayed) {
        try {
            run->play();
        } catch (const std::exception& failure) {
            writeLineToStandardError(failure.what());
            status = kFrameFailed;
        }
    }
    // Update checks still running and the alerts they schedule finish before the process ends.
    finishPendingWork(status);
    return status;
}
