#include "OutputFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <regex>
#include <system_error>
#include <vector>

#include "FxHost/PngImage.h"

namespace fs = std::filesystem;

namespace {

// Names of frames and of the writer's temporary files: 00000.png, 00000.png.partial, ...
bool frameNamed(const std::string& name) {
    static const std::regex frameName(R"(\d{5,}\.png(\.partial)?)");
    return std::regex_match(name, frameName);
}

// A frame-named file that this program may replace: one of its frames (they carry its
// "Software" text), or a temporary file of its writer that holds nothing yet.
bool replaceable(const fs::directory_entry& entry) {
    if (writtenByThisProgram(entry.path())) return true;
    std::error_code error;
    return entry.path().extension() == ".partial" && fs::file_size(entry.path(), error) == 0 && !error;
}

// Whether files can be made in `folder`, tried for real: the permission bits do not tell (the
// superuser passes them, a read-only file system does not).
void probeWriting(const fs::path& folder) {
    for (int attempt = 0;; ++attempt) {
        // Named like a temporary frame, so that one left behind by a crash is removed next time.
        char name[32];
        std::snprintf(name, sizeof name, "%012lld.png.partial", static_cast<long long>(getpid()) * 16 + attempt);
        const fs::path probe = folder / name;
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            if (::unlink(probe.c_str()) != 0)
                throw SessionError("output", "cannot remove the file " + probe.string() + " it made to test writing: " +
                                                 std::strerror(errno));
            return;
        }
        if (errno != EEXIST || attempt == 15)
            throw SessionError("output", "cannot write into " + folder.string() + ": " + std::strerror(errno));
    }
}

}  // namespace

// The output folder receives the frames and nothing else: it is made when missing, this
// program's frames of an earlier run are replaced, and a folder that holds anything else is
// refused. The whole folder is checked before anything in it is removed.
void prepareOutput(const Session& session) {
    std::error_code error;
    fs::create_directories(session.output, error);
    if (error || !fs::is_directory(session.output))
        throw SessionError("output", "cannot make the folder " + session.output.string() +
                                         (error ? ": " + error.message() : ""));
    // Where the paths lead, not what they name: a source folder of links into the output folder
    // is the output folder.
    const fs::path output = fs::canonical(session.output, error);
    if (error) throw SessionError("output", session.output.string() + ": " + error.message());
    for (const auto& file : session.source.files) {
        const fs::path source = fs::canonical(file, error);
        if (!error && fs::equivalent(source.parent_path(), output, error))
            throw SessionError("output", "must not be the source folder: the source picture " + file.string() +
                                             " is " + source.string());
    }
    std::vector<fs::path> earlierFrames;
    for (const auto& entry : fs::directory_iterator(output, error)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file(error) || entry.is_symlink(error) || !frameNamed(name))
            throw SessionError("output", session.output.string() + " holds " + name +
                                             "; the frames need a folder of their own");
        if (!replaceable(entry))
            throw SessionError("output", (session.output / name).string() + " is not a frame of this program (it has no "
                                         "\"Software\" text naming " + std::string(kPngSoftware) +
                                         "; frames of earlier builds lack it too): remove it, or choose another folder");
        earlierFrames.push_back(entry.path());
    }
    if (error) throw SessionError("output", session.output.string() + ": " + error.message());
    probeWriting(output);
    for (const auto& frame : earlierFrames) {
        if (!fs::remove(frame, error) || error)
            throw SessionError("output", "cannot remove the earlier frame " + frame.string());
    }
}
