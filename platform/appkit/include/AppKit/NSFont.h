// Fonts by name, as the platform's font lookup finds them (installed fonts through fontconfig).
//
//   if (auto font = NSFont::fontWithName("DejaVuSans-Bold", 12)) {
//       font->familyName();                             // "DejaVu Sans"
//   }
#pragma once

#include <optional>
#include <string>

class NSFont {
public:
    // The installed face whose PostScript name, full name or family is `name`; otherwise the face
    // that the font configuration substitutes for `name` when it knows that name (the way
    // "Helvetica" resolves on a system without Helvetica). Nothing when neither exists.
    static std::optional<NSFont> fontWithName(const std::string& name, double size);

    const std::string& familyName() const { return familyName_; }
    // The face's PostScript name.
    const std::string& fontName() const { return fontName_; }
    double pointSize() const { return pointSize_; }

private:
    NSFont(std::string familyName, std::string fontName, double pointSize);

    std::string familyName_;
    std::string fontName_;
    double pointSize_;
};
