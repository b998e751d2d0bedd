// PNG files built byte by byte, for the cases that no encoder writes: a compressed stream that
// goes on after the image rows, damage after the rows, chunks in unusual places. The image data
// is stored uncompressed (deflate's stored blocks), so no compression library is needed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace png_fixture {

inline uint32_t crc32(const std::string& bytes) {
    static const std::vector<uint32_t> table = [] {
        std::vector<uint32_t> t(256);
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t c = 0xffffffffu;
    for (const unsigned char byte : bytes) c = table[(c ^ byte) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

inline std::string bigEndian(uint32_t value) {
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

inline std::string chunk(const std::string& type, const std::string& data) {
    return bigEndian(uint32_t(data.size())) + type + data + bigEndian(crc32(type + data));
}

inline const std::string kSignature = "\x89PNG\r\n\x1a\n";

// IHDR of an 8-bit RGBA picture.
inline std::string header(uint32_t width, uint32_t height, bool interlaced = false) {
    return chunk("IHDR", bigEndian(width) + bigEndian(height) + std::string{8, 6, 0, 0, char(interlaced ? 1 : 0)});
}

inline std::string softwareText(const std::string& name) { return chunk("tEXt", "Software" + std::string(1, '\0') + name); }

// The pixel bytes (red, green, blue, alpha) at (x, y) of the fixtures' pictures.
inline std::string pixel(uint32_t x, uint32_t y) { return {char(x * 7), char(y * 11), char(x + y), char(255)}; }

// The filtered rows of a width x height picture (filter 0), in Adam7 order when interlaced.
inline std::string rows(uint32_t width, uint32_t height, bool interlaced) {
    static const uint32_t start[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
    static const uint32_t step[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
    std::string data;
    for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
        const uint32_t x0 = interlaced ? start[pass][0] : 0, y0 = interlaced ? start[pass][1] : 0;
        const uint32_t dx = interlaced ? step[pass][0] : 1, dy = interlaced ? step[pass][1] : 1;
        if (x0 >= width) continue;
        for (uint32_t y = y0; y < height; y += dy) {
            data += '\0';
            for (uint32_t x = x0; x < width; x += dx) data += pixel(x, y);
        }
    }
    return data;
}

// A zlib stream of `data` in stored blocks, then `extra` more zero bytes in the same stream.
inline std::string storedStream(const std::string& data, size_t extra) {
    std::string stream = "\x78\x01";
    uint32_t a = 1, b = 0;
    const auto block = [&](const char* bytes, size_t length, bool last) {
        stream += char(last ? 1 : 0);
        stream += {char(length & 0xff), char(length >> 8), char(~length & 0xff), char((~length >> 8) & 0xff)};
        stream.append(bytes, length);
        for (size_t i = 0; i < length; ++i) {
            a = (a + (unsigned char)bytes[i]) % 65521;
            b = (b + a) % 65521;
        }
    };
    const std::string zeros(65535, '\0');
    for (size_t at = 0; at < data.size(); at += 65535)
        block(data.data() + at, std::min<size_t>(65535, data.size() - at), extra == 0 && at + 65535 >= data.size());
    for (size_t left = extra; left > 0;) {
        const size_t length = std::min<size_t>(65535, left);
        left -= length;
        block(zeros.data(), length, left == 0);
    }
    return stream + bigEndian(b << 16 | a);
}

// The stream cut into IDAT chunks of at most `chunkBytes` bytes.
inline std::string idats(const std::string& stream, size_t chunkBytes) {
    std::string out;
    for (size_t at = 0; at < stream.size(); at += chunkBytes) out += chunk("IDAT", stream.substr(at, chunkBytes));
    return out;
}

// A whole file: signature, IHDR, `beforeData` chunks, the picture's IDAT chunks (the stream
// going on for `extra` zero bytes after the rows), `afterData`, IEND.
inline std::string file(uint32_t width, uint32_t height, const std::string& beforeData = "", size_t extra = 0,
                        const std::string& afterData = "", bool interlaced = false, size_t chunkBytes = 8192) {
    return kSignature + header(width, height, interlaced) + beforeData +
           idats(storedStream(rows(width, height, interlaced), extra), chunkBytes) + afterData + chunk("IEND", "");
}

}  // namespace png_fixture
