/*
 * Builds lamp spectra as sums of Gaussian bands, each given by its centre, width and peak height
 * in relative power; both fluorescent lamps share the mercury lines at different scales.
 */
#include "LampSpectra.h"

#include <cmath>
#include <initializer_list>

namespace fm::test {

namespace {

struct Band {
    double centre; // nm
    double sigma;  // nm
    double height;
};

double bands(double nm, std::initializer_list<Band> list)
{
    double sum = 0;
    for (const Band& band : list) {
        const double t = (nm - band.centre) / band.sigma;
        sum += band.height * std::exp(-0.5 * t * t);
    }
    return sum;
}

// The mercury discharge's visible lines, each `scale` times its usual share.
double mercury(double nm, double scale)
{
    return scale * bands(nm, {{404.7, 1.2, 0.35}, {435.8, 1.2, 1.0}, {546.1, 1.2, 1.2}, {578.0, 1.2, 0.3}});
}

} // namespace

double TribandFluorescent(double nm)
{
    return mercury(nm, 0.5) + bands(nm, {{450, 22, 0.12},  // BaMgAl10O17:Eu
                                         {488, 4, 0.25},   // Tb3+
                                         {543, 4, 1.0},    // Tb3+, main
                                         {587, 4, 0.15},   // Tb3+
                                         {593, 2.5, 0.2},  // Y2O3:Eu
                                         {611, 2.5, 1.5},  // Y2O3:Eu, main
                                         {627, 3, 0.25},   // Y2O3:Eu
                                         {650, 3, 0.08},   // Y2O3:Eu
                                         {707, 3, 0.06}}); // Y2O3:Eu
}

double HalophosphateFluorescent(double nm)
{
    return mercury(nm, 0.6) + bands(nm, {{478, 38, 0.6}, {588, 32, 1.0}});
}

double CoolWhiteLed(double nm)
{
    // No mercury lines here: one narrow blue peak and two broad bands.
    return bands(nm, {{451, 9, 1.5}, {545, 38, 0.55}, {605, 48, 0.38}});
}

double RgbLedMix(double nm)
{
    return bands(nm, {{460, 10, 0.6}, {530, 16, 0.55}, {618, 9, 0.95}});
}

} // namespace fm::test
