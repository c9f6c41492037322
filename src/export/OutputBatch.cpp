#include "export/OutputBatch.h"

#include "export/OutputTarget.h"
#include "export/WriteError.h"

#include <cerrno>
#include <filesystem>
#include <memory>
#include <random>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fm {

namespace {

// The file a path ends up at: a symbolic link is followed to the file it names (also one that does not
// exist yet), so that the link stays a link.
std::string followLinks(const std::string& path)
{
    std::filesystem::path hop = path;
    for (int i = 0; i < 40; ++i) {
        struct stat status {};
        if (::lstat(hop.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return hop.string();
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(hop, error);
        if (error)
            return hop.string();
        hop = target.is_absolute() ? target : hop.parent_path() / target;
    }
    return hop.string();
}

// A file written beside its target under a name of its own, replacing the target only when everything is
// on disk: a failure leaves the target as it was. As Qt's QSaveFile does it, but with the path's bytes as
// given (a name from the command line need not be UTF-8) and with the system's reason for every failure.
// An existing file's permissions carry over; a new one gets those the umask leaves of rw-rw-rw-.
class StagedFile {
public:
    StagedFile(std::string path, std::string_view bytes)
        : m_path(std::move(path)), m_target(followLinks(m_path))
    {
        struct stat existing {};
        const bool exists = ::stat(m_target.c_str(), &existing) == 0;
        // The old file's permissions are its owner's decision: a file that may not be written is not
        // replaced.
        if (exists && ::faccessat(AT_FDCWD, m_target.c_str(), W_OK, AT_EACCESS) != 0)
            throw CannotWrite(m_path, errno);
        open(exists ? 0600 : 0666);
        if (exists && ::fchmod(m_fd, existing.st_mode & 07777) != 0)
            fail(errno);
        while (!bytes.empty()) {
            const ssize_t written = ::write(m_fd, bytes.data(), bytes.size());
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                fail(written < 0 ? errno : ENOSPC);
            bytes.remove_prefix(static_cast<size_t>(written));
        }
    }

    ~StagedFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_temporary.empty())
            ::unlink(m_temporary.c_str());
    }

    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // On disk and closed: a full disk or a failing device shows here, before any target is replaced.
    void Finish()
    {
        if (::fdatasync(m_fd) != 0)
            fail(errno);
        const int fd = std::exchange(m_fd, -1);
        if (::close(fd) != 0)
            fail(errno);
    }

    void Replace()
    {
        if (::rename(m_temporary.c_str(), m_target.c_str()) != 0)
            fail(errno);
        m_temporary.clear();
    }

private:
    // A new name beside the target: the target's with a random suffix, as QSaveFile names it.
    void open(mode_t mode)
    {
        static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        std::random_device random;
        std::uniform_int_distribution<size_t> letter(0, sizeof kLetters - 2);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = m_target + '.';
            for (int i = 0; i < 6; ++i)
                name += kLetters[letter(random)];
            m_fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (m_fd >= 0) {
                m_temporary = std::move(name);
                return;
            }
            if (errno != EEXIST)
                throw CannotWrite(m_path, errno);
        }
        throw CannotWrite(m_path, EEXIST);
    }

    [[noreturn]] void fail(int error) { throw CannotWrite(m_path, error); }

    std::string m_path;
    std::string m_target;
    std::string m_temporary;
    int m_fd = -1;
};

} // namespace

OutputBatch::OutputBatch(std::string standardOutputName, std::function<void(std::string_view)> standardOutput)
    : m_standardOutputName(std::move(standardOutputName)), m_standardOutput(std::move(standardOutput))
{
}

void OutputBatch::Add(std::string path, std::string bytes)
{
    m_outputs.push_back({std::move(path), std::move(bytes)});
}

void OutputBatch::WriteAll()
{
    std::vector<std::unique_ptr<StagedFile>> staged;
    std::vector<const Output*> streams;
    for (const Output& output : m_outputs) {
        if (output.path == m_standardOutputName) {
            streams.push_back(&output);
            continue;
        }
        switch (ClassifyOutput(output.path)) {
        case OutputKind::Replace:
            staged.push_back(std::make_unique<StagedFile>(output.path, output.bytes));
            break;
        case OutputKind::Refused:
            WriteOutputFile(output.path, output.bytes); // throws with the reason
            break;
        case OutputKind::Direct:
        case OutputKind::OpenFile:
            streams.push_back(&output);
            break;
        }
    }
    for (const auto& file : staged)
        file->Finish();
    for (const Output* output : streams) {
        if (output->path == m_standardOutputName)
            m_standardOutput(output->bytes);
        else
            WriteOutputFile(output->path, output->bytes);
    }
    for (const auto& file : staged)
        file->Replace();
}

} // namespace fm
