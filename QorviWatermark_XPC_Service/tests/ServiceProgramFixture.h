// Whole runs of the service program in a folder of the test's own: the program's settings there
// (update checks go to a closed local port), optionally an opener that records the addresses it is
// asked to open (in "opened"), and the frames the program writes.
//
//   class ServiceProgram : public ServiceProgramFixture {};
//   TEST_F(ServiceProgram, ...) {
//       const ProgramRun result = run(R"({"width": 16, "height": 12, "frames": 2, "output": "frames"})");
//       EXPECT_EQ(framesIn("frames"), (std::vector<std::string>{"00000.png", "00001.png"}));
//   }
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../../platform/foundation/tests/ChildProgram.h"
#include "../../platform/foundation/tests/TemporaryFolder.h"
#include "FxHost/PngImage.h"

inline const std::string kProgram = std::string(QW_SERVICE_BUNDLE) + "/Contents/MacOS/QorviWatermark_XPC_Service";

using ProgramRun = ChildRun;

class ServiceProgramFixture : public ::testing::Test {
protected:
    explicit ServiceProgramFixture(bool withOpener = true) : withOpener_(withOpener) {}

    TemporaryFolder folder;

    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(kProgram)) << kProgram;
        folder.write("config/com.qorvi.watermark.service.plist",
                     infoPlistXml({{"WebSiteBaseAddress", "http://127.0.0.1:9"}}));
        if (withOpener_) {
            const auto opener = folder.write("opener", "#!/bin/sh\necho \"$1\" >> \"$(dirname \"$0\")/opened\"\n");
            std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
        }
    }

    // The program on `arguments`, run in the folder with its settings and opener; standard output
    // and standard error go to the folder's stdout and stderr.
    ChildProgram service(const std::vector<std::string>& arguments) const {
        ChildProgram child;
        child.arguments = {kProgram};
        child.arguments.insert(child.arguments.end(), arguments.begin(), arguments.end());
        child.environment = {"XDG_CONFIG_HOME=" + (folder / "config")};
        if (withOpener_) child.environment.push_back("QW_URL_OPENER=" + (folder / "opener"));
        child.environment.push_back("PATH=/usr/bin:/bin");
        child.folder = folder.path();
        child.standardOutput = folder / "stdout";
        child.standardError = folder / "stderr";
        return child;
    }

    // Runs `child`; a standard descriptor it closes leaves no stdout or stderr of an earlier run.
    ProgramRun run(const ChildProgram& child) const {
        std::filesystem::remove(folder / "stdout");
        std::filesystem::remove(folder / "stderr");
        return runChild(child);
    }

    // Runs the program on `session` (written to clip.json), or on no session at all.
    ProgramRun run(const std::optional<std::string>& session) {
        if (!session) return run(service({}));
        return runOn(folder.write("clip.json", *session));
    }

    // Runs the program on the session file `file`.
    ProgramRun runOn(const std::string& file) { return run(service({file})); }

    // The names in `relative`, sorted; none when it does not exist.
    std::vector<std::string> filesIn(const std::string& relative) const {
        std::vector<std::string> names;
        if (!std::filesystem::exists(folder.path() / relative)) return names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path() / relative))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> framesIn(const std::string& output) const { return filesIn(output); }

    RgbaImage frame(int index, const std::string& output = "frames") const {
        char name[16];
        std::snprintf(name, sizeof name, "%05d.png", index);
        return readPng(folder.path() / output / name);
    }

private:
    bool withOpener_;
};
