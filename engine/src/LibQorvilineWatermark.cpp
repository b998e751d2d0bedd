#include "LibQorvilineWatermark.h"

#include "LibQorvilineWatermarkImpl.h"

// Placeholder: the facade is being built.
LibQorvilineWatermark::LibQorvilineWatermark() : impl(std::make_unique<LibQorvilineWatermarkImpl>()) {}
LibQorvilineWatermark::~LibQorvilineWatermark() = default;
void LibQorvilineWatermark::initLibQorvilineWatermarkImpl() {}
void LibQorvilineWatermark::syncFromAnimSet(int) {}
void LibQorvilineWatermark::setSpeed(double) {}
void LibQorvilineWatermark::setSpeed(std::string, double) {}
void LibQorvilineWatermark::setValue(std::string, double) {}
void LibQorvilineWatermark::setAnimatedValue(std::string, std::string, double) {}
std::string LibQorvilineWatermark::getAnimatedFuncName(std::string) { return {}; }
std::vector<std::string> LibQorvilineWatermark::getAvailableAnimationFunctions() { return {}; }
void LibQorvilineWatermark::setStrokeWidth(float) {}
void LibQorvilineWatermark::setStrokeColor(WatermarkColor) {}
void LibQorvilineWatermark::setLayoutType(int) {}
void LibQorvilineWatermark::setFont(const std::string&) {}
