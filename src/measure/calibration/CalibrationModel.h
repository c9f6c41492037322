#pragma once

#include <string>

namespace fm {

// The kind of wavelength scale a calibration fits through its points.
enum class CalibrationModel {
    Automatic,  // the physical one, unless a polynomial foretells the points better
    Physical,   // grating and camera lens (DispersionModel)
    Polynomial, // of degree places - 1, at most ModelChoice::Degree
};

// What the user chose. Calibrations stored before there was a choice are polynomials of degree up to 3.
struct ModelChoice {
    CalibrationModel Model = CalibrationModel::Automatic;
    int Degree = 3; // the polynomial's highest, 1-3

    bool operator==(const ModelChoice&) const = default;
};

inline constexpr ModelChoice kStoredPolynomial{CalibrationModel::Polynomial, 3};

// "automatisch", "physikalisch (Gitter und Objektiv)", "Polynom Grad 2": the choice as the dialog lists it.
std::string ModelChoiceText(const ModelChoice& choice);

// What was fitted, as messages name it: "physikalisches Modell", or "Grad 3" for a polynomial of degree 3.
std::string FittedModelText(CalibrationModel fitted, int degree);

} // namespace fm
