// The service's shader functions, which live in the default library of the service bundle:
// "watermarkOverlay" (compute), "vertexShader" and "fragmentShader" (the render pass), and the
// vertex layout that the render pass hands to "vertexShader".
#pragma once

#include <memory>
#include <string>

class NSBundle;

// One corner of the quad: pixels from the centre of the destination tile (x right, y up), and
// the texture coordinate with (0, 0) at the texture's top left.
struct Vertex2D {
    float position[2];
    float textureCoordinate[2];
};
static_assert(sizeof(Vertex2D) == 16, "the shaders read 16-byte vertices");

// The bundle that holds QorviWatermarkPlugIn (the service bundle), whose default library holds
// the shaders. Nothing when it cannot be found.
std::shared_ptr<NSBundle> serviceBundle();

// Registers the three functions with the default library of the bundle at `bundlePath` (again
// and again is harmless).
void registerWatermarkShaders(const std::string& bundlePath);
