// PNG files as the host writes them (this program's "Software" text before the image data) and
// as it reads them: no further than the last image row, and a source file of a known size
// refused when it is larger than such a picture may take or holds another size.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../../foundation/tests/TemporaryFolder.h"
#include "FxHost/PngImage.h"
#include "PngFixtures.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The pixels the fixtures' pictures hold.
std::vector<uint8_t> fixturePixels(uint32_t width, uint32_t height) {
    std::vector<uint8_t> pixels;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (const char byte : png_fixture::pixel(x, y)) pixels.push_back(uint8_t(byte));
    return pixels;
}

std::string messageOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const PngError& error) {
        return error.what();
    }
    return "no error";
}

TEST(PngImage, FramesCarryTheSoftwareTextBetweenTheHeaderAndTheImageData) {
    TemporaryFolder folder;
    const auto file = folder.path() / "00000.png";
    writePng(file, RgbaImage{2, 2, std::vector<uint8_t>(16, 9)});
    const std::string bytes = fileContents(file);
    const size_t header = bytes.find("IHDR"), text = bytes.find("tEXtSoftware"), data = bytes.find("IDAT");
    EXPECT_EQ(header, 12u);
    ASSERT_NE(text, std::string::npos);
    EXPECT_LT(text, data);
    EXPECT_EQ(bytes.substr(text + 12, 1 + kPngSoftware.size()), std::string(1, '\0') + std::string(kPngSoftware));
    EXPECT_TRUE(writtenByThisProgram(file));
    EXPECT_EQ(readPng(file).pixels, std::vector<uint8_t>(16, 9));
}

TEST(PngImage, OnlyTheSoftwareTextOfThisProgramBeforeTheImageDataMarksItsFiles) {
    using namespace png_fixture;
    const std::string ours = softwareText(std::string(kPngSoftware));
    const struct {
        const char* name;
        std::string bytes;
        bool written;
    } cases[] = {
        {"ours, built by hand", file(2, 2, ours), true},
        {"ours after other text", file(2, 2, chunk("tEXt", std::string("Title\0x", 7)) + ours), true},
        {"no text (an earlier build's frame)", file(2, 2), false},
        {"the text after the image data", file(2, 2, "", 0, ours), false},
        {"another program's text", file(2, 2, softwareText("SomethingElse")), false},
        {"a longer name", file(2, 2, softwareText(std::string(kPngSoftware) + " 2")), false},
        {"not a PNG at all", "six text files were here", false},
        {"the signature alone", kSignature, false},
        {"a chunk whose length runs past the end", kSignature + bigEndian(1u << 30) + "tEXt", false},
    };
    TemporaryFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(writtenByThisProgram(folder.write("00000.png", c.bytes)), c.written);
    }
    EXPECT_FALSE(writtenByThisProgram(folder.path() / "missing.png"));
}

TEST(PngImage, ReadingStopsAtTheLastRowHoweverLongTheStreamGoesOn) {
    // 64 x 48 rows, then 32 MiB more of the same compressed stream: a decoder that finishes the
    // stream (or the chunks after it) reads all of them.
    TemporaryFolder folder;
    const auto path = folder.write("long.png", png_fixture::file(64, 48, "", 32u << 20));
    const uintmax_t size = fs::file_size(path);
    ASSERT_GT(size, 32u << 20);

    PngReadWork work;
    const RgbaImage picture = readPng(path, &work);
    EXPECT_EQ(picture.pixels, fixturePixels(64, 48));
    EXPECT_EQ(work.rowsDelivered, 48);
    // The rows take 12,336 bytes of the stream; the reading stops within one block after them.
    EXPECT_LT(work.bytesRead, 64u << 10) << "of " << size;

    // The same picture in a file without the long stream reads alike.
    PngReadWork plain;
    EXPECT_EQ(readPng(folder.write("plain.png", png_fixture::file(64, 48)), &plain).pixels, picture.pixels);
    EXPECT_EQ(plain.rowsDelivered, 48);
}

TEST(PngImage, DamageAfterTheRowsDoesNotStopTheReading) {
    using namespace png_fixture;
    const std::string whole = file(40, 30, "", 0, "", false, 1 << 20);
    const size_t afterData = whole.rfind("IEND") - 4;  // where the IEND chunk starts
    std::string badCheck = chunk("IEND", "");
    badCheck.back() ^= 1;
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"the file ends after the image data", whole.substr(0, afterData)},
        {"the file ends inside the last image chunk's check value", whole.substr(0, afterData - 2)},
        {"an end chunk with a wrong check value", whole.substr(0, afterData) + badCheck},
        {"an unknown critical chunk", whole.substr(0, afterData) + chunk("ZZZZ", "?") + chunk("IEND", "")},
        {"garbage", whole.substr(0, afterData) + std::string(100, '\xff')},
    };
    TemporaryFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readPng(folder.write("damaged.png", c.bytes)).pixels, fixturePixels(40, 30));
    }
    // Damage within the rows still fails, naming the file.
    const std::string cut = whole.substr(0, whole.find("IDAT") + 200);
    EXPECT_THAT(messageOf([&] { readPng(folder.write("cut.png", cut)); }), HasSubstr("cut.png"));
}

TEST(PngImage, InterlacedPicturesOfEverySmallShapeReadWhole) {
    TemporaryFolder folder;
    for (const auto& [width, height] : std::vector<std::pair<uint32_t, uint32_t>>{
             {1, 1}, {1, 9}, {9, 1}, {2, 2}, {3, 5}, {5, 3}, {8, 8}, {9, 9}, {17, 12}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        // Garbage after the rows shows that the reading ended at the last row of the last pass.
        std::string bytes = png_fixture::file(width, height, "", 0, "", true);
        bytes = bytes.substr(0, bytes.rfind("IEND") - 4) + "garbage";
        EXPECT_EQ(readPng(folder.write("i.png", bytes)).pixels, fixturePixels(width, height));
    }
}

TEST(PngImage, ASourceOfAKnownSizeIsCheckedBeforeItIsDecoded) {
    TemporaryFolder folder;
    const auto path = folder.write("a.png", png_fixture::file(8, 6));
    EXPECT_EQ(readPngOfSize(path, 8, 6).pixels, fixturePixels(8, 6));
    EXPECT_EQ(pngFileLimit(8, 6), 8u * 8 * 6 + (16u << 20));

    // Another picture size: the file is named, with both sizes, and no row is decoded.
    PngReadWork work;
    EXPECT_EQ(messageOf([&] { readPngOfSize(path, 9, 6, &work); }), path + " is 8 x 6, the clip is 9 x 6");
    EXPECT_EQ(work.rowsDelivered, 0);

    // A file larger than the limit: refused before its first byte is read.
    std::string bytes = png_fixture::file(8, 6);
    fs::resize_file(folder.write("big.png", bytes), pngFileLimit(8, 6) + 1);
    EXPECT_THAT(messageOf([&] { readPngOfSize(folder.path() / "big.png", 8, 6); }),
                StartsWith((folder.path() / "big.png").string() + " is 16777601 bytes, more than the 16777600 bytes"));
    fs::resize_file(folder.path() / "big.png", pngFileLimit(8, 6));
    EXPECT_EQ(readPngOfSize(folder.path() / "big.png", 8, 6).pixels, fixturePixels(8, 6));
}

}  // namespace
