#include "picture/Metafile.h"

#include <emf2svg.h>

#include <QtEndian>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace fm {

namespace {

constexpr qsizetype kHeaderSize = 88;
constexpr quint32 kEofRecord = 14;
constexpr qsizetype kBoundsOffset = 8;
constexpr qsizetype kFrameOffset = 24;
constexpr qsizetype kDeviceOffset = 72;
constexpr qsizetype kMillimetersOffset = 80;
// emf2svg reads a record's type before it checks that the record lies inside the data; zeros behind the
// end keep such reads inside our buffer.
constexpr qsizetype kPadding = 64;

qint32 ReadInt32(const QByteArray& data, qsizetype offset)
{
    return qFromLittleEndian<qint32>(data.constData() + offset);
}

quint32 ReadUInt32(const QByteArray& data, qsizetype offset)
{
    return qFromLittleEndian<quint32>(data.constData() + offset);
}

// The record chain must start with one header, stay inside the data and end with an EOF record; emf2svg
// trusts it.
bool HasSoundRecords(const QByteArray& data)
{
    if (data.size() < kHeaderSize || ReadUInt32(data, 0) != kEmfHeaderRecord ||
        ReadUInt32(data, 4) < kHeaderSize)
        return false;
    qsizetype offset = 0;
    while (data.size() - offset >= 8) {
        const quint32 type = ReadUInt32(data, offset);
        const quint32 size = ReadUInt32(data, offset + 4);
        if (size < 8 || size % 4 != 0 || size > static_cast<quint64>(data.size() - offset))
            return false;
        if (offset > 0 && type == kEmfHeaderRecord)
            return false;
        if (type == kEofRecord)
            return true;
        offset += size;
    }
    return false;
}

bool FitsInt32(double value)
{
    return std::isfinite(value) && std::abs(value) < 1e9;
}

} // namespace

std::optional<MetafileSvg> EmfToSvg(const QByteArray& data)
{
    if (!HasSoundRecords(data))
        return std::nullopt;

    // The frame, in 0.01 mm, is the picture; the reference device's pixels per millimetre place it in the
    // device coordinates that the records use.
    const qint64 frameLeft = ReadInt32(data, kFrameOffset);
    const qint64 frameTop = ReadInt32(data, kFrameOffset + 4);
    const qint64 frameWidth = ReadInt32(data, kFrameOffset + 8) - frameLeft;
    const qint64 frameHeight = ReadInt32(data, kFrameOffset + 12) - frameTop;
    const qint32 deviceWidth = ReadInt32(data, kDeviceOffset);
    const qint32 deviceHeight = ReadInt32(data, kDeviceOffset + 4);
    const qint32 millimetersWidth = ReadInt32(data, kMillimetersOffset);
    const qint32 millimetersHeight = ReadInt32(data, kMillimetersOffset + 4);
    if (frameWidth <= 0 || frameHeight <= 0 || deviceWidth <= 0 || deviceHeight <= 0 ||
        millimetersWidth <= 0 || millimetersHeight <= 0)
        return std::nullopt;

    // Screen pixels at 96 dpi, rounded like the Windows metafile classes do.
    const qint64 width = MulDivRounded(frameWidth, 96, 2540);
    const qint64 height = MulDivRounded(frameHeight, 96, 2540);
    if (width < 1 || height < 1 || width > kMaxMetafileSide || height > kMaxMetafileSide)
        return std::nullopt;

    const double scaleX = double(deviceWidth) / (double(millimetersWidth) * 100.0);
    const double scaleY = double(deviceHeight) / (double(millimetersHeight) * 100.0);
    const double left = double(frameLeft) * scaleX;
    const double top = double(frameTop) * scaleY;
    const double right = double(frameLeft + frameWidth) * scaleX;
    const double bottom = double(frameTop + frameHeight) * scaleY;
    if (!FitsInt32(left) || !FitsInt32(top) || !FitsInt32(right) || !FitsInt32(bottom) || right - left <= 0 ||
        bottom - top <= 0)
        return std::nullopt;

    // emf2svg sizes its document by the header's bounds (the box around what was drawn) at one unit per
    // device pixel, shifted so that the bounds start at 0. Bounds set to the frame make the document show
    // the frame, margins included.
    const qint32 boundsLeft = qint32(std::lround(left));
    const qint32 boundsTop = qint32(std::lround(top));
    const qint32 boundsRight = qint32(std::lround(right));
    const qint32 boundsBottom = qint32(std::lround(bottom));
    if (boundsRight <= boundsLeft || boundsBottom <= boundsTop)
        return std::nullopt;
    QByteArray buffer(data.size() + kPadding, '\0');
    std::memcpy(buffer.data(), data.constData(), size_t(data.size()));
    const qint32 bounds[4] = {boundsLeft, boundsTop, boundsRight, boundsBottom};
    for (int i = 0; i < 4; ++i)
        qToLittleEndian<qint32>(bounds[i], buffer.data() + kBoundsOffset + 4 * i);

    generatorOptions options{};
    options.nameSpace = nullptr;
    options.verbose = false;
    options.emfplus = false; // dual files carry plain EMF records too
    options.svgDelimiter = true;
    options.imgWidth = 0;
    options.imgHeight = 0;
    char* out = nullptr;
    size_t outLength = 0;
    const int ok = emf2svg(buffer.data(), size_t(data.size()), &out, &outLength, &options);
    QByteArray svg;
    if (out != nullptr) {
        if (outLength <= size_t(std::numeric_limits<qsizetype>::max()))
            svg = QByteArray(out, qsizetype(outLength));
        std::free(out);
    }
    if (!ok || svg.isEmpty())
        return std::nullopt;

    return MetafileSvg{svg, QRectF(left - boundsLeft, top - boundsTop, right - left, bottom - top),
                       QSize(int(width), int(height))};
}

} // namespace fm
