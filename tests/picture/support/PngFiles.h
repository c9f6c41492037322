#pragma once

#include <QByteArray>

#include <vector>

namespace fmtest {

// How a hand-made PNG's data is compressed: stored blocks, fixed Huffman codes of literals only (both
// written here), or zlib's own choice of blocks at its fastest and its best (through qCompress).
enum class PngDeflate { Stored, FixedLiterals, ZlibFast, ZlibBest };

// A PNG written chunk by chunk, its rows filtered here with the filter each row names, since a writer
// picks filters of its own.
struct HandMadePng {
    int width = 1;
    int height = 1;
    int bitDepth = 8;
    int colorType = 0;
    int interlace = 0;
    std::vector<QByteArray> rows;   // each row's pixel bytes, unfiltered; the passes' rows when interlaced
    std::vector<int> filters;       // each row's filter type; filter y % 5 where none is given
    QByteArray palette;             // the data of a PLTE chunk; none when empty
    QByteArray transparency;        // the data of a tRNS chunk; none when empty
    std::vector<QByteArray> before; // chunks (type and data) after IHDR
    std::vector<QByteArray> after;  // chunks (type and data) after the last IDAT
    PngDeflate deflate = PngDeflate::ZlibBest;
    int idatChunks = 1; // the data split into this many chunks, an empty one between each two
};

QByteArray PngBytes(const HandMadePng& png);
// The filtered bytes of a row (filter type first) given the row above (empty for the first).
QByteArray FilteredRow(int filter, const QByteArray& row, const QByteArray& above, int step);
// A zlib stream holding the data: a two-byte header, the blocks, the Adler-32.
QByteArray ZlibStream(const QByteArray& data, PngDeflate deflate);
quint32 Adler32(const QByteArray& data);
// The file with every chunk's CRC made right again, after bytes of it were changed.
QByteArray WithCrcsRight(QByteArray png);

} // namespace fmtest
