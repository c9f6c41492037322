#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace fmtest {

// What a hand-made DNG holds: photosites behind a 2 x 2 colour filter pattern, with black and white levels.
// The other kinds are the DNGs a raw reader must refuse.
struct DngPicture {
    enum class Kind {
        Cfa,          // a colour filter array, as cameras write it
        NoCfaPattern, // photometric CFA, but neither pattern nor its size given
        Monochrome,   // one sample per pixel without colour filters (BlackIsZero)
        Demosaiced,   // three samples per pixel, already interpolated (LinearRaw)
    };
    int width = 8;
    int height = 6;
    // width x height values, row by row (three per pixel for Kind::Demosaiced).
    std::vector<uint16_t> photosites;
    // The pattern's colours, row by row: 0 red, 1 green, 2 blue (CFAPattern's codes).
    std::array<uint8_t, 4> pattern{0, 1, 1, 2};
    // Per pattern position; all equal: one BlackLevel value.
    std::array<uint16_t, 4> black{64, 64, 64, 64};
    uint16_t white = 4095;
    Kind kind = Kind::Cfa;
    bool bigEndian = false;
    // The active area's top left photosite (ActiveArea): the rows and columns before it are the sensor's
    // masked border, not the picture; the pattern counts from the active area's first photosite.
    int activeTop = 0;
    int activeLeft = 0;
};

// The DNG file's bytes: a TIFF with one uncompressed strip of 16-bit samples and the tags a raw reader needs
// (pattern, levels, a colour matrix and the white balance as shot).
std::string DngBytes(const DngPicture& picture);

// The same picture's bytes as a raw file of a camera maker that no reader knows: a TIFF with Make and CFA
// tags, its data in the maker's own compression, no DNG tags.
std::string UnknownMakerRawBytes(const DngPicture& picture);

} // namespace fmtest
