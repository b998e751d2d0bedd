// The engine's font manager: installed font families by name (fontconfig), with fallback for
// characters the chosen family lacks (CJK, colour emoji). Shared by the paragraphs and the shaper.
#pragma once

#include <memory>

namespace qw::draw {

class FontManager {
public:
    // The manager over all installed font families, or null when fontconfig cannot be set up.
    static std::shared_ptr<FontManager> create();

    ~FontManager();
    FontManager(const FontManager&) = delete;
    FontManager& operator=(const FontManager&) = delete;

    // The library objects behind the manager; only the drawing module looks inside.
    struct State;
    State& state() const { return *state_; }

private:
    explicit FontManager(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace qw::draw
