// The Metal stand-in in one include.
#pragma once

#include "Metal/MTLCommandQueue.h"
#include "Metal/MTLComputeCommandEncoder.h"
#include "Metal/MTLDevice.h"
#include "Metal/MTLLibrary.h"
#include "Metal/MTLRenderCommandEncoder.h"
#include "Metal/MTLTexture.h"
#include "Metal/MTLTypes.h"
