#pragma once

#include "light/CieTables.h"

#include <functional>

namespace fm {

struct Xyz {
    double X = 0;
    double Y = 0;
    double Z = 0;
};

// CIE 1931 chromaticity.
struct Chromaticity {
    double x = 0;
    double y = 0;
};

// A point of a CIE uniform chromaticity scale: u', v' of CIE 1976, or u, v of CIE 1960 (v = 2/3 v').
struct Ucs {
    double u = 0;
    double v = 0;
};

// The colour-matching functions of the CIE 1931 2° observer at a whole wavelength from 360 to 830 nm, 1 nm
// apart: the CIE's 5 nm table, filled in between by Sprague's interpolation (CIE 167), which recovers the
// CIE's own 1 nm table to about 2e-5. Zero outside.
Xyz Cmf1931(int nm);
inline constexpr int kCmfFromNm = kCieCmfStartNm;
inline constexpr int kCmfToNm = kCieCmfStartNm + kCieTableStepNm * (kCieCmfCount - 1);

// Tristimulus values of a spectral power distribution, summed at every whole nanometre from `fromNm` to
// `toNm` (clipped to 360-830 nm), as CIE 15 sums them.
Xyz SpectrumXyz(const std::function<double(double)>& power, double fromNm = kCmfFromNm,
                double toNm = kCmfToNm);

Chromaticity ToChromaticity(const Xyz& xyz);
Ucs ToUcs1976(const Xyz& xyz);
Ucs ToUcs1960(const Xyz& xyz);
Ucs Ucs1976FromChromaticity(const Chromaticity& xy);
Ucs Ucs1960FromChromaticity(const Chromaticity& xy);
Chromaticity ChromaticityFromUcs1960(const Ucs& uv);

} // namespace fm
