/*
 * Serves a plug-in's parameter calls from one shared ParameterStore through three API objects for
 * creation, retrieval and setting, which apiForProtocol hands out by protocol name. Each creation
 * call builds a record with declared, fills in the kind-specific fields and passes the store's add
 * result back. Retrieval and setting turn a CMTime into a frame number at the manager's frame
 * rate, so timed values are read and written per frame. Since all three share the store, a value
 * set through one is seen by the others.
 */
#include "FxHost/FxHostAPIManager.h"

#include <cmath>
#include <utility>

#include "FxPlug/FxParameterCreationAPI_v5.h"
#include "FxPlug/FxParameterRetrievalAPI_v6.h"
#include "FxPlug/FxParameterSettingAPI_v6.h"

namespace {

using Store = std::shared_ptr<ParameterStore>;

class Creation : public FxParameterCreationAPI_v5 {
public:
    explicit Creation(Store store) : store_(std::move(store)) {}

    bool addCustomParameterWithName(const std::string& name, uint32_t id,
                                    std::shared_ptr<const FxCustomParameterInterpolation_v2> defaultValue,
                                    FxParameterFlags flags) override {
        // A custom parameter's default stays the interpolation object itself, held shared, not
        // placed in value.
        auto parameter = declared(id, FxParameterKind::Custom, name, flags);
        parameter.customValue = std::move(defaultValue);
        return store_->add(std::move(parameter));
    }
    bool addPopupMenuWithName(const std::string& name, uint32_t id, int32_t defaultValue,
                              const std::vector<std::string>& entries, FxParameterFlags flags) override {
        auto parameter = declared(id, FxParameterKind::Popup, name, flags);
        parameter.entries = entries;
        // The popup default is an int32 index into entries; its range is not checked here.
        parameter.value = defaultValue;
        return store_->add(std::move(parameter));
    }
    bool addStringParameterWithName(const std::string& name, uint32_t id, const std::string& defaultValue,
                                    FxParameterFlags flags) override {
        auto parameter = declared(id, FxParameterKind::String, name, flags);
        parameter.value = defaultValue;
        return store_->add(std::move(parameter));
    }
    bool addFontMenuWithName(const std::string& name, uint32_t id, const std::string& fontName,
                             FxParameterFlags flags) override {
        auto parameter = declared(id, FxParameterKind::FontMenu, name, flags);
        // A font menu holds a plain string like a string parameter; only its kind tells them
        // apart, which Retrieval relies on.
        parameter.value = fontName;
        return store_->add(std::move(parameter));
    }
    bool addIntSliderWithName(const std::string& name, uint32_t id, int32_t defaultValue, int32_t parameterMin,
                              int32_t parameterMax, int32_t sliderMin, int32_t sliderMax, int32_t delta,
                              FxParameterFlags flags) override {
        // The int32 default keeps the value an int32 even though the ranges are widened to double.
        return addSlider(FxParameterKind::IntSlider, name, id, defaultValue, parameterMin, parameterMax, sliderMin,
                         sliderMax, delta, flags);
    }
    bool addFloatSliderWithName(const std::string& name, uint32_t id, double defaultValue, double parameterMin,
                                double parameterMax, double sliderMin, double sliderMax, double delta,
                                FxParameterFlags flags) override {
        return addSlider(FxParameterKind::FloatSlider, name, id, defaultValue, parameterMin, parameterMax, sliderMin,
                         sliderMax, delta, flags);
    }
    bool addColorParameterWithName(const std::string& name, uint32_t id, double red, double green, double blue,
                                   double alpha, FxParameterFlags flags) override {
        auto parameter = declared(id, FxParameterKind::Color, name, flags);
        parameter.value = FxHostColor{red, green, blue, alpha};
        return store_->add(std::move(parameter));
    }
    bool startParameterSubGroup(const std::string& name, uint32_t id, FxParameterFlags flags) override {
        return store_->startSubGroup(name, id, flags);
    }
    bool endParameterSubGroup() override { return store_->endSubGroup(); }
    bool addPushButtonWithName(const std::string& name, uint32_t id, std::function<void()> selector,
                               FxParameterFlags flags) override {
        auto parameter = declared(id, FxParameterKind::PushButton, name, flags);
        parameter.action = std::move(selector);
        return store_->add(std::move(parameter));
    }

private:
    // Integer and float sliders differ only in the type of their default (which decides the
    // kind of value they hold); their ranges are kept as doubles.
    template <class Value>
    bool addSlider(FxParameterKind kind, const std::string& name, uint32_t id, Value defaultValue, double parameterMin,
                   double parameterMax, double sliderMin, double sliderMax, double delta, FxParameterFlags flags) {
        auto parameter = declared(id, kind, name, flags);
        parameter.parameterMin = parameterMin;
        parameter.parameterMax = parameterMax;
        parameter.sliderMin = sliderMin;
        parameter.sliderMax = sliderMax;
        parameter.delta = delta;
        // The default's C++ type chooses the alternative: an int slider holds int32, so
        // getFloatValue fails on it and getIntValue works.
        parameter.value = defaultValue;
        return store_->add(std::move(parameter));
    }

    Store store_;
};

class Retrieval : public FxParameterRetrievalAPI_v6 {
public:
    Retrieval(Store store, double fps) : store_(std::move(store)), fps_(fps) {}

    bool getStringParameterValue(std::string* value, uint32_t id) override {
        // Strings are untimed: read at frame 0 and only from a String parameter, so font menus are
        // refused.
        return read<std::string>(id, 0.0, FxParameterKind::String, [&](const std::string& v) { *value = v; });
    }
    bool getIntValue(int32_t* value, uint32_t id, CMTime time) override {
        // No kind check, so any parameter holding int32, such as an int slider or a popup, can be
        // read.
        return read<int32_t>(id, frame(time), std::nullopt, [&](int32_t v) { *value = v; });
    }
    bool getFloatValue(double* value, uint32_t id, CMTime time) override {
        // Needs an exact double; an int32 value is refused, not converted.
        return read<double>(id, frame(time), std::nullopt, [&](double v) { *value = v; });
    }
    bool getRedValue(double* red, double* green, double* blue, double* alpha, uint32_t id, CMTime time) override {
        return read<FxHostColor>(id, frame(time), std::nullopt, [&](const FxHostColor& c) {
            *red = c.red;
            *green = c.green;
            *blue = c.blue;
            *alpha = c.alpha;
        });
    }
    bool getFontName(std::optional<std::string>* fontName, uint32_t id, CMTime time) override {
        return read<std::string>(id, frame(time), FxParameterKind::FontMenu,
                                 [&](const std::string& v) { *fontName = v; });
    }

private:
    // Converts with the frame rate given at construction.
    double frame(CMTime time) const { return FxHostAPIManager::frameOfTime(time, fps_); }

    // Hands the value over only when the parameter holds a value of type T (and, for texts, is
    // of the asked kind: a font menu is no string parameter).
    template <class T, class Take>
    bool read(uint32_t id, double frame, std::optional<FxParameterKind> kind, Take take) {
        // The kind is checked before the value is looked up.
        if (kind && store_->kindOf(id) != kind) return false;
        const auto value = store_->valueAt(id, frame);
        // No value at that frame, or a value of another type, gives false and leaves the caller's
        // outputs untouched.
        const T* held = value ? std::get_if<T>(&*value) : nullptr;
        if (!held) return false;
        take(*held);
        return true;
    }

    Store store_;
    double fps_;
};

class Setting : public FxParameterSettingAPI_v6 {
public:
    Setting(Store store, double fps) : store_(std::move(store)), fps_(fps) {}

    bool setStringParameterValue(const std::string& value, uint32_t id) override {
        // Untimed, so no frame is passed; the kind check keeps a font menu from being set through
        // this call.
        return store_->kindOf(id) == FxParameterKind::String && store_->setValue(id, value, std::nullopt);
    }
    // No kind check here; whether the value fits the parameter is left to setValue.
    bool setIntValue(int32_t value, uint32_t id, CMTime time) override { return set(id, value, time); }
    bool setFloatValue(double value, uint32_t id, CMTime time) override { return set(id, value, time); }
    bool setRedValue(double red, double green, double blue, double alpha, uint32_t id, CMTime time) override {
        return set(id, FxHostColor{red, green, blue, alpha}, time);
    }

private:
    bool set(uint32_t id, const FxHostValue& value, CMTime time) {
        return store_->setValue(id, value, FxHostAPIManager::frameOfTime(time, fps_));
    }

    Store store_;
    double fps_;
};

}  // namespace

// All three objects share the one store; the frame rate is fixed for the manager's life.
FxHostAPIManager::FxHostAPIManager(std::shared_ptr<ParameterStore> store, double framesPerSecond)
    : creation_(std::make_shared<Creation>(store)),
      retrieval_(std::make_shared<Retrieval>(store, framesPerSecond)),
      setting_(std::make_shared<Setting>(store, framesPerSecond)) {}

std::shared_ptr<FxHostAPI> FxHostAPIManager::apiForProtocol(std::string_view protocolName) const {
    if (protocolName == FxParameterCreationAPI_v5::protocolName) return creation_;
    if (protocolName == FxParameterRetrievalAPI_v6::protocolName) return retrieval_;
    if (protocolName == FxParameterSettingAPI_v6::protocolName) return setting_;
    // Unknown protocols get null.
    return nullptr;
}

CMTime FxHostAPIManager::timeOfFrame(int64_t frame, double framesPerSecond) {
    // Whole frame rates give exact times; others the nearest nanosecond.
    if (framesPerSecond == std::floor(framesPerSecond) && framesPerSecond >= 1 && framesPerSecond <= 1e6)
        return CMTimeMake(frame, static_cast<CMTimeScale>(framesPerSecond));
    // E.g. 29.97 fps: frame 1 is 1/29.97 s, rounded to a nanosecond timescale.
    return CMTimeMakeWithSeconds(static_cast<double>(frame) / framesPerSecond, 1000000000);
}

double FxHostAPIManager::frameOfTime(CMTime time, double framesPerSecond) {
    // A frame's own time comes back as that frame, not a hair before it (which would hold the
    // keyframe before).
    const double frame = CMTimeGetSeconds(time) * framesPerSecond;
    const double nearest = std::round(frame);
    // E.g. at 29.97 fps a frame's nanosecond-rounded time may scale to 2.9999999 and return 3;
    // 1.25 s at 30 fps gives 37.5, left fractional.
    return std::fabs(frame - nearest) < 1e-4 ? nearest : frame;
}
