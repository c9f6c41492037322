#pragma once

#include "light/Spectrum.h"

#include <functional>
#include <string>

namespace fm {

// A light to compare with: CIE illuminant A or D65, a black body, CIE daylight or a spectrum from a file,
// with its value at any wavelength it covers.
class ReferenceLight {
public:
    // "A", "D65" (either case), "planck:KELVIN" (1000 to 25000 K), "daylight:KELVIN" (4000 to 25000 K; a
    // decimal comma is taken too), or the path of a `wavelength,power` table (see ParseSpectrumCsv). Throws
    // UserError with a German message.
    static ReferenceLight Parse(const std::string& lampName);
    static ReferenceLight IlluminantA();
    static ReferenceLight D65();
    static ReferenceLight Planck(double kelvin);
    static ReferenceLight Daylight(double kelvin);
    static ReferenceLight FromSpectrum(const std::string& name, Spectrum spectrum);

    // How the user named it ("planck:2700", the file's path; "A" and "D65" in that spelling).
    const std::string& Name() const { return m_name; }
    // The wavelengths it is known at; a formula is known everywhere (0 to infinity).
    double FromNm() const { return m_fromNm; }
    double ToNm() const { return m_toNm; }
    bool Covers(double fromNm, double toNm) const { return m_fromNm <= fromNm && m_toNm >= toNm; }
    // Throws UserError when it is not known over all of `fromNm` to `toNm`.
    void RequireCovers(double fromNm, double toNm) const;
    // Relative power; zero outside what it covers.
    double ValueAt(double nm) const;

private:
    ReferenceLight(std::string name, std::function<double(double)> value, double fromNm, double toNm);

    std::string m_name;
    std::function<double(double)> m_value;
    double m_fromNm = 0;
    double m_toNm = 0;
};

} // namespace fm
