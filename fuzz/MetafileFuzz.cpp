// The metafile renderer (libwmf or libemf2svg, then Qt Svg) on any bytes, in process: a picture of at most
// the largest metafile size, or "Metadatei ist ungültig".
#include "FuzzInput.h"
#include "QtSetup.h"
#include "common/UserError.h"
#include "picture/Metafile.h"

#include <QByteArray>
#include <QImage>

#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fm::fuzz::StartGuiApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fm::fuzz::Check;
    const QByteArray bytes(reinterpret_cast<const char*>(data), data != nullptr ? qsizetype(size) : 0);
    try {
        const QImage picture = fm::RenderMetafileInProcess(bytes);
        Check(!picture.isNull() && picture.format() == QImage::Format_RGB32, "no RGB32 picture");
        Check(picture.width() <= fm::kMaxMetafileSide && picture.height() <= fm::kMaxMetafileSide,
              "too large");
    } catch (const fm::UserError& error) {
        Check(std::strcmp(error.what(), "Metadatei ist ungültig") == 0, error.what());
    }
    return 0;
}
