#include "PngFiles.h"

#include "DeflateBits.h"
#include "PictureBytes.h"

#include <QtEndian>

#include <algorithm>
#include <cstdlib>

namespace fmtest {

namespace {

int Paeth(int left, int above, int aboveLeft)
{
    const int estimate = left + above - aboveLeft;
    const int toLeft = std::abs(estimate - left);
    const int toAbove = std::abs(estimate - above);
    const int toAboveLeft = std::abs(estimate - aboveLeft);
    if (toLeft <= toAbove && toLeft <= toAboveLeft)
        return left;
    return toAbove <= toAboveLeft ? above : aboveLeft;
}

QByteArray StoredBlocks(const QByteArray& data)
{
    // Small blocks, so that a row spans several.
    constexpr int kBlock = 1000;
    QByteArray blocks;
    int at = 0;
    do {
        const int size = std::min<int>(kBlock, int(data.size()) - at);
        const bool last = at + size == data.size();
        blocks.append(char(last ? 1 : 0));
        blocks.append(char(size & 0xFF));
        blocks.append(char(size >> 8));
        blocks.append(char(~size & 0xFF));
        blocks.append(char((~size >> 8) & 0xFF));
        blocks.append(data.mid(at, size));
        at += size;
    } while (at < data.size());
    return blocks;
}

QByteArray FixedLiteralBlock(const QByteArray& data)
{
    DeflateBits writer;
    writer.Bits(1, 1); // the last block
    writer.Bits(1, 2); // fixed codes
    for (char byte : data) {
        const int literal = quint8(byte);
        if (literal < 144)
            writer.Code(0x30 + literal, 8);
        else
            writer.Code(0x190 + literal - 144, 9);
    }
    writer.Code(0, 7); // end of block
    return writer.Bytes();
}

QByteArray FilteredData(const HandMadePng& png)
{
    const int channels = png.colorType == 2 ? 3 : png.colorType == 4 ? 2 : png.colorType == 6 ? 4 : 1;
    const int step = std::max(channels * png.bitDepth / 8, 1);
    QByteArray data;
    QByteArray above;
    for (size_t y = 0; y < png.rows.size(); ++y) {
        const int filter = y < png.filters.size() ? png.filters[y] : int(y % 5);
        // Interlaced passes start afresh: a row of another length has no row above.
        if (above.size() != png.rows[y].size())
            above.clear();
        data += FilteredRow(filter, png.rows[y], above, step);
        above = png.rows[y];
    }
    return data;
}

} // namespace

QByteArray FilteredRow(int filter, const QByteArray& row, const QByteArray& above, int step)
{
    QByteArray filtered(1, char(filter));
    for (int i = 0; i < row.size(); ++i) {
        const int value = quint8(row[i]);
        const int left = i >= step ? quint8(row[i - step]) : 0;
        const int up = above.isEmpty() ? 0 : quint8(above[i]);
        const int upLeft = i >= step && !above.isEmpty() ? quint8(above[i - step]) : 0;
        int predicted = 0;
        switch (filter) {
        case 1:
            predicted = left;
            break;
        case 2:
            predicted = up;
            break;
        case 3:
            predicted = (left + up) / 2;
            break;
        case 4:
            predicted = Paeth(left, up, upLeft);
            break;
        default:
            break;
        }
        filtered.append(char((value - predicted) & 0xFF));
    }
    return filtered;
}

quint32 Adler32(const QByteArray& data)
{
    quint32 a = 1;
    quint32 b = 0;
    for (char byte : data) {
        a = (a + quint8(byte)) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

QByteArray ZlibStream(const QByteArray& data, PngDeflate deflate)
{
    switch (deflate) {
    case PngDeflate::ZlibFast:
        return qCompress(data, 1).mid(4);
    case PngDeflate::ZlibBest:
        return qCompress(data, 9).mid(4);
    default:
        break;
    }
    QByteArray stream("\x78\x01", 2);
    stream += deflate == PngDeflate::Stored ? StoredBlocks(data) : FixedLiteralBlock(data);
    AppendBig32(stream, Adler32(data));
    return stream;
}

QByteArray PngBytes(const HandMadePng& png)
{
    QByteArray header("IHDR");
    AppendBig32(header, quint32(png.width));
    AppendBig32(header, quint32(png.height));
    header.append(char(png.bitDepth));
    header.append(char(png.colorType));
    header.append(char(0));
    header.append(char(0));
    header.append(char(png.interlace));
    QByteArray bytes = QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk(header);
    for (const QByteArray& chunk : png.before)
        bytes += PngChunk(chunk);
    if (!png.palette.isEmpty())
        bytes += PngChunk("PLTE" + png.palette);
    if (!png.transparency.isEmpty())
        bytes += PngChunk("tRNS" + png.transparency);
    const QByteArray stream = ZlibStream(FilteredData(png), png.deflate);
    const int pieces = std::max(png.idatChunks, 1);
    const qsizetype piece = (stream.size() + pieces - 1) / pieces;
    for (int i = 0; i < pieces; ++i) {
        if (i > 0)
            bytes += PngChunk("IDAT");
        bytes += PngChunk("IDAT" + stream.mid(i * piece, piece));
    }
    for (const QByteArray& chunk : png.after)
        bytes += PngChunk(chunk);
    return bytes + PngChunk("IEND");
}

QByteArray WithCrcsRight(QByteArray png)
{
    qsizetype at = 8;
    while (at + 12 <= png.size()) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        if (length > quint32(png.size() - at - 12))
            break;
        const quint32 crc = Crc32(png.mid(at + 4, length + 4));
        qToBigEndian(crc, png.data() + at + 8 + length);
        at += 12 + length;
    }
    return png;
}

} // namespace fmtest
