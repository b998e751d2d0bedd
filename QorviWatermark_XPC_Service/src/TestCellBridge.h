// The effect service's only way into the watermark engine. A bridge owns one engine object and
// translates the service's values (integers, doubles, optional strings, colour channels from 0 to
// 1 and motion numbers) into the engine's tracks and members, and hands back its current values,
// the motion numbers of four tracks and its pixel buffer.
//
//   TestCellBridge bridge;                              // engine with the preset "飘动" applied
//   bridge.setPosX(0, 0.3);                             // motion number 0: a static value
//   bridge.setColor(0.7, 0, 0, 1);
//   bridge.setWidth(1920);
//   bridge.setHeight(1080);
//   bridge.setFrame(42);
//   const int32_t w = bridge.width(), h = bridge.height();
//   const uint8_t* bgra = bridge.pixelData();           // w x h x 4, owned by the engine
//
// Motion numbers: 0 is a static value, k from 1 to 9 the k-th name of
// getAvailableAnimationFunctions(). Engine failures pass through unchanged. One bridge must not
// be used by two threads at once.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LibQorvilineWatermark.h"

class TestCellBridge {
public:
    // Makes the engine object and loads the built-in preset "飘动" into it.
    TestCellBridge();
    ~TestCellBridge();
    TestCellBridge(const TestCellBridge&) = delete;
    TestCellBridge& operator=(const TestCellBridge&) = delete;

    // Absent or empty gives the text " ": the engine never gets an empty text.
    void setText(const std::optional<std::string>& text);
    std::string getText() const;
    // Sets the engine's font to the family of the font of that name; with no such font it logs
    // "无法创建字体，名称可能无效: <name>" and keeps the engine's font. Absent changes nothing.
    void setfontName(const std::optional<std::string>& name);

    void setfontSize(int32_t fontSize);
    int32_t getFontSize() const;  // truncated toward zero
    void setWidth(int32_t width);
    void setHeight(int32_t height);
    // Each evaluates the engine's tracks at frame 0 first: every motion advances one step.
    int32_t width();
    int32_t height();
    void setFrame(int32_t frame);
    void setSpeed(double speed);
    double getSpeed() const;
    void setOpacity(double opacity);
    double getOpacity() const;
    void setLetterSpacing(double letterSpacing);
    double getLetterSpacing() const;
    void setLayout(int32_t layout);  // outside 0 to 2 becomes 0
    int32_t getLayout() const;
    void setBlobSpacing(double blobSpacing);
    double getBlobSpacing() const;
    void setFontSizeScale(double fontSizeScale);
    double getFontSizeScale() const;
    void setBlobOffsetFactor(double blobOffsetFactor);
    double getBlobOffsetFactor() const;
    void setStrokeWidth(double strokeWidth);
    double getStrokeWidth() const;

    // Motion 0 makes the track a static `value`; any other motion ignores `value` and keeps a
    // running motion of the same name going. Position motions run at the engine's speed,
    // rotation and scale swings at 0.2.
    void setPosX(int32_t motion, double value);
    void setPosY(int32_t motion, double value);
    void setRotation(int32_t motion, double value);
    void setFontSizeScaleSwings(int32_t motion, double value);
    double getPosX() const;
    double getPosY() const;
    double getRotation() const;  // degrees
    int32_t getPosX_index();
    int32_t getPosY_index();
    int32_t getRotation_index();
    int32_t getFontSizeScaleSwings_index();

    // Each channel becomes the low 8 bits of trunc(channel x 255), unclamped (0.5 gives 127).
    void setColor(double r, double g, double b, double a);
    void setStrokeColor(double r, double g, double b, double a);
    // Red, green, blue, alpha as byte / 255 in single precision. The four doubles live in one
    // array per getter and thread, which the thread's next call of that getter (on any bridge)
    // overwrites: copy them at once. Other threads never touch it.
    const double* getRGBAColor() const;
    const double* getStrokeColorRGBA() const;

    // Renders the engine's frame and returns its own buffer, valid until the next render.
    const uint8_t* pixelData();
    // Loads a built-in preset (a name that is none applies "{}"); absent changes nothing.
    void fromJsonString_name(const std::optional<std::string>& name);

    static std::vector<std::string> getAvailableAnimationFunctions();
    static std::vector<std::string> getALLPresets();

    // The watermark's lengths in pixels at full size (render scale 1). The frame render gives the
    // engine these lengths times its destination's scale, and gives them here as well: a preset's
    // read-back must report the full-size values, and a font size rounded at half size cannot be
    // doubled back. They are kept as the engine holds its lengths (single precision, the font size
    // truncated), so that every scale reads back what a full-size engine would hold.
    struct FullSizeLengths {
        int32_t fontSize = 0;
        double letterSpacing = 0;
        double blobSpacing = 0;
        double strokeWidth = 0;
        bool operator==(const FullSizeLengths&) const = default;
    };
    void setFullSizeLengths(const FullSizeLengths& lengths);
    // Nothing until a frame render has given them.
    const std::optional<FullSizeLengths>& fullSizeLengths() const { return fullSizeLengths_; }

private:
    void setStatic(WatermarkParam param, double value);
    void setAnimated(WatermarkParam param, int32_t motion, double value, double speed);
    int32_t motionNumber(WatermarkParam param);

    // Lets the tests look at the engine object; the service itself never sees it.
    friend struct TestCellBridgeProbe;

    std::unique_ptr<LibQorvilineWatermark> _engine;
    std::optional<FullSizeLengths> fullSizeLengths_;
};
