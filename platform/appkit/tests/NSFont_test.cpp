/*
 * Tests font lookup by name against the machine's fontconfig. Installed faces are found by family,
 * PostScript name or full name. Names that the configuration substitutes resolve to whatever
 * fontconfig itself picks. Unknown, empty or NUL-bearing names find nothing, and the requested
 * size is kept.
 */
#include "AppKit/NSFont.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <string>


namespace {

// What fontconfig itself picks for a family request, to compare the substitute against without
// depending on which fonts this machine happens to have.
std::string fontconfigPick(const std::string& family) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Applies the configuration's substitutions and defaults, as a real match does, so the pick is
    // what fontconfig would give.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* face = FcFontMatch(nullptr, pattern, &result);
    FcChar8* name = nullptr;
    std::string pick;
    if (face && FcPatternGetString(face, FC_FAMILY, 0, &name) == FcResultMatch) {
        pick = reinterpret_cast<const char*>(name);
    }
    // FcFontMatch can return null. The family name points into `face`, so it is copied into `pick`
    // before both patterns are freed.
    if (face) FcPatternDestroy(face);
    FcPatternDestroy(pattern);
    // Empty when nothing matched.
    return pick;
}

struct FoundCase {
    const char* what;
    std::string name;
    std::string family;
    std::string postScriptName;
};

}  // namespace

TEST(NSFont, FindsInstalledFacesByPostScriptNameFullNameOrFamily) {
    // Names vary in case and blanks and may be PostScript or full names; family and PostScript
    // name are what the found face reports.
    const FoundCase cases[] = {
        {"family", "DejaVu Sans", "DejaVu Sans", "DejaVuSans"},
        {"family, other case and blanks", "dejavusans", "DejaVu Sans", "DejaVuSans"},
        {"PostScript name of a bold face", "DejaVuSans-Bold", "DejaVu Sans", "DejaVuSans-Bold"},
        {"full name of a face", "DejaVu Serif Bold Italic", "DejaVu Serif", "DejaVuSerif-BoldItalic"},
        {"condensed face reports its main family", "DejaVuSansCondensed", "DejaVu Sans",
         "DejaVuSansCondensed"},
        {"CJK family", "Noto Sans CJK SC", "Noto Sans CJK SC", "NotoSansCJKsc-Regular"},
        {"CJK bold face", "NotoSansCJKsc-Bold", "Noto Sans CJK SC", "NotoSansCJKsc-Bold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto font = NSFont::fontWithName(c.name, 12);
        ASSERT_TRUE(font.has_value());
        EXPECT_EQ(font->familyName(), c.family);
        EXPECT_EQ(font->fontName(), c.postScriptName);
        EXPECT_EQ(font->pointSize(), 12);
    }
}

TEST(NSFont, NamesTheConfigurationSubstitutesResolveToTheSubstitute) {
    for (const std::string name : {"Helvetica", "Times", "Courier", "Arial"}) {
        SCOPED_TRACE(name);
        const auto font = NSFont::fontWithName(name, 12);
        ASSERT_TRUE(font.has_value());
        // Compares against fontconfig's own pick, since the substitute depends on the fonts
        // installed.
        EXPECT_EQ(font->familyName(), fontconfigPick(name));
    }
}

TEST(NSFont, NamesWithoutFaceOrSubstituteFindNothing) {
    const std::string cases[] = {
        "NoSuchFontXYZ",
        "PingFang SC",  // a macOS family that neither the fonts nor the configuration know
        "DejaVu Sans Bold Italic Extra",
        "",
        std::string("DejaVu Sans\0junk", 16),
    };
    for (const auto& name : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(NSFont::fontWithName(name, 12).has_value());
    }
}

TEST(NSFont, KeepsTheRequestedSize) {
    EXPECT_EQ(NSFont::fontWithName("DejaVu Sans", 30.5)->pointSize(), 30.5);
}
