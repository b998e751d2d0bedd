#include "draw/Shaper.h"

#include "draw/FontManager.h"

namespace qw::draw {

Shaper::Shaper(std::shared_ptr<FontManager> fonts) : fonts_(std::move(fonts)) {}
Shaper::~Shaper() = default;

std::unique_ptr<Shaper> Shaper::make(std::shared_ptr<FontManager> fonts) {
    if (!fonts) return nullptr;
    return std::unique_ptr<Shaper>(new Shaper(std::move(fonts)));
}

}  // namespace qw::draw
