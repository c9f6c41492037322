#pragma once

#include <QByteArray>
#include <QImage>

namespace fmtest {

// The image encoded in the format ("PNG", "JPG", ...); empty when Qt cannot write it.
QByteArray Encode(const QImage& image, const char* format);
QByteArray FirstHalf(const QByteArray& bytes);

// A 32-bit number as PNG and zlib write it: most significant byte first.
void AppendBig32(QByteArray& bytes, quint32 value);
quint32 Crc32(const QByteArray& bytes);
// A PNG chunk: length, the type and data given, CRC.
QByteArray PngChunk(const QByteArray& typeAndData);
// An 8-bit RGB PNG whose header claims the size, followed by an empty image data stream.
QByteArray PngClaiming(quint32 width, quint32 height);

} // namespace fmtest
