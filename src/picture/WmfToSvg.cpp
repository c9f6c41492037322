#include "picture/Metafile.h"

#include <fontconfig/fontconfig.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace fm {

namespace {

constexpr quint32 kPlaceableKey = 0x9AC6CDD7;
constexpr qsizetype kPlaceableSize = 22;
constexpr qsizetype kMetaHeaderSize = 18;
constexpr quint16 kSetMapMode = 0x0103;
constexpr quint16 kSetWindowExt = 0x020C;
constexpr quint16 kSetViewportExt = 0x020E;
constexpr double kDefaultViewportExtent = 1024; // libwmf's viewport before any SetViewportExt

struct Extent {
    double x = 0;
    double y = 0;
};

// What libwmf's player needs to place the metafile's frame in its device space.
struct WmfLayout {
    bool placeable = false;
    int boxWidth = 0; // placeable header: frame size in metafile units
    int boxHeight = 0;
    int unitsPerInch = 0;
    std::optional<quint16> mapMode;
    std::optional<Extent> windowExt;
    std::optional<Extent> viewportExt;
};

quint16 ReadUInt16(const QByteArray& data, qsizetype offset)
{
    return qFromLittleEndian<quint16>(data.constData() + offset);
}

qint16 ReadInt16(const QByteArray& data, qsizetype offset)
{
    return qFromLittleEndian<qint16>(data.constData() + offset);
}

quint32 wmfUInt32(const QByteArray& data, qsizetype offset)
{
    return qFromLittleEndian<quint32>(data.constData() + offset);
}

// Reads the headers and walks the records: each must lie inside the data, and an end record must close
// the chain. The first mapping records are kept.
std::optional<WmfLayout> ReadLayout(const QByteArray& data)
{
    WmfLayout layout;
    qsizetype offset = 0;
    if (data.size() >= kPlaceableSize && wmfUInt32(data, 0) == kPlaceableKey) {
        layout.placeable = true;
        layout.boxWidth = std::abs(ReadInt16(data, 10) - ReadInt16(data, 6));
        layout.boxHeight = std::abs(ReadInt16(data, 12) - ReadInt16(data, 8));
        layout.unitsPerInch = ReadUInt16(data, 14);
        if (layout.boxWidth == 0 || layout.boxHeight == 0 || layout.unitsPerInch == 0)
            return std::nullopt;
        offset = kPlaceableSize;
    }
    if (data.size() - offset < kMetaHeaderSize)
        return std::nullopt;
    const quint16 type = ReadUInt16(data, offset);
    if ((type != 1 && type != 2) || ReadUInt16(data, offset + 2) != kMetaHeaderSize / 2)
        return std::nullopt;
    offset += kMetaHeaderSize;

    while (data.size() - offset >= 6) {
        const quint64 bytes = quint64(wmfUInt32(data, offset)) * 2;
        const quint16 function = ReadUInt16(data, offset + 4);
        if (bytes < 6 || bytes > quint64(data.size() - offset))
            return std::nullopt;
        if (function == 0)
            return layout;
        const auto extent = [&] {
            return Extent{double(ReadInt16(data, offset + 8)), double(ReadInt16(data, offset + 6))};
        };
        if (function == kSetMapMode && bytes >= 8 && !layout.mapMode)
            layout.mapMode = ReadUInt16(data, offset + 6);
        else if (function == kSetWindowExt && bytes >= 10 && !layout.windowExt)
            layout.windowExt = extent();
        else if (function == kSetViewportExt && bytes >= 10 && !layout.viewportExt)
            layout.viewportExt = extent();
        offset += qsizetype(bytes);
    }
    return std::nullopt;
}

// The frame of a placeable metafile in libwmf's device space. Windows maps the logical window (SetWindowOrg,
// SetWindowExt) onto the frame; libwmf puts the window origin at device 0 and scales by the mapping mode:
// points per unit for the fixed modes (72 / units per inch for a placeable file without SetMapMode), the
// viewport extent (default 1024) for the scalable ones.
QRectF PlaceableFrame(const WmfLayout& layout)
{
    const Extent window =
        layout.windowExt.value_or(Extent{double(layout.boxWidth), double(layout.boxHeight)});
    Extent device;
    const int mode = layout.mapMode.value_or(0);
    if (mode == 7 || mode == 8) { // MM_ISOTROPIC, MM_ANISOTROPIC
        device = layout.viewportExt.value_or(Extent{kDefaultViewportExtent, kDefaultViewportExtent});
    } else {
        double pointsPerUnit = 72.0 / layout.unitsPerInch;
        switch (mode) {
        case 1: // MM_TEXT
            pointsPerUnit = 1;
            break;
        case 2: // MM_LOMETRIC
            pointsPerUnit = 72 / 254.0;
            break;
        case 3: // MM_HIMETRIC
            pointsPerUnit = 72 / 2540.0;
            break;
        case 4: // MM_LOENGLISH
            pointsPerUnit = 0.72;
            break;
        case 5: // MM_HIENGLISH
            pointsPerUnit = 0.072;
            break;
        case 6: // MM_TWIPS
            pointsPerUnit = 0.05;
            break;
        default:
            break;
        }
        device = Extent{std::abs(window.x) * pointsPerUnit, std::abs(window.y) * pointsPerUnit};
    }
    return QRectF(QPointF(std::min(0.0, device.x), std::min(0.0, device.y)),
                  QPointF(std::max(0.0, device.x), std::max(0.0, device.y)));
}

// libwmf needs a font for every device context, text or not; without the classic Type 1 fonts that it
// looks for, fontconfig names a stand-in for each of its standard PostScript names.
class WmfFonts {
public:
    WmfFonts()
    {
        static constexpr const char* kFonts[][2] = {
            {"Times-Roman", "Times"},
            {"Times-Italic", "Times:italic"},
            {"Times-Bold", "Times:bold"},
            {"Times-BoldItalic", "Times:bold:italic"},
            {"Helvetica", "Helvetica"},
            {"Helvetica-Oblique", "Helvetica:oblique"},
            {"Helvetica-Bold", "Helvetica:bold"},
            {"Helvetica-BoldOblique", "Helvetica:bold:oblique"},
            {"Courier", "Courier"},
            {"Courier-Oblique", "Courier:oblique"},
            {"Courier-Bold", "Courier:bold"},
            {"Courier-BoldOblique", "Courier:bold:oblique"},
            {"Symbol", "Symbol"},
        };
        for (const auto& font : kFonts) {
            const std::string path = MatchFile(font[1]);
            const std::string::size_type slash = path.rfind('/');
            if (slash == std::string::npos)
                continue;
            AddDirectory(path.substr(0, slash));
            m_mappings.push_back(wmfMapping{Keep(font[0]), Keep(path.substr(slash + 1)), FT_ENCODING_NONE});
        }
        m_directories.push_back(nullptr);
        m_mappings.push_back(wmfMapping{nullptr, nullptr, FT_ENCODING_NONE});
    }

    char** Directories() { return m_directories.data(); }
    wmfMapping* Mappings() { return m_mappings.data(); }

private:
    static std::string MatchFile(const char* name)
    {
        std::string file;
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name));
        if (pattern == nullptr)
            return file;
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcPatternDestroy(pattern);
        if (match == nullptr)
            return file;
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr)
            file = reinterpret_cast<const char*>(path);
        FcPatternDestroy(match);
        return file;
    }

    char* Keep(std::string text)
    {
        m_strings.push_back(std::move(text));
        return m_strings.back().data();
    }

    void AddDirectory(const std::string& directory)
    {
        for (const char* known : m_directories)
            if (directory == known)
                return;
        m_directories.push_back(Keep(directory));
    }

    std::deque<std::string> m_strings; // stable addresses for libwmf's char*
    std::vector<char*> m_directories;
    std::vector<wmfMapping> m_mappings;
};

// libwmf places each image twice: by x, y, width and height, and again by a matrix with the same offset
// and scale, which Qt applies on top. The attributes alone are right.
void DropImageMatrices(QByteArray& svg)
{
    static const QByteArray kImage = "<image ";
    static const QByteArray kMatrix = "transform=\"matrix(";
    for (qsizetype image = svg.indexOf(kImage); image >= 0; image = svg.indexOf(kImage, image + 1)) {
        const qsizetype end = svg.indexOf('>', image);
        const qsizetype matrix = svg.indexOf(kMatrix, image);
        if (end < 0 || matrix < 0 || matrix > end)
            continue;
        const qsizetype close = svg.indexOf('"', matrix + kMatrix.size());
        if (close < 0 || close > end)
            continue;
        svg.remove(matrix, close + 1 - matrix);
    }
}

struct ApiDeleter {
    void operator()(wmfAPI* api) const { wmf_api_destroy(api); }
};

} // namespace

std::optional<MetafileSvg> WmfToSvg(const QByteArray& data)
{
    const std::optional<WmfLayout> layout = ReadLayout(data);
    if (!layout)
        return std::nullopt;

    WmfFonts fonts;
    wmfAPI_Options options{};
    options.function = wmf_svg_function;
    options.fontdirs = fonts.Directories();
    options.font.ps = fonts.Mappings();
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_FONTDIRS | WMF_OPT_FONTMAP |
                                WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    wmfAPI* rawApi = nullptr;
    const wmf_error_t created = wmf_api_create(&rawApi, flags, &options);
    std::unique_ptr<wmfAPI, ApiDeleter> api(rawApi);
    if (created != wmf_E_None || !api)
        return std::nullopt;

    QByteArray input = data; // libwmf wants a writable buffer
    auto* bytes = reinterpret_cast<unsigned char*>(input.data());
    wmfD_Rect drawn{};
    if (wmf_mem_open(api.get(), bytes, long(input.size())) != wmf_E_None ||
        wmf_scan(api.get(), 0, &drawn) != wmf_E_None)
        return std::nullopt;
    const QRectF drawnRect(QPointF(drawn.TL.x, drawn.TL.y), QPointF(drawn.BR.x, drawn.BR.y));

    qint64 width = 0;
    qint64 height = 0;
    QRectF frame;
    if (layout->placeable) {
        // Like the Windows metafile classes: the frame in 0.01 mm, then in screen pixels at 96 dpi.
        width = MulDivRounded(MulDivRounded(layout->boxWidth, 2540, layout->unitsPerInch), 96, 2540);
        height = MulDivRounded(MulDivRounded(layout->boxHeight, 2540, layout->unitsPerInch), 96, 2540);
        frame = PlaceableFrame(*layout);
        // Our reading of the mapping can miss (a viewport origin, say); a frame that shows nothing of the
        // drawing is such a miss, and the drawing's own box serves better.
        if (!frame.isValid() || (drawnRect.isValid() && !frame.intersects(drawnRect)))
            frame = drawnRect;
    } else {
        // Without a placeable header there is no frame: the drawing's box at libwmf's size estimate.
        unsigned int displayWidth = 0;
        unsigned int displayHeight = 0;
        if (wmf_display_size(api.get(), &displayWidth, &displayHeight, 96, 96) != wmf_E_None)
            return std::nullopt;
        width = displayWidth;
        height = displayHeight;
        frame = drawnRect;
    }
    if (width < 1 || height < 1 || width > kMaxMetafileSide || height > kMaxMetafileSide ||
        !frame.isValid() || !std::isfinite(frame.width()) || !std::isfinite(frame.height()))
        return std::nullopt;

    wmf_svg_t* device = WMF_SVG_GetData(api.get());
    device->out = wmf_stream_create(api.get(), nullptr);
    if (device->out == nullptr)
        return std::nullopt;
    device->bbox.TL = wmfD_Coord{float(frame.left()), float(frame.top())};
    device->bbox.BR = wmfD_Coord{float(frame.right()), float(frame.bottom())};
    device->width = unsigned(width);
    device->height = unsigned(height);
    device->flags |= WMF_SVG_INLINE_IMAGES;
    wmfD_Rect played{};
    const wmf_error_t playError = wmf_play(api.get(), 0, &played);
    char* text = nullptr;
    unsigned long length = 0;
    wmf_stream_destroy(api.get(), device->out, &text, &length);
    device->out = nullptr;
    QByteArray svg;
    if (text != nullptr) {
        svg = QByteArray(text, qsizetype(length));
        wmf_free(api.get(), text);
    }
    if (playError != wmf_E_None || svg.isEmpty())
        return std::nullopt;

    // libwmf writes xlink:href for images without declaring the prefix, which Qt's XML reader rejects.
    const qsizetype root = svg.indexOf("<svg ");
    if (root < 0)
        return std::nullopt;
    if (!svg.contains("xmlns:xlink="))
        svg.insert(root + 5, "xmlns:xlink=\"http://www.w3.org/1999/xlink\" ");
    DropImageMatrices(svg);

    return MetafileSvg{svg, QRectF(0, 0, double(width), double(height)), QSize(int(width), int(height))};
}

} // namespace fm
