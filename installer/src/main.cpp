// The installer application's entry point: the platform's application main function loads the
// main interface, creates the delegate and runs the event loop; it does not come back.
#include "AppKit/NSApplication.h"

int main(int argc, char** argv) { return NSApplicationMain(argc, argv); }
