// The texts a view shows: the string values of the text fields in its view tree that are not
// empty, depth first in subview order.
#pragma once

#include <string>
#include <vector>

class NSView;

std::vector<std::string> viewTexts(const NSView& view);
