// The folder the host writes a session's frames into.
#pragma once

#include "FxHost/Session.h"

// Makes the session's output folder ready for its frames, or raises SessionError naming
// "output": the folder is made when missing; it must be writable (tried with a file made and
// removed), must not be where a source picture lies (links resolved), and may hold only this
// program's frames and its writer's temporary files, which are then removed. Anything else in
// it (another file, or a frame-named file without this program's "Software" text) is refused
// before anything is removed.
void prepareOutput(const Session& session);
