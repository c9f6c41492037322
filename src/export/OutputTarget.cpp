#include "export/OutputTarget.h"

#include "common/UserError.h"
#include "export/OutputFiles.h"
#include "export/WriteError.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <optional>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fm {

namespace {

namespace fs = std::filesystem;

std::string cannotWrite(const std::string& path)
{
    return "In " + path + " kann nicht geschrieben werden";
}

// The descriptor that a name of the process's own open files stands for. Writing to it, rather than
// opening the name afresh, keeps the offset and the append mode of a shell's redirection.
std::optional<int> ownDescriptor(const fs::path& path)
{
    std::error_code error;
    const std::string name = fs::absolute(path, error).lexically_normal().generic_string();
    if (name == "/dev/stdout")
        return 1;
    if (name == "/dev/stderr")
        return 2;
    std::string_view number;
    for (std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"})
        if (name.starts_with(prefix))
            number = std::string_view(name).substr(prefix.size());
    int fd = -1;
    if (number.empty() || std::from_chars(number.data(), number.data() + number.size(), fd).ptr !=
                              number.data() + number.size())
        return std::nullopt;
    return fd;
}

// The process's own descriptor that the path names, directly or through symbolic links: /dev/stdout and
// the like are links themselves, into /proc.
std::optional<int> descriptorBehind(const std::string& path)
{
    fs::path hop = path;
    for (int i = 0; i < 40; ++i) {
        if (const std::optional<int> fd = ownDescriptor(hop))
            return fd;
        struct stat status {};
        if (::lstat(hop.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return std::nullopt;
        std::error_code error;
        const fs::path target = fs::read_symlink(hop, error);
        if (error)
            return std::nullopt;
        hop = target.is_absolute() ? target : hop.parent_path() / target;
    }
    return std::nullopt;
}

// The errno value of the failure, 0 when everything was written.
int writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        if (written == 0)
            return ENOSPC;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return 0;
}

// A reader that went away must give an error, not end the process with SIGPIPE.
int writeAllWithoutSigpipe(int fd, std::string_view bytes)
{
    sigset_t pipe;
    sigset_t previous;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &previous);
    const int error = writeAll(fd, bytes);
    if (error == EPIPE && !sigismember(&previous, SIGPIPE)) {
        const timespec noWait{};
        sigtimedwait(&pipe, nullptr, &noWait);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return error;
}

void writeDirect(const std::string& path, std::string_view bytes, bool waitForReader)
{
    // No O_CREAT: what is written straight through must exist already.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (waitForReader ? 0 : O_NONBLOCK));
    if (fd < 0) {
        if (errno == ENXIO)
            throw UserError(cannotWrite(path) + ": niemand liest aus dieser Pipe");
        throw CannotWrite(path, errno);
    }
    if (!waitForReader)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const int error = writeAllWithoutSigpipe(fd, bytes);
    if (::close(fd) != 0 && error == 0)
        throw CannotWrite(path, errno);
    if (error != 0)
        throw CannotWrite(path, error);
}

// Block devices and sockets have carried their reason in the message itself, also in the window.
[[noreturn]] void refuse(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        if (S_ISBLK(status.st_mode))
            throw UserError(cannotWrite(path) + ": es ist ein Blockgerät, keine Datei");
        if (S_ISSOCK(status.st_mode))
            throw UserError(cannotWrite(path) + ": es ist ein Socket, keine Datei");
        if (S_ISDIR(status.st_mode))
            throw CannotWrite(path, EISDIR);
    }
    throw CannotWrite(path, 0);
}

} // namespace

OutputKind ClassifyOutput(const std::string& path)
{
    if (descriptorBehind(path))
        return OutputKind::OpenFile;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode))
        return OutputKind::Replace; // replacing reports what is wrong with a path that cannot be reached
    if (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode))
        return OutputKind::Direct;
    return OutputKind::Refused;
}

void WriteOutputFile(const std::string& path, std::string_view bytes, bool waitForReader)
{
    switch (ClassifyOutput(path)) {
    case OutputKind::Replace:
        WriteFileAtomically(path, bytes);
        return;
    case OutputKind::Direct:
        writeDirect(path, bytes, waitForReader);
        return;
    case OutputKind::OpenFile: {
        const std::optional<int> fd = descriptorBehind(path);
        if (!fd || ::fcntl(*fd, F_GETFD) < 0)
            throw CannotWrite(path, EBADF);
        if (const int error = writeAllWithoutSigpipe(*fd, bytes); error != 0)
            throw CannotWrite(path, error);
        return;
    }
    case OutputKind::Refused:
        refuse(path);
    }
}

} // namespace fm
