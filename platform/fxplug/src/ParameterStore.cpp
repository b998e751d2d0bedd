/*
 * Keeps an effect's declared parameters in declaration order, with their values and keyframes, and
 * guards every public method with one mutex. add accepts a parameter only with a new id and a
 * value of the alternative its kind needs, and tags it with the innermost open subgroup.
 * startSubGroup and endSubGroup push and pop that stack, and balanced tells whether every group
 * started was ended. valueAt reads a value at a frame, interpolating doubles between keyframes,
 * while setValue and setKeyframes replace values under the same kind checks.
 */
#include "FxHost/ParameterStore.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Only doubles move between keyframes; everything else holds the keyframe before.
FxHostValue interpolate(const FxHostValue& left, const FxHostValue& right, double weight) {
    // Example: left 2.0, right 6.0 and weight 0.25 give 3.0; an integer, text or colour keeps
    // left.
    const auto* a = std::get_if<double>(&left);
    const auto* b = std::get_if<double>(&right);
    if (!a || !b) return left;
    return *a + (*b - *a) * weight;
}

}  // namespace

// The value is default-constructed, so it holds the variant's first alternative, index 0, which is
// what add demands of SubGroup, Custom and PushButton.
FxHostParameter declared(uint32_t id, FxParameterKind kind, std::string name, FxParameterFlags flags) {
    FxHostParameter parameter;
    parameter.id = id;
    parameter.kind = kind;
    parameter.name = std::move(name);
    parameter.flags = flags;
    return parameter;
}

// Gives the position in FxHostValue that each kind's value must hold: int32_t for popups and
// integer sliders, double for float sliders, text for strings and fonts, FxHostColor for colours,
// and 0 for kinds that carry no value.
size_t valueIndexOfKind(FxParameterKind kind) {
    switch (kind) {
    case FxParameterKind::Popup:
    case FxParameterKind::IntSlider:
        return 1;
    case FxParameterKind::FloatSlider:
        return 2;
    case FxParameterKind::String:
    case FxParameterKind::FontMenu:
        return 3;
    case FxParameterKind::Color:
        return 4;
    case FxParameterKind::Custom:
    case FxParameterKind::SubGroup:
    case FxParameterKind::PushButton:
        break;
    }
    return 0;
}

bool ParameterStore::add(FxHostParameter parameter) {
    std::lock_guard lock(mutex_);
    // Refuses a repeated id, so find never meets two parameters with the same id.
    if (find(parameter.id) || parameter.value.index() != valueIndexOfKind(parameter.kind)) return false;
    if (parameter.kind == FxParameterKind::Popup) {
        const int32_t index = std::get<int32_t>(parameter.value);
        // A popup's starting index must name one of its entries; a popup with no entries is always
        // refused.
        if (index < 0 || static_cast<size_t>(index) >= parameter.entries.size()) return false;
    }
    if (!openGroups_.empty()) parameter.group = openGroups_.back();
    parameters_.push_back(std::move(parameter));
    return true;
}

bool ParameterStore::startSubGroup(const std::string& name, uint32_t id, FxParameterFlags flags) {
    // add takes the lock itself, so it runs before the lock here. The group is tagged with the
    // enclosing group before its own id is pushed, so it never belongs to itself.
    if (!add(declared(id, FxParameterKind::SubGroup, name, flags))) return false;
    std::lock_guard lock(mutex_);
    openGroups_.push_back(id);
    return true;
}

bool ParameterStore::endSubGroup() {
    std::lock_guard lock(mutex_);
    // Ending with no open group is refused rather than ignored.
    if (openGroups_.empty()) return false;
    openGroups_.pop_back();
    return true;
}

bool ParameterStore::balanced() const {
    std::lock_guard lock(mutex_);
    return openGroups_.empty();
}

std::vector<FxHostParameter> ParameterStore::parameters() const {
    std::lock_guard lock(mutex_);
    return parameters_;
}

std::optional<FxHostParameter> ParameterStore::parameter(uint32_t id) const {
    std::lock_guard lock(mutex_);
    const FxHostParameter* found = find(id);
    if (!found) return std::nullopt;
    return *found;
}

std::optional<FxParameterKind> ParameterStore::kindOf(uint32_t id) const {
    std::lock_guard lock(mutex_);
    const FxHostParameter* found = find(id);
    if (!found) return std::nullopt;
    return found->kind;
}

std::optional<FxHostValue> ParameterStore::valueAt(uint32_t id, double frame) const {
    std::lock_guard lock(mutex_);
    const FxHostParameter* found = find(id);
    if (!found) return std::nullopt;
    const auto& keys = found->keyframes;
    if (keys.empty()) return found->value;
    // A frame before or at the first keyframe gives that keyframe's value. A NaN frame fails the
    // comparison and lands here too.
    if (!(frame > static_cast<double>(keys.begin()->first))) return keys.begin()->second;  // NaN too
    if (frame >= static_cast<double>(keys.rbegin()->first)) return keys.rbegin()->second;
    // Example: with keys 0 and 10 and frame 2.5, upper_bound of 2 is key 10 and before is key 0,
    // giving weight 0.25. On a key, frame 5 with keys 0, 5 and 10 gives before 5 and weight 0, so
    // that key's value comes back exactly. The two checks above keep after from being the end and
    // before from passing begin.
    const auto after = keys.upper_bound(static_cast<int64_t>(std::floor(frame)));
    const auto before = std::prev(after);
    const double weight = (frame - static_cast<double>(before->first)) /
                          static_cast<double>(after->first - before->first);
    return interpolate(before->second, after->second, weight);
}

bool ParameterStore::setValue(uint32_t id, const FxHostValue& value, std::optional<double> frame) {
    std::lock_guard lock(mutex_);
    FxHostParameter* found = find(id);
    // Kinds whose index is 0 take no value and are refused.
    if (!found || value.index() != valueIndexOfKind(found->kind) || value.index() == 0) return false;
    // Without keyframes, or without a finite frame, the call sets the plain value and drops every
    // keyframe. Otherwise it sets the keyframe at the nearest whole frame, with halves rounding
    // away from zero (2.5 goes to 3).
    if (found->keyframes.empty() || !frame || !std::isfinite(*frame)) {
        found->keyframes.clear();
        found->value = value;
    } else {
        found->keyframes[std::llround(*frame)] = value;
    }
    return true;
}

bool ParameterStore::setKeyframes(uint32_t id, std::map<int64_t, FxHostValue> keyframes) {
    std::lock_guard lock(mutex_);
    FxHostParameter* found = find(id);
    if (!found || keyframes.empty()) return false;
    // A text parameter is read without a time, as a host's text fields are not animated.
    if (found->kind == FxParameterKind::String) return false;
    const size_t index = valueIndexOfKind(found->kind);
    const auto ofTheKind = [&](const auto& key) { return key.second.index() == index; };
    // An empty map was refused above. Here every keyframe must hold the kind's alternative, and
    // kinds that take no value are refused.
    if (index == 0 || !std::all_of(keyframes.begin(), keyframes.end(), ofTheKind)) return false;
    found->keyframes = std::move(keyframes);
    return true;
}

// Linear search. This overload does not lock, so callers hold the mutex.
FxHostParameter* ParameterStore::find(uint32_t id) {
    const auto at = std::find_if(parameters_.begin(), parameters_.end(), [&](const auto& p) { return p.id == id; });
    return at == parameters_.end() ? nullptr : &*at;
}

// Shares the search with the non-const overload; the result is returned const, so nothing is
// changed through it.
const FxHostParameter* ParameterStore::find(uint32_t id) const {
    return const_cast<ParameterStore*>(this)->find(id);
}
