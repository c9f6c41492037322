/*
 * Runs the metafile helper as a child process under CPU, memory and wall-clock limits, feeds it
 * the metafile on standard input and reads its answer through AnswerReader. AnswerReader first
 * collects the 12-byte header, then writes pixel bytes straight into an image it has already
 * allocated. The read loop and the final checks turn a crash, a timeout, a nonzero exit, a wrong
 * header or surplus bytes into the invalid-metafile error. A helper that cannot be started yields
 * a null image, which RenderMetafile reports as a missing helper.
 */
#include "picture/MetafileProcess.h"

#include "common/UserError.h"
#include "picture/HelperFiles.h"
#include "picture/HelperLimits.h"
#include "picture/MetafilePipe.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace fm {

namespace {

constexpr const char* kMetafileHelper = "farbmesser-metafile";

[[noreturn]] void ThrowInvalid()
{
    throw UserError("Metadatei ist ungültig");
}

// Reads the helper's answer as it arrives, straight into the picture.
class AnswerReader {
public:
    // False when the answer cannot be a picture.
    bool Take(QProcess& process)
    {
        // The header may arrive over several calls: each read asks only for the bytes still
        // missing, and until all 12 are there the answer is not judged.
        if (m_header.size() < metafilepipe::kHeaderSize) {
            m_header += process.read(metafilepipe::kHeaderSize - m_header.size());
            if (m_header.size() < metafilepipe::kHeaderSize)
                return true;
            if (std::memcmp(m_header.constData(), metafilepipe::kMagic, sizeof metafilepipe::kMagic) != 0)
                return false;
            const qint32 width = qFromLittleEndian<qint32>(m_header.constData() + 4);
            const qint32 height = qFromLittleEndian<qint32>(m_header.constData() + 8);
            // The sides are checked against the in-process renderer's limit before any image is
            // allocated, so a header can never ask for more than 20000 × 20000 pixels.
            if (width < 1 || height < 1 || width > kMaxMetafileSide || height > kMaxMetafileSide)
                return false;
            m_image = QImage(width, height, QImage::Format_RGB32);
            if (m_image.isNull())
                return false;
        }
        // Each call copies what is available up to the bytes still missing; a 2 × 3 picture needs
        // 24 bytes after the header.
        const qint64 size = m_image.sizeInBytes();
        if (m_filled < size) {
            const qint64 got =
                process.read(reinterpret_cast<char*>(m_image.bits()) + m_filled, size - m_filled);
            if (got < 0)
                return false;
            m_filled += got;
        }
        // Anything beyond the picture is nonsense.
        return process.bytesAvailable() == 0 || m_filled < size;
    }

    bool Complete() const { return !m_image.isNull() && m_filled == m_image.sizeInBytes(); }
    QImage Image() const { return m_image; }

private:
    QByteArray m_header;
    QImage m_image;
    qint64 m_filled = 0;
};

} // namespace

QString MetafileHelperPathFrom(const QString& programDir)
{
    return InstalledHelperFile(programDir, QString::fromLatin1(kMetafileHelper), true);
}

QString MetafileHelperPath()
{
#ifdef FARBMESSER_METAFILE_HELPER
    return HelperFile(QString::fromLatin1(kMetafileHelper), QStringLiteral(FARBMESSER_METAFILE_HELPER), true);
#else
    return HelperFile(QString::fromLatin1(kMetafileHelper), QString(), true);
#endif
}

QImage RenderMetafileInHelper(const QString& helper, const QByteArray& data,
                              const MetafileProcessLimits& limits)
{
    const QDeadlineTimer deadline(limits.time);
    // The CPU limit is the wall-clock limit in whole seconds plus one: 15000 ms gives 16 s, and
    // 500 ms gives 1 s.
    const auto cpuSeconds = static_cast<rlim_t>(limits.time.count() / 1000 + 1);
    const auto memory = static_cast<rlim_t>(limits.memoryBytes);

    QProcess process;
    process.setProgram(helper);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setChildProcessModifier([=] { LimitHelperProcess(cpuSeconds, memory); });
    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted(int(deadline.remainingTime())))
        return {};
    process.write(data);
    process.closeWriteChannel();

    AnswerReader answer;
    bool sound = true;
    // Available output is drained before the process state is looked at, so bytes written just
    // before the helper exited are still read. The loop ends when the answer turns unsound, when
    // the process has ended with nothing left to read, or at the deadline.
    while (sound) {
        if (process.bytesAvailable() > 0) {
            sound = answer.Take(process);
            continue;
        }
        if (process.state() == QProcess::NotRunning || deadline.hasExpired())
            break;
        // At least 1 ms, so a deadline about to expire never yields a zero or negative wait.
        process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    }
    if (sound && process.state() != QProcess::NotRunning)
        process.waitForFinished(int(std::max<qint64>(1, deadline.remainingTime())));
    // A helper still running here has outlived the deadline or sent an unsound answer; it is
    // killed and reaped before the error is thrown.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
        ThrowInvalid();
    }
    if (!sound || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 ||
        !answer.Complete())
        ThrowInvalid();
    return answer.Image();
}

QImage RenderMetafile(const QByteArray& data)
{
    const QString helper = MetafileHelperPath();
    QImage image = helper.isEmpty() ? QImage() : RenderMetafileInHelper(helper, data);
    if (image.isNull())
        throw UserError(
            "Metadateien können nicht gelesen werden: das Hilfsprogramm farbmesser-metafile fehlt");
    return image;
}

} // namespace fm
