// farbmesser-metafile: draws one metafile, read from standard input, and writes the picture to standard
// output (picture/MetafilePipe.h). The metafile libraries run here, so that a file that crashes or hangs
// them takes down this process only.
#include "common/UserError.h"
#include "picture/Metafile.h"
#include "picture/MetafilePipe.h"

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QtEndian>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool WriteAll(std::FILE* out, const void* data, size_t size)
{
    return std::fwrite(data, 1, size, out) == size;
}

bool WritePicture(const QImage& image)
{
    char header[fm::metafilepipe::kHeaderSize];
    std::memcpy(header, fm::metafilepipe::kMagic, sizeof fm::metafilepipe::kMagic);
    qToLittleEndian<qint32>(image.width(), header + 4);
    qToLittleEndian<qint32>(image.height(), header + 8);
    if (!WriteAll(stdout, header, sizeof header))
        return false;
    const size_t rowBytes = size_t(image.width()) * 4;
    for (int y = 0; y < image.height(); ++y)
        if (!WriteAll(stdout, image.constScanLine(y), rowBytes))
            return false;
    return std::fflush(stdout) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return fm::metafilepipe::kInvalidExitCode;
    const QByteArray data = in.readAll();
    int status = fm::metafilepipe::kInvalidExitCode;
    try {
        const QImage image = fm::RenderMetafileInProcess(data);
        status = image.format() == QImage::Format_RGB32 && WritePicture(image) ? 0 : 2;
    } catch (const fm::UserError&) {
    }
    // No teardown: nothing is left to save, and leak checkers would turn Qt's exit leaks into a failure.
    std::_Exit(status);
}
