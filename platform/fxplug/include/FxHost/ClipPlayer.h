// The host's run of one session through one principal: set-up calls, the session's parameter
// values, the inspector on standard error, then every frame (events, plug-in state, render)
// with the destination frames written as PNG files, progress on standard error, and at the end
// the main queue's remaining work (update checks and their alerts).
//
//   ClipPlayer player(readSessionFile("clip.json"), *FxPrincipal::principalClassNamed("QorviWatermarkPlugIn"));
//   int status = player.run();   // 0 played, 1 a frame failed, 2 the session or set-up failed
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "Foundation/StandardOutput.h"
#include "FxHost/Session.h"
#include "FxPlug/FxPrincipal.h"

class ClipPlayer {
public:
    static constexpr int kPlayed = 0;
    static constexpr int kFrameFailed = 1;
    static constexpr int kSetUpFailed = 2;

    ClipPlayer(Session session, FxPrincipalFactory principalClass);

    // Plays the clip; every problem is reported on standard error as one line.
    int run();

private:
    Session session_;
    FxPrincipalFactory principalClass_;
};

// Writes one line to standard error whole (a line feed is added), as writeToStandardError writes
// text.
void writeLineToStandardError(std::string_view line);
