// Shapes UTF-8 text left to right at a width and reports the bounds of the shaped text.
#pragma once

#include <memory>

namespace qw::draw {

class FontManager;

class Shaper {
public:
    // A shaper whose font fallback is `fonts`, or null when it cannot be made.
    static std::unique_ptr<Shaper> make(std::shared_ptr<FontManager> fonts);

    ~Shaper();
    Shaper(const Shaper&) = delete;
    Shaper& operator=(const Shaper&) = delete;

private:
    explicit Shaper(std::shared_ptr<FontManager> fonts);
    std::shared_ptr<FontManager> fonts_;
};

}  // namespace qw::draw
