// The inspector as the host shows it on standard error: each parameter's shown name and value,
// subgroups indented under their name, popups with their chosen entry, and for a custom
// parameter the texts of the view that the principal made for it.
#pragma once

#include <string>
#include <vector>

#include "FxHost/ParameterStore.h"

class FxCustomParameterViewHost_v2;

// The inspector's lines for the parameters' values at frame 0. `views` may be null (no custom
// views then).
std::vector<std::string> inspectorLines(const std::vector<FxHostParameter>& parameters,
                                        FxCustomParameterViewHost_v2* views);
