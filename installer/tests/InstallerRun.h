// Whole runs of the installer program: a home folder of its own in a temporary folder, the
// user's answers on standard input, standard output split into lines, standard error as text.
//
//   InstallerHome home;
//   const RunResult run = home.run("安装\n");
//   EXPECT_EQ(run.out, (Lines{"界面", "创建路径完成"}));
//   EXPECT_TRUE(home.isInstalled());
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../../platform/foundation/tests/TemporaryFolder.h"

extern char** environ;

namespace qw::installer::test {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The three installed files, by their names in the bundle's Resources folder and in the effect folder.
inline const std::vector<std::string> kInstalledFiles = {"small.png", "large.png", "Qorvi动态水印.moef"};

inline const fs::path kBuiltBundle = QW_INSTALLER_BUNDLE;

struct RunResult {
    int status = -1;  // the exit status; -1 when the program did not exit by itself
    Lines out;        // standard output, line by line
    std::string err;  // standard error as written

    // The alert lines shown on standard error ("alert <style>: <message>"), in order.
    Lines alerts() const {
        Lines found;
        std::istringstream in(err);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("alert ", 0) == 0) found.push_back(line);
        }
        return found;
    }
};

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline Lines splitLines(const std::string& text) {
    Lines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A temporary folder with a home folder and a settings folder for one test; removed afterwards.
class InstallerHome {
public:
    InstallerHome() {
        fs::create_directories(home());
        fs::create_directories(config());
    }

    fs::path root() const { return root_.path(); }
    fs::path home() const { return root_.path() / "home"; }
    fs::path config() const { return root_.path() / "config"; }
    fs::path templatesFolder() const { return home() / "Movies" / "Motion Templates.localized"; }
    fs::path effectFolder() const {
        return templatesFolder() / "Effects.localized" / "QorviEffects" / "Qorvi动态水印";
    }

    // A copy of the built bundle inside this test's folder, for tests that change the bundle.
    fs::path copyOfBundle() const {
        const fs::path copy = root_.path() / "QorviWatermark.app";
        fs::copy(kBuiltBundle, copy, fs::copy_options::recursive);
        return copy;
    }

    // The names in the effect folder, sorted.
    Lines effectFolderEntries() const {
        Lines names;
        for (const auto& entry : fs::directory_iterator(effectFolder())) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Each installed file equals the bundle's resource of the same name, byte for byte.
    bool holdsCopyOf(const fs::path& bundle, const std::string& name) const {
        const fs::path installed = effectFolder() / name;
        return fs::is_regular_file(installed) &&
               readFile(installed) == readFile(bundle / "Contents" / "Resources" / name);
    }
    bool isInstalled(const fs::path& bundle = kBuiltBundle) const {
        for (const auto& name : kInstalledFiles) {
            if (!holdsCopyOf(bundle, name)) return false;
        }
        return true;
    }

    // Runs the bundle's program with `input` on standard input; `environment` adds or replaces
    // variables. The run is bounded: a program that does not end in time is killed.
    RunResult run(const std::string& input, const fs::path& bundle = kBuiltBundle,
                  const std::map<std::string, std::string>& environment = {}) const {
        const fs::path in = root_.path() / "stdin", out = root_.path() / "stdout", err = root_.path() / "stderr";
        writeFile(in, input);
        std::map<std::string, std::string> variables;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            const auto equals = text.find('=');
            if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
        }
        variables["HOME"] = home();
        variables["XDG_CONFIG_HOME"] = config();
        variables["QW_URL_OPENER"] = "/nonexistent/opener";  // no browser ever starts from a test
        for (const auto& [name, value] : environment) variables[name] = value;
        std::vector<std::string> texts;
        for (const auto& [name, value] : variables) texts.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (auto& text : texts) envp.push_back(text.data());
        envp.push_back(nullptr);
        const std::string program = (bundle / "Contents" / "MacOS" / "QorviWatermark").string();

        const pid_t pid = ::fork();
        if (pid == 0) {
            const int fdIn = ::open(in.c_str(), O_RDONLY);
            const int fdOut = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int fdErr = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fdIn < 0 || fdOut < 0 || fdErr < 0) ::_exit(126);
            ::dup2(fdIn, 0);
            ::dup2(fdOut, 1);
            ::dup2(fdErr, 2);
            char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
            ::execve(program.c_str(), argv, envp.data());
            ::_exit(127);
        }
        RunResult result;
        if (pid < 0) return result;
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                ADD_FAILURE() << "the installer did not end in time";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
        result.out = splitLines(readFile(out));
        result.err = readFile(err);
        return result;
    }

private:
    TemporaryFolder root_;
};

}  // namespace qw::installer::test
