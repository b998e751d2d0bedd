#include "OutputFolder.h"

#include <regex>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

// The output folder receives the frames and nothing else: it is made when missing, frames of an
// earlier run are removed, and a folder that holds anything else is refused.
void prepareOutput(const Session& session) {
    std::error_code error;
    fs::create_directories(session.output, error);
    if (error || !fs::is_directory(session.output))
        throw SessionError("output", "cannot make the folder " + session.output.string() +
                                         (error ? ": " + error.message() : ""));
    for (const auto& file : session.source.files) {
        if (fs::equivalent(file.parent_path(), session.output, error))
            throw SessionError("output", "must not be the source folder");
    }
    static const std::regex frameName(R"(\d{5,}\.png(\.partial)?)");
    std::vector<fs::path> earlierFrames;
    for (const auto& entry : fs::directory_iterator(session.output, error)) {
        if (!entry.is_regular_file() || !std::regex_match(entry.path().filename().string(), frameName))
            throw SessionError("output", session.output.string() + " holds " + entry.path().filename().string() +
                                             "; the frames need a folder of their own");
        earlierFrames.push_back(entry.path());
    }
    if (error) throw SessionError("output", session.output.string() + ": " + error.message());
    for (const auto& frame : earlierFrames) {
        if (!fs::remove(frame, error) || error)
            throw SessionError("output", "cannot remove the earlier frame " + frame.string());
    }
}
