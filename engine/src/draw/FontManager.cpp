#include "draw/FontManager.h"

#include <fontconfig/fontconfig.h>

namespace qw::draw {

struct FontManager::State {
    FcConfig* config = nullptr;
    ~State() {
        if (config) FcConfigDestroy(config);
    }
};

FontManager::FontManager(std::unique_ptr<State> state) : state_(std::move(state)) {}
FontManager::~FontManager() = default;

std::shared_ptr<FontManager> FontManager::create() {
    auto state = std::make_unique<State>();
    state->config = FcInitLoadConfigAndFonts();
    if (!state->config) return nullptr;
    return std::shared_ptr<FontManager>(new FontManager(std::move(state)));
}

}  // namespace qw::draw
