// 8-bit RGBA pictures (straight alpha, rows packed at width x 4 bytes) and their PNG files:
// written 8-bit RGBA, not interlaced; read from any PNG that libpng understands.
//
//   RgbaImage picture{64, 48, std::vector<uint8_t>(64 * 48 * 4, 255)};
//   writePng("out/00000.png", picture);                // throws PngError
//   RgbaImage back = readPng("out/00000.png");
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <utility>
#include <vector>

struct RgbaImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;  // width x height x 4: red, green, blue, alpha

    const uint8_t* at(int32_t x, int32_t y) const { return pixels.data() + (size_t(y) * size_t(width) + size_t(x)) * 4; }
};

class PngError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes through a temporary file beside `path`, renamed into place when complete.
void writePng(const std::filesystem::path& path, const RgbaImage& image);
RgbaImage readPng(const std::filesystem::path& path);
// Width and height from the file's header, without decoding the picture.
std::pair<int32_t, int32_t> readPngSize(const std::filesystem::path& path);
