// The texts a view shows: the string values of the text fields and the titles of the buttons
// in its view tree, depth first in subview order.
#pragma once

#include <string>
#include <vector>

class NSView;

std::vector<std::string> viewTexts(const NSView& view);
