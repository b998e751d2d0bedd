// Inside of a surface, for the drawing module's own files only.
#pragma once

#include <cairo.h>

#include "draw/Surface.h"

namespace qw::draw {

struct Surface::State {
    cairo_surface_t* surface = nullptr;  // owned reference

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State();
};

}  // namespace qw::draw
