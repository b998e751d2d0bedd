// One host parameter as the parameter record holds it: the member with its value and the member
// with the parameter's ID. The state capture and the preset write-back are tables of these.
#pragma once

#include <cstdint>
#include <optional>

#include "FxMyParaameter.h"

template <class T>
struct ParameterMember {
    std::optional<T> FxMyParaameter::*value;
    std::optional<uint32_t> FxMyParaameter::*id;

    const T& valueIn(const FxMyParaameter& record) const { return (record.*value).value(); }
    uint32_t idIn(const FxMyParaameter& record) const { return (record.*id).value(); }
};
