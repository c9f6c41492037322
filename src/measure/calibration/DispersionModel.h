#pragma once

#include <vector>

namespace fm {

// The wavelength scale of a grating photographed through a camera lens. The grating sends wavelength λ to
// the angle θ with sin θ = mλ/d − sin θi; the lens images θ at u = U0 + F tan(θ − θ0) along the band. So
// λ(u) = A + B sin(θ0 + atan s) = A + (P + Q s) / √(1 + s²), s = (u − U0) / F, with A = B sin θi and
// B = d / m: linear in A, P and Q once the lens axis U0 and the focal length F are fixed.
//
// Held in t = (u − Center) / Scale of a calibration, with G = Scale / F and s = G (t − Axis), as
// λ = Base + Bend · c2 + Rise · c3, c2 = (1/√(1+s²) − 1) / G², c3 = (t − Axis) / √(1+s²): columns that stay
// apart as the lens grows long (G → 0, where the scale becomes a parabola), so that the fit stays well
// conditioned for any lens.
struct DispersionModel {
    double Axis = 0; // t of the lens axis
    double G = 0;    // Scale / focal length
    double Base = 0, Bend = 0, Rise = 0;

    long double Wavelength(long double t) const;
    // dλ/dt = (Rise − Bend (t − Axis)) / (1 + s²)^1.5: its sign changes at most once.
    long double Slope(long double t) const;
    // sin θi = A / B.
    double IncidenceSine() const;
    // B = d / m, nm.
    double Spacing() const;
};

// Where the fit puts the lens axis, and the span (in t) over which the scale must rise or fall steadily.
struct DispersionFrame {
    double Axis = 0;
    double From = -1, To = 1;
};

// The model through the points (t, wavelength, weight), least squares in A, P and Q for each focal length,
// the focal length searched. The points leave the lens axis and, at three places or fewer, the focal length
// open; a prior decides what they leave: the axis in the middle of the measurement line (the camera aimed
// at the band), light falling square onto the grating (sin θi near 0, the slit in front of it), and a
// grating of about 1000 lines per mm. With two points the prior also bends the scale. More places outweigh
// it. Models that turn back within the frame are not considered; where every one does, the one that fits
// the points best is returned, and DispersionSteady says where it turns.
DispersionModel FitDispersionModel(const std::vector<double>& t, const std::vector<double>& wavelengths,
                                   const std::vector<long double>& weights, const DispersionFrame& frame);

// Whether the model rises throughout [from, to] or falls throughout it; otherwise `where` is the t at which
// it turns.
bool DispersionSteady(const DispersionModel& model, long double from, long double to, long double& where);

} // namespace fm
