// Source pictures in the three surface formats, PNG files as the frames are written, and the
// surface-to-picture conversion that the frames go through.
#include <gtest/gtest.h>

#include <fstream>

#include "../../foundation/tests/TemporaryFolder.h"
#include "FxHost/PngImage.h"
#include "FxHost/SourcePictures.h"
#include "FxHost/SurfacePicture.h"
#include "IOSurface/IOSurface.h"

namespace {

const OSType kFormats[] = {kCVPixelFormatType_32BGRA, kCVPixelFormatType_64RGBAHalf, kCVPixelFormatType_128RGBAFloat};

TEST(PngImage, WritesEightBitRgbaNotInterlacedAndReadsItBack) {
    TemporaryFolder folder;
    RgbaImage picture{3, 2, {}};
    for (uint8_t i = 0; i < 24; ++i) picture.pixels.push_back(uint8_t(i * 10));
    const auto file = folder.path() / "00000.png";
    writePng(file, picture);

    // IHDR: width, height, bit depth 8, colour type 6 (RGBA), interlace 0.
    std::ifstream stream(file, std::ios::binary);
    std::vector<unsigned char> head(33);
    stream.read(reinterpret_cast<char*>(head.data()), 33);
    EXPECT_EQ(head[19], 3);
    EXPECT_EQ(head[23], 2);
    EXPECT_EQ(head[24], 8);
    EXPECT_EQ(head[25], 6);
    EXPECT_EQ(head[28], 0);

    const RgbaImage back = readPng(file);
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.pixels, picture.pixels);
    EXPECT_EQ(readPngSize(file), (std::pair<int32_t, int32_t>{3, 2}));
    // Only the frame itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(PngImage, RefusesWhatIsNoPngAndPicturesWithoutPixels) {
    TemporaryFolder folder;
    EXPECT_THROW(readPng(folder.write("x.png", "not a png at all")), PngError);
    EXPECT_THROW(readPng(folder.path() / "missing.png"), PngError);
    EXPECT_THROW(writePng(folder.path() / "a.png", RgbaImage{2, 2, {1, 2, 3}}), PngError);
    EXPECT_THROW(writePng(folder.path() / "no/such/folder/a.png", RgbaImage{1, 1, {1, 2, 3, 4}}), PngError);
    // Nothing half-written stays behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(SourcePictures, SolidColourIsExactInEveryFormat) {
    SessionSource source;
    source.kind = SessionSourceKind::Color;
    source.color = {0.2, 0.4, 0.6, 1.0};
    const SourcePictures pictures(source, 30);
    for (const OSType format : kFormats) {
        SCOPED_TRACE(IOSurfacePixelFormatName(format));
        auto surface = IOSurface::create(format, 5, 3);
        pictures.draw(0, *surface);
        const RgbaImage picture = pictureOfSurface(*surface);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 5; ++x) {
                const uint8_t* p = picture.at(x, y);
                EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{51, 102, 153, 255}));
            }
    }
}

TEST(SourcePictures, BarsScrollWithTheFramesAndEndInAGreyRamp) {
    SessionSource source;
    const SourcePictures pictures(source, 30);
    auto first = IOSurface::create(kCVPixelFormatType_32BGRA, 80, 50);
    auto later = IOSurface::create(kCVPixelFormatType_32BGRA, 80, 50);
    pictures.draw(0, *first);
    pictures.draw(15, *later);  // an eighth of a scroll: one bar
    const RgbaImage a = pictureOfSurface(*first), b = pictureOfSurface(*later);
    // Bar k of frame 15 is bar k + 1 of frame 0.
    EXPECT_EQ(std::vector<uint8_t>(b.at(5, 10), b.at(5, 10) + 4), std::vector<uint8_t>(a.at(15, 10), a.at(15, 10) + 4));
    EXPECT_EQ(a.at(5, 10)[0], 191);  // white at 75 %
    EXPECT_EQ(a.at(0, 45)[0], 0);    // the ramp starts black
    EXPECT_EQ(a.at(79, 45)[0], 255);  // and ends white
    EXPECT_EQ(a.at(79, 45)[3], 255);
}

TEST(SourcePictures, PngFilesAreScaledToTheTileAndRepeat) {
    TemporaryFolder folder;
    RgbaImage red{2, 2, {}}, blue{2, 2, {}};
    for (int i = 0; i < 4; ++i) {
        red.pixels.insert(red.pixels.end(), {255, 0, 0, 255});
        blue.pixels.insert(blue.pixels.end(), {0, 0, 255, 128});
    }
    writePng(folder.path() / "0.png", red);
    writePng(folder.path() / "1.png", blue);
    SessionSource source;
    source.kind = SessionSourceKind::Png;
    source.files = {folder.path() / "0.png", folder.path() / "1.png"};
    const SourcePictures pictures(source, 30);
    for (const OSType format : kFormats) {
        SCOPED_TRACE(IOSurfacePixelFormatName(format));
        auto surface = IOSurface::create(format, 4, 3);
        pictures.draw(3, *surface);  // the second file again
        const RgbaImage picture = pictureOfSurface(*surface);
        EXPECT_EQ(picture.width, 4);
        const uint8_t* p = picture.at(3, 2);
        // Half-transparent blue survives premultiplying and dividing again.
        EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{0, 0, 255, 128}));
    }
}

}  // namespace

namespace {

std::string drawFailure(const SourcePictures& pictures, int64_t frame) {
    auto surface = IOSurface::create(kCVPixelFormatType_32BGRA, 4, 3);
    try {
        pictures.draw(frame, *surface);
    } catch (const PngError& error) {
        return error.what();
    }
    return "no error";
}

TEST(SourcePictures, AFileChangedDuringTheClipIsCheckedAgainOnEveryRead) {
    TemporaryFolder folder;
    const auto file = folder.path() / "0.png";
    writePng(file, RgbaImage{4, 3, std::vector<uint8_t>(48, 255)});
    SessionSource source;
    source.kind = SessionSourceKind::Png;
    source.files = {file};
    source.width = 4;
    source.height = 3;
    const SourcePictures pictures(source, 30);
    EXPECT_EQ(drawFailure(pictures, 0), "no error");

    // Replaced by a picture of another size: named, never resampled.
    writePng(file, RgbaImage{8, 6, std::vector<uint8_t>(192, 255)});
    EXPECT_EQ(drawFailure(pictures, 1), file.string() + " is 8 x 6, the clip is 4 x 3");
    // Replaced by a file larger than a 4 x 3 picture may take: refused before it is decoded.
    writePng(file, RgbaImage{4, 3, std::vector<uint8_t>(48, 255)});
    std::filesystem::resize_file(file, pngFileLimit(4, 3) + 1);
    EXPECT_EQ(drawFailure(pictures, 2).rfind(file.string() + " is 16777313 bytes, more than the 16777312 bytes", 0), 0u);
}

}  // namespace
