// The watermark engine's facade: the watermark's current values, its animation tracks
// and the renderer that draws one frame into a BGRA pixel buffer.
//
// Typical use (the effect service's bridge does exactly this once per frame):
//
//   LibQorvilineWatermark engine;                       // throws if fonts cannot be served
//   LibQorvilineWatermark::fromJsonString(Presets::getPresetJson("飘动"), engine);
//   engine.setValue("width", 1920);
//   engine.setValue("height", 1080);
//   engine.text = "@Qorvi";
//   engine.frame = 42;
//   engine.render();                                    // picture is left in engine.pixels
//   const uint8_t* bgra = engine.pixels.data();         // width x height x 4, premultiplied
//
// The public data members are the contract with the effect service, which reads and writes
// them directly: keep their names, types and order.
#pragma once

#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

enum class WatermarkParam : int32_t {
    FontSize = 0,
    Width = 1,
    Height = 2,
    Opacity = 3,
    LetterSpacing = 4,
    Layout = 5,
    BlobSpacing = 6,
    FontSizeScale = 7,
    BlobOffsetFactor = 8,
    PosX = 9,
    PosY = 10,
    Rotation = 11,
    StrokeWidth = 12,
    StrokeColor = 13,
    FontSizeScaleSwings = 14,
};

// Straight (not premultiplied) colour; drawn as ARGB (a << 24) | (r << 16) | (g << 8) | b.
struct WatermarkColor {
    uint8_t r, g, b, a;
};

class LibQorvilineWatermarkImpl;

class LibQorvilineWatermark {
public:
    std::string text = "我的水印";          // UTF-8, drawn up to its first zero byte
    std::string fontName = "PingFang SC";   // one font family name
    float fontSize = 0;                     // pixels, before fontSizeScale; 0 or below draws nothing
    int32_t width = 480;                    // output width in pixels, 1 to 32767
    int32_t height = 320;                   // output height in pixels, 1 to 32767
    WatermarkColor color{};                 // fill colour, bytes 0..255
    float opacity = 0;                      // 0..1, of the whole mark
    float letterSpacing = 5.0f;             // pixels added between letters
    int32_t layout = 2;                     // 0 one mark, 1 one row, 2 grid; others one mark
    float blobSpacing = 10.0f;              // pixels added to the step between repeated marks
    float fontSizeScale = 1.0f;             // factor on fontSize
    float blobOffsetFactor = 0.5f;          // shift of every odd grid row, in grid steps
    float posX = 0.5f;                      // fraction of the width, 0..1
    float posY = 0.5f;                      // fraction of the height, 0..1
    float rotation = 0;                     // degrees (the track holds turns)
    float strokeWidth = 0;                  // outline width in pixels; 0 no outline
    WatermarkColor strokeColor{};           // outline colour, bytes 0..255 (alpha from opacity)
    float speed = 1.0f;                     // speed of the position motions, 0..1
    int32_t frame = 0;                      // frame index that render() draws
    std::unique_ptr<LibQorvilineWatermarkImpl> impl;
    std::vector<uint8_t> pixels;            // BGRA, premultiplied, rows of width x 4 bytes
    float lastSpeed = -1.0f;                // speed setSpeed applied last; -1 none yet

    // Throws std::runtime_error when the font manager or the text shaper cannot be made.
    LibQorvilineWatermark();
    ~LibQorvilineWatermark();
    LibQorvilineWatermark(const LibQorvilineWatermark&) = delete;
    LibQorvilineWatermark& operator=(const LibQorvilineWatermark&) = delete;

    void initLibQorvilineWatermarkImpl();

    // Evaluates the tracks at `frame` into the public members (each function track advances one step).
    void syncFromAnimSet(int frame);
    // Applies an animation speed to the position motions, unless it equals the speed applied last.
    void setSpeed(double speed);
    // Rebuilds the motion of track `name` with a new speed; static and keyframed tracks are left alone.
    void setSpeed(std::string name, double speed);

    void setValue(std::string name, double value);
    void setAnimatedValue(std::string name, std::string funcName, double speed);
    std::string getAnimatedFuncName(std::string name);
    static std::vector<std::string> getAvailableAnimationFunctions();
    static std::vector<std::string> getALLPresets_name();

    void setStrokeWidth(float width);
    void setStrokeColor(WatermarkColor color);
    void setLayoutType(int layout);
    void setFont(const std::string& family);

    // Draws the current frame into `pixels`; always returns an empty vector.
    std::vector<uint8_t> render();
    // Second renderer: sizes the row layout by the shaped text's bounds; always returns an empty vector.
    std::vector<uint8_t> test();

    std::string toJsonString() const;
    static void fromJsonString(const std::string& json, LibQorvilineWatermark& target);
    static void fromJsonString_Presets_name(const std::string& name, LibQorvilineWatermark& target);
};

// How syncFromAnimSet stores a track's value into its member.
enum class WatermarkMirror {
    None,            // no member: the renderer reads the track itself, or the name is a plain member's
    Truncated,       // to int32_t toward zero, saturating at the limits (a NaN gives 0)
    Single,          // to single precision
    TurnsToDegrees,  // value x 360 in double precision, then to single precision
};

// One row per value of the engine that has a track name: its parameter and name, the static
// track a new engine object starts with (if any), and the member that evaluation fills. ParamNames,
// the constructor's tracks and syncFromAnimSet all read this table, each in its own order: the
// table lists them in the one order that keeps both the constructor's and syncFromAnimSet's
// (which also fixes the order of the motions' random draws).
struct WatermarkValue {
    WatermarkParam param;
    const char* name;
    bool startsStatic;     // the constructor makes a static track of `initial`
    double initial;
    WatermarkMirror mirror;
    int32_t LibQorvilineWatermark::*intMember;  // Truncated
    float LibQorvilineWatermark::*floatMember;  // Single, TurnsToDegrees
};

// clang-format off
inline constexpr WatermarkValue kWatermarkValues[] = {
    //  parameter                              name                   static initial  mirror                              member
    {WatermarkParam::Width,               "width",               true,  400,   WatermarkMirror::Truncated,      &LibQorvilineWatermark::width,  nullptr},
    {WatermarkParam::Height,              "height",              true,  300,   WatermarkMirror::Truncated,      &LibQorvilineWatermark::height, nullptr},
    {WatermarkParam::FontSize,            "fontSize",            true,  40,    WatermarkMirror::Single,         nullptr, &LibQorvilineWatermark::fontSize},
    {WatermarkParam::Opacity,             "opacity",             true,  0.28f, WatermarkMirror::Single,         nullptr, &LibQorvilineWatermark::opacity},
    {WatermarkParam::PosX,                "posX",                true,  0.5,   WatermarkMirror::Single,         nullptr, &LibQorvilineWatermark::posX},
    {WatermarkParam::PosY,                "posY",                true,  0.5,   WatermarkMirror::Single,         nullptr, &LibQorvilineWatermark::posY},
    {WatermarkParam::Rotation,            "rotation",            true,  0,     WatermarkMirror::TurnsToDegrees, nullptr, &LibQorvilineWatermark::rotation},
    {WatermarkParam::LetterSpacing,       "letterSpacing",       true,  0,     WatermarkMirror::Single,         nullptr, &LibQorvilineWatermark::letterSpacing},
    {WatermarkParam::BlobSpacing,         "blobSpacing",         false, 0,     WatermarkMirror::Single,         nullptr, &LibQorvilineWatermark::blobSpacing},
    {WatermarkParam::BlobOffsetFactor,    "blobOffsetFactor",    false, 0,     WatermarkMirror::Single,         nullptr, &LibQorvilineWatermark::blobOffsetFactor},
    {WatermarkParam::FontSizeScale,       "fontSizeScale",       true,  1,     WatermarkMirror::Single,         nullptr, &LibQorvilineWatermark::fontSizeScale},
    {WatermarkParam::StrokeWidth,         "strokeWidth",         true,  0,     WatermarkMirror::Single,         nullptr, &LibQorvilineWatermark::strokeWidth},
    {WatermarkParam::FontSizeScaleSwings, "fontSizeScaleSwings", true,  0,     WatermarkMirror::None,           nullptr, nullptr},
    {WatermarkParam::Layout,              "layout",              false, 0,     WatermarkMirror::None,           nullptr, nullptr},
    {WatermarkParam::StrokeColor,         "strokeColor",         false, 0,     WatermarkMirror::None,           nullptr, nullptr},
};
// clang-format on

// Track names by parameter, inserted in the order of the parameters' values. An inline variable:
// the engine library and every program that includes this header define it, and the dynamic
// linker binds all of them (and the guard of its one-time construction) to a single definition,
// so one table exists per process.
inline const std::unordered_map<WatermarkParam, std::string> ParamNames = [] {
    std::unordered_map<WatermarkParam, std::string> names;
    names.max_load_factor(1.0f);
    for (int32_t value = 0; value < static_cast<int32_t>(std::size(kWatermarkValues)); ++value)
        for (const WatermarkValue& row : kWatermarkValues)
            if (static_cast<int32_t>(row.param) == value) names.emplace(row.param, row.name);
    return names;
}();
