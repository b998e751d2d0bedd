// The per-frame state capture: the twenty value parameters read from the host at a time into a
// fresh parameter record, in a fixed order.
//
//   FxMyParaameter record = captureParameters(*retrievalAPI, time);
//   std::vector<uint8_t> state = FxMyParaameter::encodeState(record);
#pragma once

#include "CoreMedia/CMTime.h"
#include "FxMyParaameter.h"

class FxParameterRetrievalAPI_v6;

// A defaults record whose twenty value members hold what the host reports at `time` (the text
// without a time). A value the host does not write keeps the default; a font the host does not
// name leaves `fonttype` absent.
FxMyParaameter captureParameters(FxParameterRetrievalAPI_v6& retrieval, CMTime time);
