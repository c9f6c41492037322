/*
 * Decodes PNG rows itself for the rows a region needs. The chunk reader feeds IDAT data to an
 * inflater, each row is unfiltered against the previous one, and only the region's columns are
 * converted into the bitmap. Afterwards the rest of the file is read for its CRCs and chunk order.
 * Any failure clears the bitmap and rewinds the device for Qt's reader.
 */
#include "picture/PngDecoder.h"

#include "picture/Inflater.h"
#include "picture/PictureErrors.h"
#include "picture/PngChunkReader.h"
#include "picture/PngFilters.h"
#include "picture/PngHeader.h"
#include "picture/PngPixels.h"
#include "picture/RegionFill.h"

#include <utility>
#include <vector>

namespace fm {

namespace {

// Reconstructs the rows down to the region's last one, keeping the region's pixels.
bool DecodeRows(PngChunkReader& chunks, const PngHeader& header, const PictureRegion& region,
                RegionStore store, Bitmap32& bitmap)
{
    const PixelSpan rows = region.Rows(header.height);
    if (rows.Empty())
        return true;
    const size_t rowBytes = header.RowBytes();
    const size_t step = header.FilterStep();
    // The stream's checksum covers all of it: only a decode to its end can check it.
    const bool toTheEnd = rows.last == header.height - 1;
    Inflater inflater(chunks, rowBytes + 1, toTheEnd);
    const PngPixels pixels(header);
    std::vector<uint8_t> previous(rowBytes, 0);
    std::vector<uint8_t> row(rowBytes, 0);
    // A compact bitmap's store is small and whole: only a sparse one is given its pages.
    const bool sparse = store == RegionStore::Sparse;
    // When the region covers most of its rows, all of those rows are populated at once; otherwise
    // only each row's span is, row by row.
    const bool whole = sparse && FillsMostOfItsRows(region, rows, header.width);
    if (whole)
        bitmap.PopulateRows(rows.first, rows.last);
    // Rows above the region are still reconstructed, because a row's filter may refer to the row
    // above, but their pixels are not kept.
    for (int y = 0; y <= rows.last; ++y) {
        // Each row arrives with its filter byte in front, hence rowBytes + 1 bytes per row.
        const uint8_t* filtered = inflater.Take(rowBytes + 1);
        if (!filtered || !Unfilter(filtered[0], filtered + 1, previous.data(), row.data(), rowBytes, step))
            return false;
        const PixelSpan span = y >= rows.first ? region.Columns(y, header.width) : PixelSpan{};
        if (!span.Empty()) {
            if (sparse && !whole)
                bitmap.PopulateSpan(y, span.first, span.last);
            pixels.Convert(row.data(), span.first, span.last, bitmap.PixelToWrite(span.first, y));
        }
        // Swapping makes this row the previous one for the next row; the old buffer is then
        // overwritten by Unfilter.
        std::swap(previous, row);
    }
    return !toTheEnd || inflater.EndsHere();
}

PngOutcome Decode(QIODevice& device, const QString& fileName, const PictureRegion& region, RegionStore store,
                  Bitmap32& bitmap)
{
    PngChunkReader chunks(device);
    PngHeader header;
    if (!chunks.ReadSignature() || !ReadPngHeader(chunks, header))
        return PngOutcome::Unhandled;
    if (PictureTooLarge(header.width, header.height))
        ThrowPictureTooLarge(fileName, header.width, header.height);
    SizeForRegion(bitmap, header.width, header.height, region, store);
    if (!DecodeRows(chunks, header, region, store, bitmap) || !chunks.ReadToEnd(header.IdatLimit()))
        return PngOutcome::Unhandled;
    return PngOutcome::Decoded;
}

} // namespace

bool LooksLikePng(const QByteArray& start)
{
    return start.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8));
}

PngOutcome DecodePng(QIODevice& device, const QString& fileName, const PictureRegion& region,
                     Bitmap32& bitmap, RegionStore store)
{
    const qint64 start = device.pos();
    const PngOutcome outcome = Decode(device, fileName, region, store, bitmap);
    if (outcome == PngOutcome::Unhandled) {
        // The partly filled bitmap is dropped and the device is rewound to where decoding began,
        // so Qt's reader gets the whole file.
        bitmap = Bitmap32();
        device.seek(start);
    }
    return outcome;
}

} // namespace fm
