// 8-bit RGBA pictures (straight alpha, rows packed at width x 4 bytes) and their PNG files:
// written 8-bit RGBA, not interlaced, with a "Software" text naming this program before the
// image data; read from any PNG that libpng understands, up to the end of the image rows.
//
//   RgbaImage picture{64, 48, std::vector<uint8_t>(64 * 48 * 4, 255)};
//   writePng("out/00000.png", picture);                // throws PngError
//   RgbaImage back = readPng("out/00000.png");
//   RgbaImage source = readPngOfSize("in/a.png", 64, 48);  // refuses another size or a huge file
//   bool ours = writtenByThisProgram("out/00000.png");     // true
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string_view>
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

// The text of the "Software" chunk of every file that writePng writes.
inline constexpr std::string_view kPngSoftware = "QorviWatermark_XPC_Service";

// What a read took from its file, for checks on the work done.
struct PngReadWork {
    uintmax_t bytesRead = 0;     // bytes read from the file, signature included
    int64_t rowsDelivered = 0;   // decoded rows handed over (each pass of an interlaced picture counts)
};

// Writes through a temporary file beside `path` (`path` + ".partial"), renamed into place when
// complete.
void writePng(const std::filesystem::path& path, const RgbaImage& image);
// Reads the picture; the file is read no further than the end of its image rows, so whatever
// follows them (more compressed data, damaged chunks) costs nothing.
RgbaImage readPng(const std::filesystem::path& path, PngReadWork* work = nullptr);
// The largest file taken for a width x height picture: 8 bytes a pixel (more than any colour
// type and depth stores uncompressed) and 16 MiB for everything else a file may carry.
uintmax_t pngFileLimit(int32_t width, int32_t height);
// As readPng, for a file that must hold a width x height picture: refuses (PngError naming the
// file) a file larger than pngFileLimit(width, height) and a header of another size, before
// decoding anything.
RgbaImage readPngOfSize(const std::filesystem::path& path, int32_t width, int32_t height, PngReadWork* work = nullptr);
// The same refusals as readPngOfSize, from the file's size and header alone (nothing decoded).
void checkPngOfSize(const std::filesystem::path& path, int32_t width, int32_t height);
// Width and height from the file's header, without decoding the picture.
std::pair<int32_t, int32_t> readPngSize(const std::filesystem::path& path);
// A PNG file whose "Software" text, before its first image data, is kPngSoftware. Looks at the
// first 64 chunks and the first MiB at most; a file that cannot be read is not this program's.
bool writtenByThisProgram(const std::filesystem::path& path);
