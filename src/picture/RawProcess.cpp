/*
 * Runs the raw helper as a child process and turns what it leaves into a RawAnswer.
 * ReadRawInHelper creates an anonymous memory file, hands it to the child as descriptor 3, and
 * bounds the child by a wall-clock deadline plus CPU and address-space limits. answerOf then reads
 * the exit code, maps the memory file read-only, and accepts it only when soundHeader and
 * offsetFits find the header consistent with the mapped size. The mapping lives as long as
 * RawAnswer.memory does, so the header pointer stays valid after the descriptor is closed.
 */
#include "picture/RawProcess.h"

#include "picture/HelperFiles.h"
#include "picture/HelperLimits.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>

#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fm {

namespace {

constexpr const char* kRawHelper = "farbmesser-raw";

// The shared memory the helper writes into, closed with the object.
class SharedFile {
public:
    // MFD_CLOEXEC keeps the descriptor from passing to other children; the child process modifier
    // makes it survive only in the helper.
    SharedFile() : m_fd(::memfd_create("farbmesser-raw", MFD_CLOEXEC)) {}
    ~SharedFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SharedFile(const SharedFile&) = delete;
    SharedFile& operator=(const SharedFile&) = delete;
    int Descriptor() const { return m_fd; }

    // The whole content, mapped read-only; null when there is none.
    std::shared_ptr<const void> Map(size_t& size) const
    {
        struct stat status {};
        // A file smaller than a header means the helper left nothing usable.
        if (::fstat(m_fd, &status) != 0 || status.st_size < qint64(sizeof(rawpipe::Header)))
            return nullptr;
        size = static_cast<size_t>(status.st_size);
        void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, m_fd, 0);
        if (mapped == MAP_FAILED)
            return nullptr;
        // The deleter unmaps with the captured size; a mapping outlives the descriptor's close, so
        // the answer may outlive this object.
        return std::shared_ptr<const void>(mapped,
                                           [size](const void* at) { ::munmap(const_cast<void*>(at), size); });
    }

private:
    int m_fd;
};

bool offsetFits(uint64_t offset, uint64_t bytes, size_t size)
{
    // Comparing against size - offset avoids the overflow of offset + bytes: size 1000, offset
    // 800, bytes 300 gives 300 <= 200, rejected. Offsets must be 4-aligned and lie past the
    // header.
    return offset % 4 == 0 && offset >= sizeof(rawpipe::Header) && offset <= size && bytes <= size - offset;
}

// Whether what the helper left is whole and describes itself consistently.
bool soundHeader(const rawpipe::Header& header, size_t size, bool preview)
{
    // firstRow >= 0 is tested before height - firstRow, so that difference cannot overflow.
    // hasPreview must match what was asked for.
    if (std::memcmp(header.magic, rawpipe::kMagic, sizeof header.magic) != 0 || header.width < 1 ||
        header.height < 1 || header.totalBytes != size || header.firstRow < 0 || header.rowCount < 1 ||
        header.rowCount > header.height - header.firstRow || header.patternWidth < 1 ||
        header.patternHeight < 1 || header.patternWidth > MosaicLayout::kMaxSide ||
        header.patternHeight > MosaicLayout::kMaxSide || header.hasPreview != (preview ? 1 : 0))
        return false;
    // Every entry of the array is checked, including those beyond the pattern's own size.
    for (uint8_t color : header.colors)
        if (color > 2)
            return false;
    // The products are taken in 64 bits; the photosite block holds only rowCount rows of 2 bytes
    // each, while the preview holds every row at 4 bytes each.
    const uint64_t count = uint64_t(header.width) * uint64_t(header.height);
    const uint64_t stored = uint64_t(header.width) * uint64_t(header.rowCount);
    return offsetFits(header.photositeOffset, stored * 2, size) &&
           (!preview || offsetFits(header.previewOffset, count * 4, size));
}

RawAnswer answerOf(QProcess& process, const SharedFile& shared, bool preview)
{
    RawAnswer answer;
    // A crash or kill leaves the default outcome, Damaged.
    if (process.exitStatus() != QProcess::NormalExit)
        return answer;
    switch (process.exitCode()) {
    case rawpipe::kNotRawExitCode:
        answer.outcome = RawOutcome::NotRaw;
        return answer;
    case rawpipe::kUnsupportedExitCode:
        answer.outcome = RawOutcome::Unsupported;
        answer.reason = process.readAll().left(500).toStdString();
        return answer;
    case rawpipe::kReadExitCode:
        break;
    // Any other code, kDamagedExitCode and kUsageExitCode among them, stays Damaged.
    default:
        return answer;
    }
    size_t size = 0;
    std::shared_ptr<const void> memory = shared.Map(size);
    if (!memory)
        return answer;
    const auto* header = static_cast<const rawpipe::Header*>(memory.get());
    if (!soundHeader(*header, size, preview))
        return answer;
    answer.outcome = RawOutcome::Read;
    answer.memory = std::move(memory);
    answer.header = header;
    return answer;
}

} // namespace

QString RawHelperPath()
{
#ifdef FARBMESSER_RAW_HELPER
    const QString built = QStringLiteral(FARBMESSER_RAW_HELPER);
#else
    const QString built;
#endif
    return HelperFile(QString::fromLatin1(kRawHelper), built, true);
}

RawAnswer ReadRawInHelper(const QString& helper, const QString& fileName, const RawRequest& request,
                          bool* started, const RawProcessLimits& limits)
{
    const bool preview = request.preview;
    if (started)
        *started = false;
    const QDeadlineTimer deadline(limits.time);
    // The CPU limit is in whole seconds plus one, so 15000 ms gives 16 s.
    const auto cpuSeconds = static_cast<rlim_t>(limits.time.count() / 1000 + 1);
    const auto memory = static_cast<rlim_t>(limits.memoryBytes);
    const SharedFile shared;
    // Without shared memory the helper cannot answer; this is reported as NotRaw, with started
    // left false.
    if (shared.Descriptor() < 0)
        return {RawOutcome::NotRaw, {}, {}, nullptr};
    const int fd = shared.Descriptor();

    QProcess process;
    process.setProgram(helper);
    QStringList arguments;
    if (preview)
        arguments << QStringLiteral("--preview");
    // The default lastRow of -1 is below firstRow 0, so no --rows option is passed and every row
    // is asked for.
    if (request.lastRow >= request.firstRow)
        arguments << QStringLiteral("--rows") << QString::number(request.firstRow)
                  << QString::number(request.lastRow);
    // A name that starts with "-" is still a name.
    arguments << (fileName.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + fileName : fileName);
    process.setArguments(arguments);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setStandardInputFile(QProcess::nullDevice());
    // This runs in the child before the program starts, so fd is captured by value.
    process.setChildProcessModifier([=] {
        // dup2 onto the same number would leave close-on-exec set, so the flag is cleared directly
        // instead.
        if (fd == rawpipe::kDescriptor)
            ::fcntl(fd, F_SETFD, 0);
        else
            ::dup2(fd, rawpipe::kDescriptor);
        LimitHelperProcess(cpuSeconds, memory);
    });
    process.start(QIODevice::ReadOnly);
    // The wait is clamped to at least 1 ms, since a non-positive wait would not mean a short one.
    if (!process.waitForStarted(int(std::max<qint64>(1, deadline.remainingTime()))))
        return {RawOutcome::NotRaw, {}, {}, nullptr};
    if (started)
        *started = true;
    // On a timeout the helper is killed and reaped for up to 5 s, and the answer keeps its
    // default, Damaged.
    if (!process.waitForFinished(int(std::max<qint64>(1, deadline.remainingTime())))) {
        process.kill();
        process.waitForFinished(5000);
        return {};
    }
    return answerOf(process, shared, preview);
}

} // namespace fm
