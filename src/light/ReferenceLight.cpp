#include "light/ReferenceLight.h"

#include "common/UserError.h"
#include "light/Illuminants.h"
#include "light/SpectrumCsv.h"
#include "measure/params/GermanNumber.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace fm {

namespace {

constexpr double kPlanckMinKelvin = 1000;
constexpr double kDaylightMinKelvin = 4000;
constexpr double kMaxKelvin = 25000;

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// "6500", "6500K", "6502,5 k": Kelvin, or nothing.
std::optional<double> Kelvin(std::string text)
{
    if (!text.empty() && (text.back() == 'K' || text.back() == 'k'))
        text.pop_back();
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    std::replace(text.begin(), text.end(), ',', '.');
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double KelvinIn(const std::string& lampName, const std::string& text, double minKelvin,
                const std::string& what)
{
    const auto kelvin = Kelvin(text);
    if (!kelvin)
        throw InputError("Referenzlicht „" + lampName + "“: „" + text + "“ ist keine Temperatur in Kelvin.");
    if (*kelvin < minKelvin || *kelvin > kMaxKelvin)
        throw InputError("Referenzlicht „" + lampName + "“: " + what + " gibt es nur von " +
                         GermanNumber(minKelvin, 0) + " bis " + GermanNumber(kMaxKelvin, 0) +
                         " K, nicht für " + GermanNumber(*kelvin, 3) + " K.");
    return *kelvin;
}

// A file is named by a path; a bare word is meant as one of the names.
bool LooksLikePath(const std::string& lampName)
{
    return lampName.find('/') != std::string::npos || lampName.find('.') != std::string::npos;
}

} // namespace

ReferenceLight::ReferenceLight(std::string name, std::function<double(double)> value, double fromNm,
                               double toNm)
    : m_name(std::move(name)), m_value(std::move(value)), m_fromNm(fromNm), m_toNm(toNm)
{
}

ReferenceLight ReferenceLight::Parse(const std::string& lampName)
{
    const std::string lower = Lower(lampName);
    if (lower == "a")
        return IlluminantA();
    if (lower == "d65")
        return D65();
    const auto colon = lampName.find(':');
    if (colon != std::string::npos && !LooksLikePath(lampName.substr(0, colon))) {
        const std::string kind = lower.substr(0, colon);
        const std::string value = lampName.substr(colon + 1);
        if (kind == "planck") {
            ReferenceLight light = Planck(KelvinIn(lampName, value, kPlanckMinKelvin, "Schwarze Strahler"));
            light.m_name = lampName;
            return light;
        }
        if (kind == "daylight") {
            ReferenceLight light = Daylight(KelvinIn(lampName, value, kDaylightMinKelvin, "CIE-Tageslicht"));
            light.m_name = lampName;
            return light;
        }
    }
    if (LooksLikePath(lampName))
        return FromSpectrum(lampName, ReadSpectrumCsv(lampName));
    throw InputError("Unbekanntes Referenzlicht „" + lampName +
                     "“: erlaubt sind A, D65, planck:KELVIN, daylight:KELVIN oder eine CSV-Datei "
                     "Wellenlänge,Leistung.");
}

ReferenceLight ReferenceLight::IlluminantA()
{
    return ReferenceLight("A", fm::IlluminantA, 0, std::numeric_limits<double>::infinity());
}

ReferenceLight ReferenceLight::D65()
{
    return FromSpectrum("D65", D65Spectrum());
}

ReferenceLight ReferenceLight::Planck(double kelvin)
{
    return ReferenceLight(
        "planck:" + GermanNumber(kelvin, 3), [kelvin](double nm) { return PlanckRelative(nm, kelvin); }, 0,
        std::numeric_limits<double>::infinity());
}

ReferenceLight ReferenceLight::Daylight(double kelvin)
{
    return FromSpectrum("daylight:" + GermanNumber(kelvin, 3), DaylightSpectrum(kelvin));
}

ReferenceLight ReferenceLight::FromSpectrum(const std::string& name, Spectrum spectrum)
{
    const double from = spectrum.FromNm();
    const double to = spectrum.ToNm();
    return ReferenceLight(
        name, [spectrum = std::move(spectrum)](double nm) { return spectrum.ValueAt(nm); }, from, to);
}

void ReferenceLight::RequireCovers(double fromNm, double toNm) const
{
    if (Covers(fromNm, toNm))
        return;
    throw InputError("Das Referenzlicht „" + m_name + "“ reicht nur von " + GermanNumber(m_fromNm, 3) +
                     " bis " + GermanNumber(m_toNm, 3) + " nm, gebraucht wird " + GermanNumber(fromNm, 3) +
                     " bis " + GermanNumber(toNm, 3) + " nm.");
}

double ReferenceLight::ValueAt(double nm) const
{
    if (nm < m_fromNm || nm > m_toNm)
        return 0;
    return m_value(nm);
}

} // namespace fm
