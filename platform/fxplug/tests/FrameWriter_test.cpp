// Frames written on the writer's own threads: all of them, named by frame number, and a failure
// that reaches the caller and stops further writing; also when the system grants the writer
// fewer threads than it wants, or none.
#include <gtest/gtest.h>

#include <system_error>
#include <thread>

#include "../../foundation/tests/RefusedThreads.h"
#include "../../foundation/tests/TemporaryFolder.h"
#include "FxHost/FrameWriter.h"

namespace {

// A 4×3 picture, four bytes per pixel, with every byte set to value.
RgbaImage picture(uint8_t value) { return {4, 3, std::vector<uint8_t>(4 * 3 * 4, value)}; }

TEST(FrameWriterConcurrent, WritesEveryFrameUnderItsNumber) {
    TemporaryFolder folder;
    {
        FrameWriter writer(folder.path());
        // Levels 0 to 220 in steps of 20 fit in a byte and differ per frame, so a misnamed file
        // shows up as a pixel mismatch.
        for (int frame = 0; frame < 12; ++frame) writer.write(frame, picture(uint8_t(frame * 20)));
        writer.finish();
        for (int frame = 0; frame < 12; ++frame) {
            SCOPED_TRACE(frame);
            EXPECT_EQ(readPng(folder.path() / FrameWriter::fileName(frame)).pixels, picture(uint8_t(frame * 20)).pixels);
        }
    }
    // Checked after the writer is destroyed: exactly the 12 frames remain, with no leftovers
    // beside them.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 12);
    EXPECT_EQ(FrameWriter::fileName(7), "00007.png");
    // Names are padded to five digits; longer numbers keep all their digits.
    EXPECT_EQ(FrameWriter::fileName(123456), "123456.png");
}

TEST(FrameWriterConcurrent, AFailureReachesTheCallerAndStopsTheWriting) {
    TemporaryFolder folder;
    // The folder does not exist, so writing frame 0 fails on a writer thread.
    FrameWriter writer(folder.path() / "missing");
    writer.write(0, picture(1));
    // The failure surfaces on some later write or on finish, and the writing stops.
    EXPECT_THROW(
        {
            for (int frame = 1; frame < 100; ++frame) writer.write(frame, picture(1));
            writer.finish();
        },
        PngError);
    // The failure stays: finishing again still throws.
    EXPECT_THROW(writer.finish(), PngError);
}

TEST(FrameWriterConcurrent, EndingWithoutFinishWritesWhatIsQueued) {
    TemporaryFolder folder;
    {
        FrameWriter writer(folder.path());
        writer.write(0, picture(9));
        writer.write(1, picture(9));
    }
    // Destruction without finish still writes the queued frames, the last one included.
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "00001.png"));
}

TEST(FrameWriterConcurrent, WithFewerThreadsThanItWantsOrNoneEveryFrameIsStillWritten) {
    for (const size_t granted : {0u, 1u}) {
        SCOPED_TRACE(granted);
        TemporaryFolder folder;
        {
            // grantingOnly limits how many threads the system gives the writer; threads() reports
            // what it got. With 0, every frame is still written.
            FrameWriter writer(folder.path(), grantingOnly(granted));
            EXPECT_EQ(writer.threads(), granted);
            for (int frame = 0; frame < 6; ++frame) writer.write(frame, picture(uint8_t(frame)));
            writer.finish();
        }
        for (int frame = 0; frame < 6; ++frame)
            EXPECT_EQ(readPng(folder.path() / FrameWriter::fileName(frame)).pixels, picture(uint8_t(frame)).pixels);
    }
}

TEST(FrameWriterConcurrent, WithoutThreadsAFailureStillReachesTheCallerAndStopsTheWriting) {
    TemporaryFolder folder;
    FrameWriter writer(folder.path() / "missing", grantingOnly(0));
    writer.write(0, picture(1));
    // With no threads the failure comes from the write that follows the failed one, not from a
    // later finish.
    EXPECT_THROW(writer.write(1, picture(1)), PngError);
    EXPECT_THROW(writer.finish(), PngError);
    // The writer does not create the missing folder.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "missing"));
}

}  // namespace
