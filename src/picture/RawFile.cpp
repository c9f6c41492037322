/*
 * Recognises camera raw files by their first bytes and reads them in a separate helper program.
 * The answer becomes a bitmap that carries the photosite mosaic. The request asks either for the
 * whole picture with LibRaw's demosaiced preview or only for a band of rows. The answer's memory
 * holds the header, the photosites and any preview, and the mosaic keeps that memory alive. When
 * the helper finds no raw data, a TIFF's first directory is checked so that DNG and CFA files get
 * their own error.
 */
#include "picture/RawFile.h"

#include "common/UserError.h"
#include "measure/raster/Mosaic.h"
#include "picture/PictureErrors.h"
#include "picture/RawProcess.h"

#include <QFile>
#include <QtEndian>

#include <cstring>
#include <limits>

namespace fm {

namespace {

bool startsWith(const QByteArray& head, const char* magic, qsizetype length, qsizetype at = 0)
{
    // A head shorter than at + length gives false instead of reading past its end.
    return head.size() >= at + length && std::memcmp(head.constData() + at, magic, size_t(length)) == 0;
}

[[noreturn]] void throwUnsupported(const QString& fileName, const std::string& reason)
{
    throw UserError(QStringLiteral("Datei %1 kann nicht gemessen werden: %2")
                        .arg(fileName, QString::fromStdString(reason))
                        .toStdString());
}

uint32_t readNumber(const QByteArray& bytes, qsizetype at, int size, bool big)
{
    // There is no bounds check here: each caller first makes sure that at + size bytes exist.
    if (size == 2)
        return big ? qFromBigEndian<quint16>(bytes.constData() + at)
                   : qFromLittleEndian<quint16>(bytes.constData() + at);
    return big ? qFromBigEndian<quint32>(bytes.constData() + at)
               : qFromLittleEndian<quint32>(bytes.constData() + at);
}

enum class TiffRaw { None, Dng, Cfa };

// What a TIFF file's first directory says of raw data: the DNG version tag, or photometric CFA (a maker's raw
// file). Such a file that LibRaw does not take is still no picture for Qt's readers, which would show its
// grey values or nothing.
TiffRaw tiffRaw(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return TiffRaw::None;
    const QByteArray head = file.read(8);
    if (head.size() < 8 || !LooksLikeTiff(head))
        return TiffRaw::None;
    // The byte order mark: "MM" is big-endian, and LooksLikeTiff has already ruled out anything
    // but "MM" and "II".
    const bool big = head[0] == 'M';
    // Bytes 4..7 give the offset of the first directory. A directory beyond the file leaves the
    // reads below short, and that ends the search.
    if (!file.seek(readNumber(head, 4, 4, big)))
        return TiffRaw::None;
    const QByteArray countBytes = file.read(2);
    if (countBytes.size() < 2)
        return TiffRaw::None;
    // Each entry is 12 bytes: tag, type, count and value. A short read yields fewer whole entries,
    // and only those are scanned.
    const QByteArray entries = file.read(qint64(readNumber(countBytes, 0, 2, big)) * 12);
    constexpr uint32_t kPhotometricTag = 262;
    constexpr uint32_t kCfaPhotometric = 32803;
    constexpr uint32_t kDngVersionTag = 50706;
    TiffRaw found = TiffRaw::None;
    for (qsizetype at = 0; at + 12 <= entries.size(); at += 12) {
        const uint32_t tag = readNumber(entries, at, 2, big);
        // The DNG tag wins wherever it appears. CFA only sets found, and the scan goes on.
        if (tag == kDngVersionTag)
            return TiffRaw::Dng;
        // The photometric value is a 2-byte number at the start of the entry's 4-byte value field.
        if (tag == kPhotometricTag && readNumber(entries, at + 8, 2, big) == kCfaPhotometric)
            found = TiffRaw::Cfa;
    }
    return found;
}

MosaicLayout layoutOf(const rawpipe::Header& header)
{
    MosaicLayout layout;
    layout.patternWidth = header.patternWidth;
    layout.patternHeight = header.patternHeight;
    for (size_t i = 0; i < layout.colors.size(); ++i) {
        layout.colors[i] = static_cast<MosaicColor>(header.colors[i]);
        layout.black[i] = header.black[i];
    }
    layout.white = header.white;
    return layout;
}

void takePreview(const RawAnswer& answer, Bitmap32& bitmap)
{
    const rawpipe::Header& header = *answer.header;
    bitmap.SetSize(header.width, header.height);
    // The preview is width * height 32-bit pixels at previewOffset in the helper's memory, copied
    // in one go.
    const auto* pixels = reinterpret_cast<const uint32_t*>(static_cast<const char*>(answer.memory.get()) +
                                                           header.previewOffset);
    std::memcpy(bitmap.Bits(), pixels, size_t(header.width) * size_t(header.height) * sizeof(uint32_t));
}

} // namespace

bool LooksLikeTiff(const QByteArray& head)
{
    return startsWith(head, "II*\0", 4) || startsWith(head, "MM\0*", 4);
}

bool LooksLikeRawContainer(const QByteArray& head)
{
    struct Magic {
        const char* bytes;
        qsizetype length;
        qsizetype at;
    };
    // A nonzero at matches a signature after leading bytes. The deepest one ends at 6 + 8 = 14,
    // within the 16 bytes the head must have.
    static constexpr Magic kMagics[] = {{"IIRO", 4, 0},  {"IIRS", 4, 0},     {"MMOR", 4, 0},
                                        {"IIU\0", 4, 0}, {"FUJIFILM", 8, 0}, {"\0MRM", 4, 0},
                                        {"FOVb", 4, 0},  {"ftypcrx ", 8, 4}, {"HEAPCCDR", 8, 6}};
    if (LooksLikeTiff(head))
        return true;
    for (const Magic& magic : kMagics)
        if (startsWith(head, magic.bytes, magic.length, magic.at))
            return true;
    return false;
}

RawOutcome ReadRawFile(const QString& fileName, const PictureRegion& region, Bitmap32& bitmap)
{
    // Emptying the bitmap first means every return other than Read leaves it empty.
    bitmap = Bitmap32();
    const QString helper = RawHelperPath();
    // Only the whole picture asks for a preview. Any smaller region asks only for photosites of
    // its rows.
    const bool preview = region.IsEverything();
    RawRequest request;
    request.preview = preview;
    if (!preview) {
        // The picture's height is not known yet: the region's rows as they would be in the tallest picture.
        const PixelSpan rows = region.Rows(std::numeric_limits<int>::max());
        // A region of no rows still gets one, so that the photosites are known to be there.
        request.firstRow = rows.Empty() ? 0 : rows.first;
        request.lastRow = rows.Empty() ? 0 : rows.last;
    }
    bool started = false;
    RawAnswer answer;
    // With no helper path, started stays false and the outcome is NoHelper.
    if (!helper.isEmpty())
        answer = ReadRawInHelper(helper, fileName, request, &started);
    if (!started)
        return RawOutcome::NoHelper;
    if (answer.outcome == RawOutcome::Unsupported)
        throwUnsupported(fileName, answer.reason);
    // A plain TIFF gives None and falls through, so NotRaw lets another decoder try it.
    if (answer.outcome == RawOutcome::NotRaw) {
        const TiffRaw raw = tiffRaw(fileName);
        if (raw == TiffRaw::Dng)
            throwUnsupported(fileName, "sie ist eine DNG-Datei ohne Rohdaten hinter Farbfiltern");
        if (raw == TiffRaw::Cfa)
            throwUnsupported(fileName, "sie ist eine Rohdatei einer Kamera, die nicht unterstützt wird");
    }
    if (answer.outcome != RawOutcome::Read)
        return answer.outcome;
    const rawpipe::Header& header = *answer.header;
    // The size is checked before any of the answer's memory is used.
    if (PictureTooLarge(header.width, header.height))
        ThrowPictureTooLarge(fileName, header.width, header.height);
    const MosaicLayout layout = layoutOf(header);
    // An empty fault means the layout can be measured.
    const std::string fault = MosaicLayoutFault(layout);
    if (!fault.empty())
        throwUnsupported(fileName, fault);
    const auto* photosites = reinterpret_cast<const uint16_t*>(static_cast<const char*>(answer.memory.get()) +
                                                               header.photositeOffset);
    if (preview)
        takePreview(answer, bitmap);
    else
        bitmap.SetSize(header.width, header.height, PageUse::Sparse);
    // The mosaic shares answer.memory, so the photosites outlive answer. The row stride is width,
    // and MosaicRows names the rows that the memory holds.
    bitmap.SetRawMosaic(std::make_shared<const Mosaic>(header.width, header.height, photosites,
                                                       size_t(header.width), layout, answer.memory,
                                                       MosaicRows{header.firstRow, header.rowCount}));
    return RawOutcome::Read;
}

void ThrowRawFailure(const QString& fileName, RawOutcome outcome)
{
    // NoHelper and NotRaw get their own messages. Every other outcome falls through to the
    // damaged-file error.
    if (outcome == RawOutcome::NoHelper)
        throw UserError("Rohdateien können nicht gelesen werden: das Hilfsprogramm farbmesser-raw fehlt");
    if (outcome == RawOutcome::NotRaw)
        throwUnsupported(fileName,
                         "sie ist beschädigt oder eine Rohdatei einer Kamera, die nicht unterstützt wird");
    throw UserError(
        QStringLiteral("Die Rohdatei %1 ist beschädigt oder unvollständig").arg(fileName).toStdString());
}

} // namespace fm
