#include "picture/JpegDecoder.h"

#include "picture/PictureErrors.h"
#include "picture/RegionFill.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace fm {

namespace {

constexpr qint64 kInputChunk = 64 * 1024;
// Rows and columns decoded beyond the region on each side: at the edges of a cropped or skipped part the
// upsampling of the colour planes lacks its neighbours, so those pixels may differ from a whole decode.
constexpr int kEdgeMargin = 16;
// Rows handed to the decoder at once: its largest output group.
constexpr int kRowGroup = 16;

struct ErrorManager {
    jpeg_error_mgr pub{};
    std::jmp_buf jump{};
    int cutRow = -1;      // the first row of the block row that the file ended in
    bool starved = false; // the decoder wanted data that was not there
    // The file's end alone is no cut: the decoder reads a few bytes ahead, so a file that lacks only its
    // closing marker ends there too. Pixels are missing only when the decoder ran short of data.
    bool Cut() const { return cutRow >= 0 && starved; }
};

struct DeviceSource {
    jpeg_source_mgr pub{};
    QIODevice* device = nullptr;
    std::vector<JOCTET> buffer;
};

extern "C" void ErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Warnings stay quiet; the one that matters, data that ends early, is kept with the row it ended at.
extern "C" void EmitMessage(j_common_ptr info, int level)
{
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    if (level < 0 && info->err->msg_code == JWRN_HIT_MARKER)
        errors->starved = true;
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF && errors->cutRow < 0) {
        // The decoder works a block row ahead of the rows it has handed out (the upsampling needs the next
        // one), so the cut lies in the block row that begins at or after the rows handed out so far.
        const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
        const int blockRows = std::max(decompress->max_v_samp_factor, 1) * DCTSIZE;
        const int handedOut = static_cast<int>(decompress->output_scanline);
        errors->cutRow = (handedOut + blockRows - 1) / blockRows * blockRows;
    }
}

extern "C" void InitSource(j_decompress_ptr) {}

extern "C" boolean FillInputBuffer(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<DeviceSource*>(info->src);
    const qint64 read = source->device->read(reinterpret_cast<char*>(source->buffer.data()), kInputChunk);
    if (read <= 0) {
        // As libjpeg's own sources do: an end marker, so that the rest decodes as grey fill.
        WARNMS(info, JWRN_JPEG_EOF);
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        source->pub.next_input_byte = source->buffer.data();
        source->pub.bytes_in_buffer = 2;
        return TRUE;
    }
    source->pub.next_input_byte = source->buffer.data();
    source->pub.bytes_in_buffer = static_cast<size_t>(read);
    return TRUE;
}

extern "C" void SkipInputData(j_decompress_ptr info, long count)
{
    auto* source = reinterpret_cast<DeviceSource*>(info->src);
    while (count > static_cast<long>(source->pub.bytes_in_buffer)) {
        count -= static_cast<long>(source->pub.bytes_in_buffer);
        FillInputBuffer(info);
    }
    if (count > 0) {
        source->pub.next_input_byte += count;
        source->pub.bytes_in_buffer -= static_cast<size_t>(count);
    }
}

extern "C" void TermSource(j_decompress_ptr) {}

// Whether the file ends with the end marker: then a decode that stops below the region cannot miss a cut
// further down. Files with data after the marker (phones append some) are read to the end instead.
bool EndsWithEndMarker(QIODevice& device)
{
    if (device.isSequential() || device.size() < 4)
        return false;
    const qint64 position = device.pos();
    char tail[2] = {};
    const bool read = device.seek(device.size() - 2) && device.read(tail, 2) == 2;
    device.seek(position);
    return read && static_cast<unsigned char>(tail[0]) == 0xFF &&
           static_cast<unsigned char>(tail[1]) == JPEG_EOI;
}

class Decoder {
public:
    Decoder(QIODevice& device, const QString& fileName, const PictureRegion& region, RegionStore store,
            bool blockwise)
        : m_device(device), m_fileName(fileName), m_region(region), m_store(store), m_start(device.pos()),
          m_blockwise(blockwise)
    {
        m_info.err = jpeg_std_error(&m_errors.pub);
        m_errors.pub.error_exit = ErrorExit;
        m_errors.pub.emit_message = EmitMessage;
        jpeg_create_decompress(&m_info);
        m_source.device = &device;
        m_source.buffer.resize(kInputChunk);
        m_source.pub.init_source = InitSource;
        m_source.pub.fill_input_buffer = FillInputBuffer;
        m_source.pub.skip_input_data = SkipInputData;
        m_source.pub.resync_to_restart = jpeg_resync_to_restart;
        m_source.pub.term_source = TermSource;
        m_info.src = &m_source.pub;
    }
    ~Decoder() { jpeg_destroy_decompress(&m_info); }
    Decoder(const Decoder&) = delete;
    // Whether a cut was met while skipping, in one go: only a blockwise run tells its row.
    bool CutWhileSkipping() const { return m_cutWhileSkipping && !m_blockwise; }
    Decoder& operator=(const Decoder&) = delete;

    JpegDecoding Run(Bitmap32& bitmap)
    {
        // Only plain data lives across the jump: the bitmap and buffers belong to the caller and this object.
        if (setjmp(m_errors.jump))
            return {JpegOutcome::Failed, -1};
        jpeg_read_header(&m_info, TRUE);
        if (!Supported()) {
            m_device.seek(m_start);
            return {JpegOutcome::Unhandled, -1};
        }
        m_info.out_color_space = JCS_EXT_BGRX;
        CheckSize();
        if (m_region.IsEverything())
            DecodeWhole(bitmap);
        else
            DecodeRegion(bitmap);
        return {JpegOutcome::Decoded, CutRow()};
    }

private:
    bool Supported() const
    {
        return (m_info.jpeg_color_space == JCS_YCbCr || m_info.jpeg_color_space == JCS_RGB ||
                m_info.jpeg_color_space == JCS_GRAYSCALE) &&
               (m_info.num_components == 1 || m_info.num_components == 3);
    }

    // The row from which the picture is fill, or -1. A block row below the last row holds no pixel.
    int CutRow() const
    {
        return m_errors.Cut() && m_errors.cutRow < static_cast<int>(m_info.image_height) ? m_errors.cutRow
                                                                                         : -1;
    }

    void CheckSize() const
    {
        if (PictureTooLarge(m_info.image_width, m_info.image_height))
            ThrowPictureTooLarge(m_fileName, m_info.image_width, m_info.image_height);
    }

    void DecodeWhole(Bitmap32& bitmap)
    {
        jpeg_start_decompress(&m_info);
        const int width = static_cast<int>(m_info.output_width);
        const int height = static_cast<int>(m_info.output_height);
        bitmap.SetSize(width, height);
        uint32_t* bits = bitmap.Bits();
        JSAMPROW rows[kRowGroup];
        while (m_info.output_scanline < m_info.output_height) {
            const JDIMENSION first = m_info.output_scanline;
            const JDIMENSION count = std::min<JDIMENSION>(kRowGroup, m_info.output_height - first);
            for (JDIMENSION i = 0; i < count; ++i)
                rows[i] = reinterpret_cast<JSAMPROW>(bits + static_cast<size_t>(first + i) * width);
            jpeg_read_scanlines(&m_info, rows, count);
        }
        jpeg_finish_decompress(&m_info);
    }

    void DecodeRegion(Bitmap32& bitmap)
    {
        const bool complete = EndsWithEndMarker(m_device);
        jpeg_start_decompress(&m_info);
        const int width = static_cast<int>(m_info.output_width);
        const int height = static_cast<int>(m_info.output_height);
        SizeForRegion(bitmap, width, height, m_region, m_store);
        const PixelSpan rows = m_region.Rows(height);
        if (rows.Empty()) {
            FinishOrStop(complete);
            return;
        }
        const PixelSpan columns = m_region.AllColumns(width, height);
        JDIMENSION left = static_cast<JDIMENSION>(std::max(columns.first - kEdgeMargin, 0));
        JDIMENSION cropWidth =
            static_cast<JDIMENSION>(std::min(columns.last + kEdgeMargin, width - 1)) - left + 1;
        if (cropWidth < m_info.output_width)
            jpeg_crop_scanline(&m_info, &left, &cropWidth);
        // A compact bitmap's store is small and whole: only a sparse one is given its pages.
        const bool sparse = m_store == RegionStore::Sparse;
        const bool whole = sparse && FillsMostOfItsRows(m_region, rows, width);
        if (whole)
            bitmap.PopulateRows(rows.first, rows.last);
        SkipTo(static_cast<JDIMENSION>(std::max(rows.first - kEdgeMargin, 0)));
        m_row.resize(m_info.output_width);
        JSAMPROW row = reinterpret_cast<JSAMPROW>(m_row.data());
        while (static_cast<int>(m_info.output_scanline) <= rows.last) {
            const int y = static_cast<int>(m_info.output_scanline);
            jpeg_read_scanlines(&m_info, &row, 1);
            const PixelSpan span = m_region.Columns(y, width);
            if (y < rows.first || span.Empty())
                continue;
            if (sparse && !whole)
                bitmap.PopulateSpan(y, span.first, span.last);
            uint32_t* target = bitmap.PixelToWrite(span.first, y);
            const uint32_t* decoded = m_row.data() + (static_cast<size_t>(span.first) - left);
            for (int i = 0; i <= span.last - span.first; ++i)
                target[i] = decoded[i] | 0xFF000000u;
        }
        FinishOrStop(complete);
    }

    // Skips in one go. A cut met on the way is told at the row where skipping began; then, and only then,
    // the decode is run again skipping a block row at a time, which tells the block row of the cut but costs
    // a decode of each block row's neighbours.
    void SkipTo(JDIMENSION row)
    {
        const JDIMENSION blockRows = static_cast<JDIMENSION>(std::max(m_info.max_v_samp_factor, 1) * DCTSIZE);
        while (m_info.output_scanline < row) {
            const JDIMENSION start = m_info.output_scanline;
            const bool ranOut = m_errors.Cut();
            jpeg_skip_scanlines(&m_info, m_blockwise ? std::min(row - start, blockRows - start % blockRows)
                                                     : row - start);
            if (ranOut || !m_errors.Cut())
                continue;
            m_cutWhileSkipping = true;
            m_errors.cutRow =
                static_cast<int>(start / blockRows * blockRows + (ReadsAhead() ? blockRows : 0));
        }
    }

    // Whether the decoder skips a block row ahead, as it does when the colour planes are upsampled smoothly
    // in the vertical: each row then needs the block row below.
    bool ReadsAhead() const
    {
        if (!m_info.do_fancy_upsampling)
            return false;
        for (int c = 0; c < m_info.num_components; ++c) {
            if (m_info.comp_info[c].v_samp_factor * 2 == m_info.max_v_samp_factor)
                return true;
        }
        return false;
    }

    // Below the region only a cut in the data matters: a file that ends with its end marker has none. Any
    // other is read to its end, as a whole decode would read it, so that a cut is told at the same row.
    void FinishOrStop(bool complete)
    {
        if (complete) {
            jpeg_abort_decompress(&m_info);
            return;
        }
        m_row.resize(std::max<size_t>(m_row.size(), m_info.output_width));
        JSAMPROW row = reinterpret_cast<JSAMPROW>(m_row.data());
        while (m_info.output_scanline < m_info.output_height)
            jpeg_read_scanlines(&m_info, &row, 1);
        jpeg_finish_decompress(&m_info);
    }

    QIODevice& m_device;
    const QString& m_fileName;
    const PictureRegion& m_region;
    const RegionStore m_store;
    const qint64 m_start;
    const bool m_blockwise;
    bool m_cutWhileSkipping = false;
    jpeg_decompress_struct m_info{};
    ErrorManager m_errors;
    DeviceSource m_source;
    std::vector<uint32_t> m_row;
};

} // namespace

bool LooksLikeJpeg(const QByteArray& start)
{
    return start.size() >= 3 && static_cast<unsigned char>(start[0]) == 0xFF &&
           static_cast<unsigned char>(start[1]) == 0xD8 && static_cast<unsigned char>(start[2]) == 0xFF;
}

JpegDecoding DecodeJpeg(QIODevice& device, const QString& fileName, const PictureRegion& region,
                        Bitmap32& bitmap, RegionStore store)
{
    const qint64 start = device.pos();
    {
        Decoder decoder(device, fileName, region, store, false);
        const JpegDecoding decoded = decoder.Run(bitmap);
        if (!decoder.CutWhileSkipping())
            return decoded;
    }
    // A cut file: once more, slowly, to tell where it ends.
    if (!device.seek(start))
        return {JpegOutcome::Failed, -1};
    bitmap = Bitmap32();
    Decoder decoder(device, fileName, region, store, true);
    return decoder.Run(bitmap);
}

} // namespace fm
