#include "FxHost/PngImage.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>

namespace {

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

File openFile(const std::filesystem::path& path, const char* mode) {
    File file(std::fopen(path.c_str(), mode));
    if (!file) throw PngError(path.string() + ": " + std::strerror(errno));
    return file;
}

// libpng reports its failures through a callback that must not return; we raise instead, which
// is safe because libpng's state is released by the guards below.
[[noreturn]] void raise(png_structp png, png_const_charp message) {
    const auto* path = static_cast<const std::string*>(png_get_error_ptr(png));
    throw PngError(*path + ": " + message);
}
void ignoreWarning(png_structp, png_const_charp) {}

class Reader {
public:
    explicit Reader(const std::filesystem::path& path) : name_(path.string()), file_(openFile(path, "rb")) {
        png_byte signature[8];
        if (std::fread(signature, 1, 8, file_.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0)
            throw PngError(name_ + ": not a PNG file");
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &name_, raise, ignoreWarning);
        if (!png_) throw PngError(name_ + ": out of memory");
        info_ = png_create_info_struct(png_);
        if (!info_) throw PngError(name_ + ": out of memory");
        png_init_io(png_, file_.get());
        png_set_sig_bytes(png_, 8);
        png_read_info(png_, info_);
    }
    ~Reader() { png_destroy_read_struct(&png_, &info_, nullptr); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    std::pair<int32_t, int32_t> size() const {
        const png_uint_32 width = png_get_image_width(png_, info_);
        const png_uint_32 height = png_get_image_height(png_, info_);
        if (width == 0 || height == 0 || width > 1u << 15 || height > 1u << 15)
            throw PngError(name_ + ": picture size out of range");
        return {int32_t(width), int32_t(height)};
    }

    RgbaImage read() {
        const auto [width, height] = size();
        // Every colour type and depth becomes 8-bit RGBA.
        png_set_expand(png_);
        png_set_strip_16(png_);
        png_set_gray_to_rgb(png_);
        png_set_add_alpha(png_, 0xff, PNG_FILLER_AFTER);
        png_set_interlace_handling(png_);
        png_read_update_info(png_, info_);
        if (png_get_rowbytes(png_, info_) != size_t(width) * 4) throw PngError(name_ + ": unexpected row layout");
        RgbaImage image{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 4)};
        std::vector<png_bytep> rows(static_cast<size_t>(height));
        for (int32_t y = 0; y < height; ++y) rows[size_t(y)] = image.pixels.data() + size_t(y) * size_t(width) * 4;
        png_read_image(png_, rows.data());
        png_read_end(png_, nullptr);
        return image;
    }

private:
    std::string name_;
    File file_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

class Writer {
public:
    Writer(const std::filesystem::path& path, FILE* file) : name_(path.string()) {
        png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, &name_, raise, ignoreWarning);
        if (!png_) throw PngError(name_ + ": out of memory");
        info_ = png_create_info_struct(png_);
        if (!info_) throw PngError(name_ + ": out of memory");
        png_init_io(png_, file);
    }
    ~Writer() { png_destroy_write_struct(&png_, &info_); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void write(const RgbaImage& image) {
        png_set_IHDR(png_, info_, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGBA,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // Frames are written many per second: fast compression, one cheap row filter and runs
        // of equal bytes (what the filter makes of flat areas) keep the host's share small.
        png_set_compression_level(png_, 1);
        png_set_filter(png_, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
        png_set_compression_strategy(png_, Z_RLE);
        png_write_info(png_, info_);
        for (int32_t y = 0; y < image.height; ++y)
            png_write_row(png_, image.pixels.data() + size_t(y) * size_t(image.width) * 4);
        png_write_end(png_, nullptr);
    }

private:
    std::string name_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

}  // namespace

void writePng(const std::filesystem::path& path, const RgbaImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != size_t(image.width) * size_t(image.height) * 4)
        throw PngError(path.string() + ": picture size does not match its pixels");
    std::filesystem::path partial = path;
    partial += ".partial";
    try {
        {
            File file = openFile(partial, "wb");
            Writer(path, file.get()).write(image);
            if (std::fflush(file.get()) != 0) throw PngError(path.string() + ": " + std::strerror(errno));
        }
        std::error_code error;
        std::filesystem::rename(partial, path, error);
        if (error) throw PngError(path.string() + ": " + error.message());
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        throw;
    }
}

RgbaImage readPng(const std::filesystem::path& path) { return Reader(path).read(); }

std::pair<int32_t, int32_t> readPngSize(const std::filesystem::path& path) { return Reader(path).size(); }
