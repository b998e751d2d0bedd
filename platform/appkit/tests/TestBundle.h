// A bundle folder in a temporary folder, with the resources a test writes; removed afterwards.
#pragma once

#include "Foundation/NSBundle.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

class TestBundle {
public:
    TestBundle() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qw-appkit-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
        root_ = pattern;
        std::filesystem::create_directories(root_ / "Test.app" / "Contents" / "Resources");
    }
    ~TestBundle() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TestBundle(const TestBundle&) = delete;
    TestBundle& operator=(const TestBundle&) = delete;

    void writeResource(const std::string& name, const std::string& text) const {
        std::ofstream(root_ / "Test.app" / "Contents" / "Resources" / name, std::ios::binary) << text;
    }
    std::shared_ptr<NSBundle> bundle() const { return NSBundle::bundleWithPath((root_ / "Test.app").string()); }

private:
    std::filesystem::path root_;
};
