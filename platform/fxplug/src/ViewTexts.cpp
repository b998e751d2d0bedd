#include "FxHost/ViewTexts.h"

std::vector<std::string> viewTexts(const NSView&) { return {}; }
