/*
 * Fills a parameter record from the host by walking one static list of reads and visiting each
 * with a Reader bound to the host, the time and the record. The alternative type of each read
 * picks the host call, and its two member pointers name the value to fill and the member holding
 * that parameter's ID. Most reads start from the record's current value, so a host that writes
 * nothing leaves the default in place. The font and colour reads start from their own values
 * instead.
 */
#include "StateCapture.h"

#include <variant>
#include <vector>

#include "FxPlug/FxParameterRetrievalAPI_v6.h"
#include "ParameterMember.h"

namespace {

using R = FxMyParaameter;

// One read: the host call (the kind) and the record members it fills.
struct TextRead : ParameterMember<std::string> {};   // no time
struct FontRead : ParameterMember<std::string> {};
struct IntRead : ParameterMember<uint32_t> {};
struct FloatRead : ParameterMember<double> {};
struct ColourRead : ParameterMember<FxMyColor> {};

using StateRead = std::variant<TextRead, FontRead, IntRead, FloatRead, ColourRead>;

// The reads in the order the host sees them.
const std::vector<StateRead>& stateReads() {
    // Built once, on the first call, and shared by every later capture; the list's order is the
    // order in which the host calls are made.
    static const std::vector<StateRead> reads = {
        TextRead{{&R::text, &R::text_ID}},
        IntRead{{&R::fontSize, &R::fontSize_ID}},
        IntRead{{&R::posXType, &R::posXType_ID}},
        IntRead{{&R::posYType, &R::posYType_ID}},
        IntRead{{&R::rotationType, &R::rotationType_ID}},
        IntRead{{&R::fontSizeScaleSwings, &R::fontSizeScaleSwings_ID}},
        FloatRead{{&R::speed, &R::speed_ID}},
        FloatRead{{&R::posY, &R::posY_ID}},
        FloatRead{{&R::posX, &R::posX_ID}},
        FloatRead{{&R::opacity, &R::opacity_ID}},
        IntRead{{&R::layout, &R::layout_ID}},
        ColourRead{{&R::skinColor, &R::skinColor_ID}},
        FontRead{{&R::fonttype, &R::fonttype_ID}},
        FloatRead{{&R::letterSpacing, &R::letterSpacing_ID}},
        FloatRead{{&R::blobSpacing, &R::blobSpacing_ID}},
        FloatRead{{&R::fontSizeScale, &R::fontSizeScale_ID}},
        FloatRead{{&R::blobOffsetFactor, &R::blobOffsetFactor_ID}},
        FloatRead{{&R::rotation, &R::rotation_ID}},
        FloatRead{{&R::strokeWidth, &R::strokeWidth_ID}},
        ColourRead{{&R::strokeColor, &R::strokeColor_ID}},
    };
    return reads;
}

struct Reader {
    FxParameterRetrievalAPI_v6& host;
    CMTime time;
    R& record;

    // The getter takes no time, so the text is read the same at every frame; the current member
    // seeds the call.
    void operator()(const TextRead& read) const {
        std::string text = read.valueIn(record);
        host.getStringParameterValue(&text, read.idIn(record));
        record.*read.value = std::move(text);
    }
    // The name starts absent rather than from the record, so a host that names no font replaces
    // any default with an absent value.
    void operator()(const FontRead& read) const {
        std::optional<std::string> name;
        host.getFontName(&name, read.idIn(record), time);
        record.*read.value = std::move(name);
    }
    // The host's signed integer lands in the unsigned member bit for bit.
    void operator()(const IntRead& read) const {
        // Seeding with the member's own bits keeps the default when the host writes nothing; a
        // host value of -1 is stored as 4294967295.
        int32_t value = static_cast<int32_t>(read.valueIn(record));
        host.getIntValue(&value, read.idIn(record), time);
        record.*read.value = static_cast<uint32_t>(value);
    }
    // Seeded from the member, so an unwritten value stays the default.
    void operator()(const FloatRead& read) const {
        double value = read.valueIn(record);
        host.getFloatValue(&value, read.idIn(record), time);
        record.*read.value = value;
    }
    // Components the host leaves alone stay opaque red.
    void operator()(const ColourRead& read) const {
        double red = 1, green = 0, blue = 0, alpha = 1;
        host.getRedValue(&red, &green, &blue, &alpha, read.idIn(record), time);
        // The whole member is replaced, so the record's previous colour never survives this read.
        record.*read.value = FxMyColor{red, green, blue, alpha};
    }
};

}  // namespace

FxMyParaameter captureParameters(FxParameterRetrievalAPI_v6& retrieval, CMTime time) {
    FxMyParaameter record = FxMyParaameter::defaultParameters();
    // The reader holds references to the host and the record, so it must not outlive this call.
    const Reader reader{retrieval, time, record};
    // std::visit picks the Reader overload that matches each read's alternative.
    for (const StateRead& read : stateReads()) std::visit(reader, read);
    return record;
}
