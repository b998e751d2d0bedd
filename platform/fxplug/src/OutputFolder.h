// The folder the host writes a session's frames into.
#pragma once

#include "FxHost/Session.h"

// Makes the session's output folder ready for its frames, or raises SessionError naming
// "output".
void prepareOutput(const Session& session);
