// A program started with standard input, output or error closed would hand those numbers to the
// first files it opens, and its console lines would then land inside them (a frame, a property
// list). Each program's platform entry calls this before it opens anything.
//
//   reopenClosedStandardDescriptors();   // 0, 1 and 2 are open afterwards
#pragma once

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed (read-only for 0, write-only
// for 1 and 2). Returns false when one of them could not be opened.
bool reopenClosedStandardDescriptors();
