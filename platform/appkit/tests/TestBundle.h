// A bundle folder in a temporary folder, with the resources a test writes; removed afterwards.
#pragma once

#include "Foundation/NSBundle.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "../../foundation/tests/TemporaryFolder.h"

class TestBundle {
public:
    TestBundle() { std::filesystem::create_directories(root_.path() / "Test.app" / "Contents" / "Resources"); }

    void writeResource(const std::string& name, const std::string& text) const {
        std::ofstream(root_.path() / "Test.app" / "Contents" / "Resources" / name, std::ios::binary) << text;
    }
    std::shared_ptr<NSBundle> bundle() const {
        return NSBundle::bundleWithPath((root_.path() / "Test.app").string());
    }

private:
    TemporaryFolder root_;
};
