#pragma once

#include <string>
#include <vector>

namespace fm {

// Whether a lamp's lines stand above the curve (emission) or cut into it (absorption).
enum class LineKind { Emission, Absorption };

// One known line. Lines that only help to recognise a lamp's pattern (broad phosphor bands, blends) are not
// precise enough to fit a scale on.
struct KnownLine {
    double Wavelength = 0; // nm, in air
    std::string Name;      // element or Fraunhofer letter, e.g. "Hg", "Eu", "D2"
    bool Fit = true;
    // A weaker line (of the sun's many) that a coarse photo may blur away: it counts where it shows and is
    // not missed where it does not.
    bool Faint = false;
    // A band of the list beside this sharp line that merges with it at a camera's resolution (terbium's
    // beside mercury's 546 nm line), nm; 0 when none. The line is placed inside the merged peak by its own
    // narrow peak (FindNarrowComponent).
    double Band = 0;
};

struct LineList {
    std::string Key;         // as the command line takes it: "hg", "cfl", "sun", "h", "ne", "laser"
    std::string DisplayName; // German, for the dialog
    LineKind Kind = LineKind::Emission;
    std::vector<KnownLine> Lines; // ascending wavelength
};

// A peak whose width (FWHM) reaches this fraction of the way to another list line holds both lines: a blend,
// not a place to fit a scale on.
inline constexpr double kBlendWidths = 0.75;

// The built-in lists in the order a dialog offers them.
const std::vector<LineList>& BuiltInLineLists();

// The list with this key (exactly as written, lower case), nullptr when there is none.
const LineList* FindLineList(const std::string& key);

} // namespace fm
