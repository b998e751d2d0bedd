/*
 * Carries out file operations for the platform with POSIX calls and std::filesystem: finding the
 * user's home folder, and checking for, making, removing and copying items. A failing operation
 * hands the errno it got to fileError, which looks it up in kReasons and builds an NSError in
 * NSCocoaErrorDomain reading "<subject> because <reason>." with the read or write code. The
 * subject names the item by displayName, quoted with curly marks. FileDescriptor ties each opened
 * descriptor to a scope, and copyItemAtPath moves the data between two of them through copyBytes.
 */
#include "Foundation/NSFileManager.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Why an operation failed, in the platform's words, and the error code it reports, by errno.
// An operation picks the reason that fits; unknown causes fall back to the operation's own code.
struct Reason {
    // The errno this row stands for; reasonFor matches on this field alone.
    int posix;
    int64_t readCode;   // when the source could not be read
    int64_t writeCode;  // when the destination could not be written or removed
    const char* because;
};
// An errno without a row here falls to fileError's unknown branch instead.
constexpr Reason kReasons[] = {
    {ENOENT, NSFileReadNoSuchFileError, NSFileNoSuchFileError, "it doesn’t exist"},
    {EACCES, NSFileReadNoPermissionError, NSFileWriteNoPermissionError, "you don’t have permission to access it"},
    {EPERM, NSFileReadNoPermissionError, NSFileWriteNoPermissionError, "you don’t have permission to access it"},
    {EEXIST, NSFileReadUnknownError, NSFileWriteFileExistsError, "an item with the same name already exists"},
    {ENOTDIR, NSFileReadNoSuchFileError, NSFileWriteUnknownError, "an item on its path is not a folder"},
    {EISDIR, NSFileReadUnknownError, NSFileWriteUnknownError, "it is a folder"},
    {ENOSPC, NSFileReadUnknownError, NSFileWriteOutOfSpaceError, "there isn’t enough space"},
    {EDQUOT, NSFileReadUnknownError, NSFileWriteOutOfSpaceError, "there isn’t enough space"},
    {EROFS, NSFileReadUnknownError, NSFileWriteVolumeReadOnlyError, "the volume is read only"},
    {ENAMETOOLONG, NSFileReadUnknownError, NSFileWriteUnknownError, "its name is too long"},
    {ELOOP, NSFileReadUnknownError, NSFileWriteUnknownError, "its path has too many symbolic links"},
};

// Linear search over the table; nullptr when the errno has no row, say EIO.
const Reason* reasonFor(int posix) {
    for (const auto& reason : kReasons) {
        if (reason.posix == posix) return &reason;
    }
    return nullptr;
}

// The name the platform shows for an item: the last component of its path.
std::string displayName(const std::string& path) {
    const fs::path p(path);
    std::string name = p.filename().string();
    // A trailing slash empties the filename: "/a/b/" falls back to the parent "/a/b" and shows
    // "b".
    if (name.empty()) name = p.parent_path().filename().string();
    // "/" has neither a filename nor a parent name, so it shows as "/" itself.
    return name.empty() ? path : name;
}

std::string quoted(const std::string& name) { return "“" + name + "”"; }

// "<subject> because <reason>." with the error code for `posix`; an unknown cause keeps the
// system's own text for it.
NSErrorPtr fileError(const std::string& subject, int posix, bool reading) {
    const Reason* reason = reasonFor(posix);
    // An errno without a row still gets the read or write unknown code, with the system's message
    // for it after a colon.
    if (!reason) {
        return std::make_shared<NSError>(NSCocoaErrorDomain, reading ? NSFileReadUnknownError : NSFileWriteUnknownError,
                                         subject + ": " + std::generic_category().message(posix) + ".");
    }
    return std::make_shared<NSError>(NSCocoaErrorDomain, reading ? reason->readCode : reason->writeCode,
                                     subject + " because " + reason->because + ".");
}

// Closes the descriptor on every way out.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    // A descriptor of -1 from a failed open is never closed.
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now, reporting the errno of a failed close (0 when it succeeded).
    int close() {
        const int status = ::close(fd_);
        // Marked closed even when ::close fails, so the destructor never closes the same number a
        // second time.
        fd_ = -1;
        return status == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// errno of a failed whole copy of `from` into `to`, 0 when every byte arrived.
int copyBytes(int from, int to) {
    // Reads up to 64 KiB at a time; one read may take several writes below.
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        // End of file: every byte read has been written.
        if (got == 0) return 0;
        if (got < 0) {
            // A signal interrupted the call before data moved, so retry rather than fail.
            if (errno == EINTR) continue;
            return errno;
        }
        // write may take fewer bytes than asked, so the rest of this chunk is written from `done`
        // on.
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(to, buffer.data() + done, static_cast<size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            done += put;
        }
    }
}

std::optional<std::string> userDatabaseHome() {
    // 16 KiB for the entry's strings; an entry needing more makes getpwuid_r fail, and the
    // database then gives no home.
    std::vector<char> buffer(16 * 1024);
    passwd entry{};
    passwd* found = nullptr;
    // A missing or relative home directory counts as none.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir ||
        found->pw_dir[0] != '/') {
        return std::nullopt;
    }
    return std::string(found->pw_dir);
}

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::shared_ptr<NSFileManager> NSFileManager::defaultManager() {
    // Made on the first call, with thread-safe initialisation by the language; every caller shares
    // this one instance.
    static const auto instance = std::make_shared<NSFileManager>();
    return instance;
}

std::optional<std::string> NSFileManager::knownHomeDirectoryForCurrentUser() const {
    // HOME is used only when it is absolute; an empty or relative HOME falls through to the user
    // database.
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return withoutTrailingSlashes(home);
    if (auto fromDatabase = userDatabaseHome()) return withoutTrailingSlashes(*fromDatabase);
    return std::nullopt;
}

// Without a known home, "/" is returned.
std::string NSFileManager::homeDirectoryForCurrentUser() const { return knownHomeDirectoryForCurrentUser().value_or("/"); }

bool NSFileManager::fileExistsAtPath(const std::string& path) const {
    struct stat info {};
    // lstat does not follow links, so a dangling link counts as existing; an empty path never
    // exists.
    return !path.empty() && ::lstat(path.c_str(), &info) == 0;
}

bool NSFileManager::createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories,
                                          NSErrorPtr* error) const {
    const std::string subject = "The folder " + quoted(displayName(path)) + " couldn’t be created";
    if (path.empty()) {
        // An empty path is reported as a missing item.
        NSSetError(error, fileError(subject, ENOENT, false));
        return false;
    }
    std::vector<std::string> chain;  // the folders to make, outermost first
    if (withIntermediateDirectories) {
        fs::path prefix;
        // "/a/b" iterates "/", "a", "b" and gives the chain ["/a", "/a/b"]; the root, and the
        // empty part a trailing slash yields, are never made.
        for (const auto& part : fs::path(path)) {
            prefix /= part;
            if (part != "/" && !part.empty()) chain.push_back(prefix.string());
        }
    } else {
        chain.push_back(path);
    }
    for (const auto& folder : chain) {
        // The 0777 mode is narrowed by the process umask.
        if (::mkdir(folder.c_str(), 0777) == 0) continue;
        const int cause = errno;
        struct stat info {};
        // With intermediates a folder that is already there is fine, and so is a link to one,
        // since stat follows links.
        if (cause == EEXIST && withIntermediateDirectories && ::stat(folder.c_str(), &info) == 0 &&
            S_ISDIR(info.st_mode)) {
            continue;
        }
        // Only an inner member of the chain gets this message; an existing last item, or any
        // existing item without intermediates, goes to fileError as EEXIST.
        if (cause == EEXIST && folder != chain.back()) {
            // Something that is not a folder stands where a folder of the chain should be.
            NSSetError(error, std::make_shared<NSError>(NSCocoaErrorDomain, NSFileWriteFileExistsError,
                                                        subject + " because " + quoted(displayName(folder)) +
                                                            " is not a folder."));
            return false;
        }
        NSSetError(error, fileError(subject, cause, false));
        return false;
    }
    return true;
}

bool NSFileManager::removeItemAtPath(const std::string& path, NSErrorPtr* error) const {
    const std::string subject = quoted(displayName(path)) + " couldn’t be removed";
    struct stat info {};
    // lstat finds a dangling link too, so it is removed instead of being reported missing.
    if (path.empty() || ::lstat(path.c_str(), &info) != 0) {
        NSSetError(error, fileError(subject, path.empty() ? ENOENT : errno, false));
        return false;
    }
    std::error_code ec;
    // Removes a folder with all it holds, or a single item.
    fs::remove_all(path, ec);  // does not follow symbolic links
    if (ec) {
        // The error code's value goes through the same errno table.
        NSSetError(error, fileError(subject, ec.value(), false));
        return false;
    }
    return true;
}

bool NSFileManager::copyItemAtPath(const std::string& source, const std::string& destination,
                                   NSErrorPtr* error) const {
    const std::string name = quoted(displayName(source));
    // The destination's folder: "/x/y/out.txt" names "y".
    const std::string folder = quoted(displayName(fs::path(destination).parent_path().string()));
    // open follows symbolic links, so a link copies what it names; fstat then describes the file
    // actually opened.
    FileDescriptor from(source.empty() ? -1 : ::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (!from.valid() || ::fstat(from.get(), &info) != 0) {
        NSSetError(error, fileError("The file " + name + " couldn’t be opened", source.empty() ? ENOENT : errno, true));
        return false;
    }
    // Folders, devices and other non-regular items are refused.
    if (!S_ISREG(info.st_mode)) {
        NSSetError(error, std::make_shared<NSError>(NSCocoaErrorDomain, NSFileReadUnknownError,
                                                    name + " couldn’t be copied because it is not a file."));
        return false;
    }
    const std::string subject = name + " couldn’t be copied to " + folder;
    // O_EXCL: an existing item (a dangling link included) is never replaced.
    FileDescriptor to(destination.empty() ? -1
                                          : ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                                   info.st_mode & 0777));
    // The new file takes the source's permission bits, narrowed by the umask.
    if (!to.valid()) {
        const int cause = destination.empty() ? ENOENT : errno;
        // ENOENT here means a folder on the destination's path is missing.
        NSSetError(error, cause == ENOENT ? std::make_shared<NSError>(NSCocoaErrorDomain, NSFileNoSuchFileError,
                                                                     subject + " because that folder doesn’t exist.")
                                          : fileError(subject, cause, false));
        return false;
    }
    int cause = copyBytes(from.get(), to.get());
    const int closed = to.close();
    // A close error counts only when the copy itself succeeded, so the first cause is the one
    // reported.
    if (cause == 0) cause = closed;
    // O_EXCL means this call created the destination, so the partial file is removed.
    if (cause != 0) {
        ::unlink(destination.c_str());
        NSSetError(error, fileError(subject, cause, false));
        return false;
    }
    return true;
}
