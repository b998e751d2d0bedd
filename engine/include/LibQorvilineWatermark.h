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

// Track names by parameter. An inline variable: the engine library and every program that
// includes this header define it, and the dynamic linker binds all of them (and the guard of
// its one-time construction) to a single definition, so one table exists per process.
inline const std::unordered_map<WatermarkParam, std::string> ParamNames = {
    {WatermarkParam::FontSize, "fontSize"},
    {WatermarkParam::Width, "width"},
    {WatermarkParam::Height, "height"},
    {WatermarkParam::Opacity, "opacity"},
    {WatermarkParam::LetterSpacing, "letterSpacing"},
    {WatermarkParam::Layout, "layout"},
    {WatermarkParam::BlobSpacing, "blobSpacing"},
    {WatermarkParam::FontSizeScale, "fontSizeScale"},
    {WatermarkParam::BlobOffsetFactor, "blobOffsetFactor"},
    {WatermarkParam::PosX, "posX"},
    {WatermarkParam::PosY, "posY"},
    {WatermarkParam::Rotation, "rotation"},
    {WatermarkParam::StrokeWidth, "strokeWidth"},
    {WatermarkParam::StrokeColor, "strokeColor"},
    {WatermarkParam::FontSizeScaleSwings, "fontSizeScaleSwings"},
};

// Straight (not premultiplied) colour; drawn as ARGB (a << 24) | (r << 16) | (g << 8) | b.
struct WatermarkColor {
    uint8_t r, g, b, a;
};

class LibQorvilineWatermarkImpl;

class LibQorvilineWatermark {
public:
    std::string text = "我的水印";
    std::string fontName = "PingFang SC";
    float fontSize = 0;
    int32_t width = 480;
    int32_t height = 320;
    WatermarkColor color{};
    float opacity = 0;
    float letterSpacing = 5.0f;
    int32_t layout = 2;
    float blobSpacing = 10.0f;
    float fontSizeScale = 1.0f;
    float blobOffsetFactor = 0.5f;
    float posX = 0.5f;
    float posY = 0.5f;
    float rotation = 0;  // degrees
    float strokeWidth = 0;
    WatermarkColor strokeColor{};
    float speed = 1.0f;
    int32_t frame = 0;
    std::unique_ptr<LibQorvilineWatermarkImpl> impl;
    std::vector<uint8_t> pixels;  // BGRA, premultiplied, rows of width x 4 bytes
    float lastSpeed = -1.0f;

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
