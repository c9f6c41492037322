#include "picture/rawhelper/RawReader.h"

#include <libraw/libraw.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace fm {

namespace {

// LibRaw tells of damaged data through this callback (and prints it by default); the error count says it.
void quietDataError(void*, const char*, const int) {}

void quietMemoryError(void*, const char*, const char*) {}

bool isRgbColor(char c)
{
    return c == 'R' || c == 'G' || c == 'B';
}

MosaicColor toMosaicColor(char c)
{
    return c == 'R' ? MosaicColor::Red : c == 'G' ? MosaicColor::Green : MosaicColor::Blue;
}

// The smallest tile after which LibRaw's colour of a photosite repeats: X-Trans 6 x 6; a Bayer pattern 2 x 2,
// or 2 x 8 where the eight rows that LibRaw's pattern word can hold differ.
std::pair<int, int> colorTile(LibRaw& raw)
{
    if (raw.imgdata.idata.filters == 9)
        return {6, 6};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 2; ++x)
            if (raw.COLOR(y, x) != raw.COLOR(y % 2, x))
                return {2, 8};
    return {2, 2};
}

} // namespace

RawReader::RawReader() : m_raw(std::make_unique<LibRaw>(LIBRAW_OPIONS_NO_DATAERR_CALLBACK))
{
    m_raw->set_dataerror_handler(quietDataError, nullptr);
    m_raw->set_memerror_handler(quietMemoryError, nullptr);
}

RawReader::~RawReader() = default;

RawOutcome RawReader::ReadFile(const char* path)
{
    // A file that LibRaw cannot even identify may be another kind of picture.
    if (m_raw->open_file(path) != LIBRAW_SUCCESS)
        return RawOutcome::NotRaw;
    return read();
}

RawOutcome RawReader::ReadBuffer(const void* data, size_t size)
{
    // LibRaw reads the buffer only.
    if (m_raw->open_buffer(const_cast<void*>(data), size) != LIBRAW_SUCCESS)
        return RawOutcome::NotRaw;
    return read();
}

RawOutcome RawReader::unsupported(const char* reason)
{
    m_reason = reason;
    return RawOutcome::Unsupported;
}

const char* RawReader::identifiedFault() const
{
    const libraw_iparams_t& what = m_raw->imgdata.idata;
    const libraw_image_sizes_t& sizes = m_raw->imgdata.sizes;
    if (what.filters == 0)
        return what.colors == 1 ? "sie hat keine Farbfilteranordnung, ihre Rohdaten sind einfarbig"
                                : "sie ist schon entwickelt, ohne Farbfilteranordnung";
    if (what.filters < 1000 && what.filters != 9)
        return "ihre Farbfilteranordnung kann nicht gelesen werden";
    for (int c = 0; c < what.colors && c < 4; ++c)
        if (!isRgbColor(what.cdesc[c]))
            return "ihre Farbfilter sind nicht Rot, Grün und Blau";
    if (what.is_foveon || sizes.pixel_aspect != 1.0 ||
        m_raw->get_internal_data_pointer()->internal_output_params.fuji_width != 0)
        return "ihre Fotodioden liegen nicht in einem quadratischen Raster";
    return nullptr;
}

RawOutcome RawReader::read()
{
    if (const char* fault = identifiedFault())
        return unsupported(fault);
    const libraw_image_sizes_t& sizes = m_raw->imgdata.sizes;
    if (sizes.width < 1 || sizes.height < 1)
        return RawOutcome::Damaged;
    const int unpacked = m_raw->unpack();
    if (unpacked == LIBRAW_FILE_UNSUPPORTED || unpacked == LIBRAW_NOT_IMPLEMENTED)
        return unsupported("ihre Daten können nicht entpackt werden");
    // A file cut short or damaged data: LibRaw counts them, or gives up.
    if (unpacked != LIBRAW_SUCCESS || m_raw->error_count() > 0)
        return RawOutcome::Damaged;
    if (m_raw->imgdata.rawdata.raw_image == nullptr)
        return unsupported("ihre Fotodiodenwerte sind keine ganzen Zahlen");
    if (sizes.top_margin + sizes.height > sizes.raw_height ||
        sizes.left_margin + sizes.width > sizes.raw_width)
        return RawOutcome::Damaged;
    if (!takeLayout())
        return unsupported("ihre Schwarzwerte wiederholen sich nicht in 8 × 8 Fotodioden");
    m_width = sizes.width;
    m_height = sizes.height;
    // The pitch in bytes, where LibRaw sets it; rows of raw_width photosites otherwise.
    m_stride = std::max<size_t>(sizes.raw_pitch / sizeof(uint16_t), sizes.raw_width);
    m_photosites = m_raw->imgdata.rawdata.raw_image + static_cast<size_t>(sizes.top_margin) * m_stride +
                   sizes.left_margin;
    return RawOutcome::Read;
}

bool RawReader::takeLayout()
{
    const libraw_colordata_t& color = m_raw->imgdata.color;
    auto [width, height] = colorTile(*m_raw);
    // The black level may repeat in a tile of its own (cblack[4] x cblack[5], rows by columns).
    const unsigned blackRows = color.cblack[4];
    const unsigned blackColumns = color.cblack[5];
    const bool blackTile =
        blackRows > 0 && blackColumns > 0 && blackRows * blackColumns <= LIBRAW_CBLACK_SIZE - 6;
    if (blackTile) {
        width = std::lcm(width, static_cast<int>(blackColumns));
        height = std::lcm(height, static_cast<int>(blackRows));
    }
    if (width > MosaicLayout::kMaxSide || height > MosaicLayout::kMaxSide)
        return false;
    m_layout.patternWidth = width;
    m_layout.patternHeight = height;
    m_layout.white = static_cast<float>(color.maximum);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int c = m_raw->COLOR(y, x);
            const auto index = static_cast<size_t>(y * width + x);
            m_layout.colors[index] = toMosaicColor(m_raw->imgdata.idata.cdesc[c & 3]);
            double black = static_cast<double>(color.black) + color.cblack[c & 3];
            if (blackTile)
                black += color.cblack[6 + (static_cast<unsigned>(y) % blackRows) * blackColumns +
                                      static_cast<unsigned>(x) % blackColumns];
            m_layout.black[index] = static_cast<float>(black);
        }
    return true;
}

bool RawReader::Preview(uint32_t* pixels)
{
    libraw_output_params_t& params = m_raw->imgdata.params;
    params.user_flip = 0; // picture coordinates are the photosites'
    params.use_camera_wb = 1;
    params.output_bps = 8;
    params.output_color = 1; // sRGB
    params.gamm[0] = 1 / 2.4;
    params.gamm[1] = 12.92;
    params.user_qual = 0; // a preview to place the line on: bilinear is enough and quick
    const int width = m_width;
    const int height = m_height;
    if (m_raw->dcraw_process() != LIBRAW_SUCCESS)
        return false;
    int error = 0;
    libraw_processed_image_t* image = m_raw->dcraw_make_mem_image(&error);
    if (image == nullptr)
        return false;
    const bool fits = image->type == LIBRAW_IMAGE_BITMAP && image->width == width &&
                      image->height == height && image->colors == 3 && image->bits == 8;
    if (fits) {
        const unsigned char* rgb = image->data;
        const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
        for (size_t i = 0; i < count; ++i, rgb += 3)
            pixels[i] = 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
    }
    LibRaw::dcraw_clear_mem(image);
    return fits;
}

} // namespace fm
