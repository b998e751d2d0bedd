// The effect's parameter list as one table: 27 parameters (and the two subgroup ends) in the
// order the inspector shows them. IDs, names and defaults of the value parameters come from the
// parameter record; the others are fixed here.
//
//   declareParameters(*creationAPI, record, {[&] { checkForUpdates(); }, [&] { openMoreApps(); }});
#pragma once

#include <functional>

#include "FxMyParaameter.h"

class FxParameterCreationAPI_v5;

// The principal's two push-button actions.
struct ParameterActions {
    std::function<void()> checkForUpdates;
    std::function<void()> morePlugIns;
};

// Creates every parameter of the table through `create`, reading IDs, names and defaults from
// `record`. The results of the creation calls are not inspected.
void declareParameters(FxParameterCreationAPI_v5& create, const FxMyParaameter& record,
                       const ParameterActions& actions);
