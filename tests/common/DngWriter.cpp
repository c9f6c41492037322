/*
 * Writes minimal TIFF-structured raw files for reader tests: pictureTags sets the layout tags for
 * a DngPicture, DngBytes or UnknownMakerRawBytes adds its own tags, and TiffBytes::File lays out
 * header, IFD, out-of-line values and the single strip of samples in the chosen byte order.
 * TiffBytes keeps entries in a map by tag, so setting a tag twice replaces it and entries are
 * written in ascending tag order.
 */
#include "DngWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace fmtest {

namespace {

enum Type : uint16_t { Byte = 1, Ascii = 2, Short = 3, Long = 4, Rational = 5, SRational = 10 };

// One IFD entry with its values already in the file's byte order.
struct Entry {
    uint16_t type = Short;
    uint32_t count = 0;
    std::string values;
};

class TiffBytes {
public:
    explicit TiffBytes(bool bigEndian) : m_big(bigEndian) {}

    // Writes the low bytes of value, least significant first or, for big-endian, last: 0x0102 in
    // two bytes becomes 02 01 or 01 02.
    std::string Unsigned(uint64_t value, int bytes) const
    {
        std::string out(size_t(bytes), '\0');
        for (int i = 0; i < bytes; ++i)
            out[size_t(m_big ? bytes - 1 - i : i)] = char((value >> (8 * i)) & 0xFF);
        return out;
    }

    void Shorts(uint16_t tag, const std::vector<uint32_t>& values) { add(tag, Short, values, 2); }
    void Longs(uint16_t tag, const std::vector<uint32_t>& values) { add(tag, Long, values, 4); }
    void Bytes(uint16_t tag, const std::vector<uint32_t>& values) { add(tag, Byte, values, 1); }
    void Text(uint16_t tag, const std::string& text)
    {
        // The count includes the terminating zero, so "Farbmesser" takes 11 bytes.
        m_entries[tag] = {Ascii, uint32_t(text.size() + 1), text + '\0'};
    }
    // Rationals as numerator / 10000.
    void Rationals(uint16_t tag, const std::vector<double>& values, bool signedValues)
    {
        Entry entry{uint16_t(signedValues ? SRational : Rational), uint32_t(values.size()), {}};
        for (double value : values) {
            // Each value becomes lround(value * 10000) / 10000, e.g. -1.5372 is -15372 / 10000; a
            // negative numerator keeps its two's complement bits, read back as signed under
            // SRational.
            entry.values += Unsigned(uint32_t(int32_t(std::lround(value * 10000))), 4);
            entry.values += Unsigned(10000, 4);
        }
        m_entries[tag] = entry;
    }

    // Header, the IFD (entries by tag), the values that do not fit an entry, then the data as the one strip.
    std::string File(const std::string& data)
    {
        const uint32_t ifdAt = 8;
        // Counted before the two strip entries are inserted, hence the plus two; the offset's
        // placeholder makes it a 4-byte inline entry.
        const uint32_t count = uint32_t(m_entries.size() + 2); // with the strip's offset and byte count
        Longs(273, {0});
        Longs(279, {uint32_t(data.size())});
        // Values longer than 4 bytes go after the IFD, each padded to an even length; an 11-byte
        // text takes 12, and the strip starts after all of them.
        uint32_t valuesAt = ifdAt + 2 + count * 12 + 4;
        uint32_t extra = 0;
        for (const auto& [tag, entry] : m_entries)
            if (entry.values.size() > 4)
                extra += uint32_t((entry.values.size() + 1) / 2 * 2);
        const uint32_t dataAt = valuesAt + extra;
        // The real strip offset, known only once the out-of-line values are sized.
        m_entries[273].values = Unsigned(dataAt, 4);

        std::string out = m_big ? std::string("MM\0*", 4) : std::string("II*\0", 4);
        out += Unsigned(ifdAt, 4);
        out += Unsigned(count, 2);
        std::string values;
        for (const auto& [tag, entry] : m_entries) {
            out += Unsigned(tag, 2) + Unsigned(entry.type, 2) + Unsigned(entry.count, 4);
            // Inline values are left-justified in the 4-byte field and zero-padded.
            if (entry.values.size() <= 4) {
                std::string inline_ = entry.values;
                inline_.resize(4, '\0');
                out += inline_;
            } else {
                out += Unsigned(valuesAt + uint32_t(values.size()), 4);
                values += entry.values;
                if (values.size() % 2)
                    values += '\0';
            }
        }
        out += Unsigned(0, 4);
        return out + values + data;
    }

private:
    void add(uint16_t tag, uint16_t type, const std::vector<uint32_t>& values, int bytes)
    {
        Entry entry{type, uint32_t(values.size()), {}};
        for (uint32_t value : values)
            entry.values += Unsigned(value, bytes);
        m_entries[tag] = entry;
    }

    bool m_big;
    std::map<uint16_t, Entry> m_entries;
};

std::string sampleData(const DngPicture& picture, const TiffBytes& tiff)
{
    std::string data;
    data.reserve(picture.photosites.size() * 2);
    for (uint16_t value : picture.photosites)
        data += tiff.Unsigned(value, 2);
    return data;
}

void pictureTags(const DngPicture& picture, TiffBytes& tiff)
{
    const bool demosaiced = picture.kind == DngPicture::Kind::Demosaiced;
    const uint32_t samples = demosaiced ? 3 : 1;
    tiff.Longs(254, {0});
    tiff.Longs(256, {uint32_t(picture.width)});
    tiff.Longs(257, {uint32_t(picture.height)});
    tiff.Shorts(258, std::vector<uint32_t>(samples, 16));
    tiff.Shorts(259, {1});
    // NoCfaPattern shares the Cfa value but gets no pattern tags below.
    const uint32_t photometric = picture.kind == DngPicture::Kind::Monochrome ? 1
                                 : demosaiced                                 ? 34892
                                                                              : 32803;
    tiff.Shorts(262, {photometric});
    tiff.Shorts(277, {samples});
    tiff.Longs(278, {uint32_t(picture.height)});
    tiff.Shorts(284, {1});
    if (picture.kind == DngPicture::Kind::Cfa) {
        tiff.Shorts(33421, {2, 2});
        tiff.Bytes(33422, {picture.pattern[0], picture.pattern[1], picture.pattern[2], picture.pattern[3]});
    }
}

} // namespace

std::string DngBytes(const DngPicture& picture)
{
    TiffBytes tiff(picture.bigEndian);
    pictureTags(picture, tiff);
    tiff.Text(271, "Farbmesser");
    tiff.Text(272, "Testsensor");
    tiff.Bytes(50706, {1, 4, 0, 0});
    tiff.Bytes(50707, {1, 1, 0, 0});
    tiff.Text(50708, "Farbmesser Testsensor");
    const auto& black = picture.black;
    // Equal levels, e.g. the default 64s, give one value; any difference, e.g. {60, 64, 64, 68},
    // gives a 2 x 2 repeat size and four values, one per pattern position.
    if (std::all_of(black.begin(), black.end(), [&](uint16_t b) { return b == black[0]; })) {
        tiff.Shorts(50714, {black[0]});
    } else {
        tiff.Shorts(50713, {2, 2});
        tiff.Shorts(50714, {black[0], black[1], black[2], black[3]});
    }
    tiff.Shorts(50717, {picture.white});
    // XYZ to camera: the sensor's channels taken as linear sRGB.
    tiff.Rationals(50721, {3.2406, -1.5372, -0.4986, -0.9689, 1.8758, 0.0415, 0.0557, -0.2040, 1.0570}, true);
    tiff.Rationals(50728, {1.0, 1.0, 1.0}, false);
    tiff.Shorts(50778, {21});
    // Written only when there is a masked border; the area ends at the full height and width.
    if (picture.activeTop > 0 || picture.activeLeft > 0)
        tiff.Longs(50829, {uint32_t(picture.activeTop), uint32_t(picture.activeLeft),
                           uint32_t(picture.height), uint32_t(picture.width)});
    return tiff.File(sampleData(picture, tiff));
}

std::string UnknownMakerRawBytes(const DngPicture& picture)
{
    TiffBytes tiff(picture.bigEndian);
    pictureTags(picture, tiff);
    // The maker's own compression, which no reader knows.
    tiff.Shorts(259, {12345});
    tiff.Text(271, "Unbekannte Kamerawerke");
    tiff.Text(272, "Modell 0");
    return tiff.File(sampleData(picture, tiff));
}

} // namespace fmtest
