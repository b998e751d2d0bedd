// The host's run of one session through one principal: set-up calls, the session's parameter
// values, the inspector on standard error, then every frame (events, plug-in state, render)
// with the destination frames written as PNG files, progress on standard error. The main
// queue's due work (an update check's alert) runs between frames, as a host's run loop runs it;
// playback waits while an alert waits for its answer. At the end the player waits for update
// checks still running and their alerts, at most `endOfRunLimit` from the end of the clip; past
// that it flushes standard output and ends the process at once with the clip's status.
//
//   ClipPlayer player(readSessionFile("clip.json"), *FxPrincipal::principalClassNamed("QorviWatermarkPlugIn"));
//   int status = player.run();   // 0 played, 1 a frame failed (or, from the dispatch, no thread
//                                // could be started), 2 the session or set-up failed
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "Foundation/NSURLLoading.h"
#include "Foundation/StandardOutput.h"
#include "FxHost/Session.h"
#include "FxPlug/FxPrincipal.h"

class ClipPlayer {
public:
    static constexpr int kPlayed = 0;
    static constexpr int kFrameFailed = 1;
    static constexpr int kSetUpFailed = 2;

    // An update check gives up after the URL loading time limit: the end of the run waits no
    // longer than that.
    static constexpr std::chrono::milliseconds kEndOfRunLimit = kURLLoadingTimeout;

    ClipPlayer(Session session, FxPrincipalFactory principalClass,
               std::chrono::milliseconds endOfRunLimit = kEndOfRunLimit);

    // Plays the clip; every problem is reported on standard error as one line.
    int run();

private:
    // Runs the main queue until nothing is left or the limit passes.
    void finishPendingWork(int status) const;

    Session session_;
    FxPrincipalFactory principalClass_;
    std::chrono::milliseconds endOfRunLimit_;
};

// "waiting for the update check (at most 60 s)"
std::string endOfRunWaitLine(std::chrono::milliseconds limit);

// Writes one line to standard error whole (a line feed is added), as writeToStandardError writes
// text; controls in it are escaped (escapeForTerminal), so it stays one line.
void writeLineToStandardError(std::string_view line);
