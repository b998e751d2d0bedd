#include "AppKit/NSFont.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
struct ObjectSetDeleter {
    void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

const FcChar8* fc(const std::string& s) { return reinterpret_cast<const FcChar8*>(s.c_str()); }

std::string stringOf(const FcPattern* face, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(face, object, 0, &value) != FcResultMatch || value == nullptr) return {};
    return reinterpret_cast<const char*>(value);
}

std::vector<std::string> familiesOf(const FcPattern* face) {
    std::vector<std::string> families;
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(face, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
        families.emplace_back(reinterpret_cast<const char*>(value));
    }
    return families;
}

// The first installed face whose `object` (PostScript name or full name) is `name`.
Pattern listFirst(const char* object, const std::string& name) {
    const Pattern query(FcPatternCreate());
    FcPatternAddString(query.get(), object, fc(name));
    const std::unique_ptr<FcObjectSet, ObjectSetDeleter> wanted(
        FcObjectSetBuild(FC_FAMILY, FC_POSTSCRIPT_NAME, FC_FULLNAME, nullptr));
    const std::unique_ptr<FcFontSet, FontSetDeleter> found(
        FcFontList(nullptr, query.get(), wanted.get()));
    if (!found || found->nfont == 0) return nullptr;
    return Pattern(FcPatternDuplicate(found->fonts[0]));
}

Pattern substitutedFamily(const std::string* family) {
    Pattern pattern(FcPatternCreate());
    if (family != nullptr) FcPatternAddString(pattern.get(), FC_FAMILY, fc(*family));
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    return pattern;
}

// Whether the configuration has rules of its own for `name` (aliases such as "Helvetica" ->
// "TeX Gyre Heros", "Arial", ...). A name it does not know only gets the families that every
// request gets, so its substituted list is the name followed by the list of a request with no
// family at all.
bool configurationNames(const Pattern& substituted) {
    const std::vector<std::string> forName = familiesOf(substituted.get());
    const std::vector<std::string> forNothing = familiesOf(substitutedFamily(nullptr).get());
    return !(forName.size() == forNothing.size() + 1 &&
             std::equal(forNothing.begin(), forNothing.end(), forName.begin() + 1));
}

// Family names compare as fontconfig compares them: ASCII case and blanks do not count.
std::string familyKey(const std::string& family) {
    std::string key;
    for (const char c : family) {
        if (c == ' ') continue;
        key.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return key;
}

// The face fontconfig picks for `name` as a family, when that face carries the family name or
// the configuration substitutes for the name; nothing when the pick is only the generic fallback.
Pattern matchFamily(const std::string& name) {
    const Pattern request = substitutedFamily(&name);
    const bool named = configurationNames(request);
    FcDefaultSubstitute(request.get());
    FcResult result = FcResultNoMatch;
    Pattern face(FcFontMatch(nullptr, request.get(), &result));
    if (!face) return nullptr;
    if (named) return face;
    const std::string wanted = familyKey(name);
    for (const std::string& family : familiesOf(face.get())) {
        if (familyKey(family) == wanted) return face;
    }
    return nullptr;
}

}  // namespace

NSFont::NSFont(std::string familyName, std::string fontName, double pointSize)
    : familyName_(std::move(familyName)), fontName_(std::move(fontName)), pointSize_(pointSize) {}

namespace {

// Family and PostScript name of the face found for a name; nothing when none is.
using Found = std::optional<std::pair<std::string, std::string>>;

Found lookUp(const std::string& name) {
    Pattern face = listFirst(FC_POSTSCRIPT_NAME, name);
    if (!face) face = listFirst(FC_FULLNAME, name);
    if (!face) face = matchFamily(name);
    if (!face) return std::nullopt;
    return std::make_pair(stringOf(face.get(), FC_FAMILY), stringOf(face.get(), FC_POSTSCRIPT_NAME));
}

// The effect asks for its font by name on every frame, and a lookup walks the whole font list:
// answers are kept for the life of the process (the installed fonts do not change under a running
// effect). Bounded, so that a caller cycling through names cannot grow it without end.
class LookupCache {
public:
    Found find(const std::string& name) {
        {
            const std::lock_guard lock(mutex_);
            if (const auto it = found_.find(name); it != found_.end()) return it->second;
        }
        Found found = lookUp(name);
        const std::lock_guard lock(mutex_);
        if (found_.size() >= kMaxNames) found_.clear();
        found_.emplace(name, found);
        return found;
    }

private:
    static constexpr size_t kMaxNames = 256;
    std::mutex mutex_;
    std::map<std::string, Found> found_;
};

}  // namespace

std::optional<NSFont> NSFont::fontWithName(const std::string& name, double size) {
    // fontconfig takes C strings: a name with a NUL in it would be looked up cut short.
    if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;

    static LookupCache cache;
    const Found found = cache.find(name);
    if (!found) return std::nullopt;
    return NSFont(found->first, found->second, size);
}
