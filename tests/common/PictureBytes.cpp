#include "PictureBytes.h"

#include <QBuffer>
#include <QtEndian>

namespace fmtest {

void AppendBig32(QByteArray& bytes, quint32 value)
{
    char big[4];
    qToBigEndian(value, big);
    bytes.append(big, 4);
}

QByteArray Encode(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        return {};
    return bytes;
}

QByteArray FirstHalf(const QByteArray& bytes)
{
    return bytes.left(bytes.size() / 2);
}

quint32 Crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFF;
    for (char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

QByteArray PngChunk(const QByteArray& typeAndData)
{
    QByteArray chunk;
    AppendBig32(chunk, quint32(typeAndData.size() - 4));
    chunk += typeAndData;
    AppendBig32(chunk, Crc32(typeAndData));
    return chunk;
}

QByteArray PngClaiming(quint32 width, quint32 height)
{
    QByteArray header("IHDR");
    AppendBig32(header, width);
    AppendBig32(header, height);
    header.append("\x08\x02\x00\x00\x00", 5); // 8-bit RGB
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk(header) +
           PngChunk(QByteArray("IDAT\x78\x9c\x03\x00\x00\x00\x00\x01", 12)) + PngChunk("IEND");
}

} // namespace fmtest
