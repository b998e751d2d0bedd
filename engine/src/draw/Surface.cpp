#include "draw/Surface.h"

namespace qw::draw {

Surface::Surface(int width, int height) : width_(width), height_(height) {}
Surface::~Surface() = default;

}  // namespace qw::draw
