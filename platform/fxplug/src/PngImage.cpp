#include "FxHost/PngImage.h"

#include <png.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// The file of a picture being read, opened for plain reads so that every byte taken is counted.
class InputFile {
public:
    explicit InputFile(const std::filesystem::path& path) : name_(path.string()), fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd_ < 0) throw PngError(name_ + ": " + std::strerror(errno));
    }
    ~InputFile() { ::close(fd_); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    uintmax_t size() const {
        struct stat status {};
        if (::fstat(fd_, &status) != 0) throw PngError(name_ + ": " + std::strerror(errno));
        return uintmax_t(status.st_size);
    }
    // Up to `length` bytes; 0 at the end of the file.
    size_t read(void* into, size_t length) {
        for (;;) {
            const ssize_t got = ::read(fd_, into, length);
            if (got >= 0) {
                bytesRead_ += uintmax_t(got);
                return size_t(got);
            }
            if (errno != EINTR) throw PngError(name_ + ": " + std::strerror(errno));
        }
    }
    uintmax_t bytesRead() const { return bytesRead_; }

private:
    std::string name_;
    int fd_;
    uintmax_t bytesRead_ = 0;
};

// libpng's progressive reader, fed a block at a time: it hands over each decoded row as it
// comes, so the feeding stops at the last row and nothing after it is read or inflated.
class Reader {
public:
    // `expected`: the picture size the file must have (0 x 0: any).
    Reader(const std::filesystem::path& path, std::pair<int32_t, int32_t> expected)
        : name_(path.string()), file_(path), expected_(expected) {
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &name_, raise, ignoreWarning);
        if (!png_) throw PngError(name_ + ": out of memory");
        info_ = png_create_info_struct(png_);
        if (!info_) throw PngError(name_ + ": out of memory");
        png_set_progressive_read_fn(png_, this, onInfo, onRow, onEnd);
    }
    ~Reader() { png_destroy_read_struct(&png_, &info_, nullptr); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Reads up to the header (sizeOnly) or to the last image row.
    void run(bool sizeOnly, PngReadWork* work) {
        sizeOnly_ = sizeOnly;
        if (expected_.first > 0) {
            const uintmax_t bytes = file_.size();
            const uintmax_t limit = pngFileLimit(expected_.first, expected_.second);
            if (bytes > limit)
                throw PngError(name_ + " is " + std::to_string(bytes) + " bytes, more than the " + std::to_string(limit) +
                               " bytes (8 x width x height + 16 MiB) that a picture of " + describe(expected_) +
                               " may take");
        }
        png_byte signature[8];
        if (file_.read(signature, 8) != 8 || png_sig_cmp(signature, 0, 8) != 0)
            throw PngError(name_ + ": not a PNG file");
        std::vector<png_byte> block(kBlockBytes);
        try {
            png_process_data(png_, info_, signature, 8);
            while (!done_) {
                const size_t got = file_.read(block.data(), block.size());
                if (got == 0) break;
                png_process_data(png_, info_, block.data(), got);
            }
        } catch (const Finished&) {
        }
        if (work) {
            work->bytesRead = file_.bytesRead();
            work->rowsDelivered = rowsDelivered_;
        }
        if (!done_) throw PngError(name_ + (haveHeader_ ? ": the picture ends before its last row" : ": no picture header"));
    }

    std::pair<int32_t, int32_t> size() const { return size_; }
    RgbaImage take() { return std::move(image_); }

private:
    static constexpr size_t kBlockBytes = 16384;
    // Thrown from a callback to leave libpng once the reading has what it came for; like its
    // errors, this abandons the decoder, which is only destroyed afterwards. (libpng's own pause
    // is not safe to call from a row callback: the reader's count of buffered bytes wraps.)
    struct Finished {};

    static std::string describe(std::pair<int32_t, int32_t> size) {
        return std::to_string(size.first) + " x " + std::to_string(size.second);
    }
    static Reader& of(png_structp png) { return *static_cast<Reader*>(png_get_progressive_ptr(png)); }

    static void onInfo(png_structp png, png_infop info) {
        Reader& self = of(png);
        const png_uint_32 width = png_get_image_width(png, info);
        const png_uint_32 height = png_get_image_height(png, info);
        if (width == 0 || height == 0 || width > 1u << 15 || height > 1u << 15)
            throw PngError(self.name_ + ": picture size out of range");
        self.size_ = {int32_t(width), int32_t(height)};
        self.haveHeader_ = true;
        if (self.expected_.first > 0 && self.size_ != self.expected_)
            throw PngError(self.name_ + " is " + describe(self.size_) + ", the clip is " + describe(self.expected_));
        if (self.sizeOnly_) {
            self.done_ = true;
            throw Finished{};
        }
        // Every colour type and depth becomes 8-bit RGBA.
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
        const bool interlaced = png_set_interlace_handling(png) > 1;
        png_read_update_info(png, info);
        if (png_get_rowbytes(png, info) != size_t(width) * 4) throw PngError(self.name_ + ": unexpected row layout");
        self.image_ = RgbaImage{int32_t(width), int32_t(height), std::vector<uint8_t>(size_t(width) * size_t(height) * 4)};
        self.lastRow_ = lastRowDecoded(int32_t(width), int32_t(height), interlaced);
    }

    static void onRow(png_structp png, png_bytep row, png_uint_32 rowNumber, int pass) {
        Reader& self = of(png);
        if (!row || self.done_ || rowNumber >= png_uint_32(self.size_.second)) return;
        png_progressive_combine_row(png, self.image_.pixels.data() + size_t(rowNumber) * size_t(self.size_.first) * 4, row);
        ++self.rowsDelivered_;
        if (std::pair{pass, int32_t(rowNumber)} == self.lastRow_) {
            self.done_ = true;
            throw Finished{};
        }
    }

    // The end of the file's chunks: the rows are all there, or libpng has complained already.
    static void onEnd(png_structp png, png_infop) { of(png).done_ = true; }

    // The pass and image row of the last row with data: the last row of a plain picture; of an
    // interlaced one, the last row of the last pass that has pixels.
    static std::pair<int, int32_t> lastRowDecoded(int32_t width, int32_t height, bool interlaced) {
        if (!interlaced) return {0, height - 1};
        for (int pass = 6; pass >= 0; --pass) {
            const png_uint_32 rows = PNG_PASS_ROWS(png_uint_32(height), pass);
            if (rows == 0 || PNG_PASS_COLS(png_uint_32(width), pass) == 0) continue;
            return {pass, int32_t(PNG_ROW_FROM_PASS_ROW(rows - 1, pass))};
        }
        return {0, height - 1};
    }

    std::string name_;
    InputFile file_;
    std::pair<int32_t, int32_t> expected_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    bool sizeOnly_ = false;
    bool haveHeader_ = false;
    bool done_ = false;
    std::pair<int32_t, int32_t> size_{0, 0};
    std::pair<int, int32_t> lastRow_{0, 0};
    RgbaImage image_;
    int64_t rowsDelivered_ = 0;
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
        // The mark by which a later run knows this file as one of its own frames.
        std::string software(kPngSoftware);
        png_text text{};
        text.compression = PNG_TEXT_COMPRESSION_NONE;
        text.key = const_cast<png_charp>("Software");
        text.text = software.data();
        text.text_length = software.size();
        png_set_text(png_, info_, &text, 1);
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

RgbaImage readPng(const std::filesystem::path& path, PngReadWork* work) {
    Reader reader(path, {0, 0});
    reader.run(false, work);
    return reader.take();
}

uintmax_t pngFileLimit(int32_t width, int32_t height) {
    return 8 * uintmax_t(std::max(width, 0)) * uintmax_t(std::max(height, 0)) + (uintmax_t(16) << 20);
}

RgbaImage readPngOfSize(const std::filesystem::path& path, int32_t width, int32_t height, PngReadWork* work) {
    if (width <= 0 || height <= 0) throw PngError(path.string() + ": no picture size to expect");
    Reader reader(path, {width, height});
    reader.run(false, work);
    return reader.take();
}

void checkPngOfSize(const std::filesystem::path& path, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) throw PngError(path.string() + ": no picture size to expect");
    Reader(path, {width, height}).run(true, nullptr);
}

std::pair<int32_t, int32_t> readPngSize(const std::filesystem::path& path) {
    Reader reader(path, {0, 0});
    reader.run(true, nullptr);
    return reader.size();
}

bool writtenByThisProgram(const std::filesystem::path& path) {
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    static constexpr int kMostChunks = 64;
    static constexpr uintmax_t kMostBytes = uintmax_t(1) << 20;
    const std::string software = "Software" + std::string(1, '\0') + std::string(kPngSoftware);
    try {
        InputFile file(path);
        unsigned char head[8];
        if (file.read(head, 8) != 8 || std::memcmp(head, kSignature, 8) != 0) return false;
        uintmax_t offset = 8;
        for (int chunk = 0; chunk < kMostChunks && offset < kMostBytes; ++chunk) {
            unsigned char header[8];
            if (file.read(header, 8) != 8) return false;
            const uint32_t length = uint32_t(header[0]) << 24 | uint32_t(header[1]) << 16 | uint32_t(header[2]) << 8 |
                                    uint32_t(header[3]);
            const std::string_view type(reinterpret_cast<const char*>(header + 4), 4);
            if (type == "IDAT" || type == "IEND" || length > kMostBytes) return false;
            // The chunk's data and its check value, read rather than skipped: the file may be a
            // pipe or a device as well as a file.
            std::vector<unsigned char> data(size_t(length) + 4);
            if (file.read(data.data(), data.size()) != data.size()) return false;
            offset += 12 + uintmax_t(length);
            if (type == "tEXt" && length == software.size() && std::memcmp(data.data(), software.data(), length) == 0)
                return true;
        }
    } catch (const PngError&) {
    }
    return false;
}
