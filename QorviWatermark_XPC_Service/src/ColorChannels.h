// The bridge's number conversions between the service's doubles and the engine's bytes and
// 32-bit integers.
#pragma once

#include <cstdint>

#include "IntegerConversion.h"

// A colour channel from 0 to 1 as a byte: the low 8 bits of trunc(channel x 255), unclamped,
// so 0.5 gives 127 and 2.0 gives 254.
inline uint8_t channelByte(double channel) {
    return static_cast<uint8_t>(qw::int32OrMin(channel * 255.0) & 0xFF);
}

// A byte back as a channel. The division is done in single precision on purpose: 178 reads back
// as 178.0f / 255.0f, not as the nearer double 178.0 / 255.0.
inline double channelFraction(uint8_t byte) {
    return static_cast<double>(static_cast<float>(byte) / 255.0f);
}
