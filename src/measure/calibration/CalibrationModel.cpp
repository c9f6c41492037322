/*
 * Turns a model choice, or a fitted model with its degree, into the German text that dialogs and
 * messages show; only polynomials carry their degree.
 */
#include "measure/calibration/CalibrationModel.h"

namespace fm {

std::string ModelChoiceText(const ModelChoice& choice)
{
    switch (choice.Model) {
    case CalibrationModel::Automatic:
        return "automatisch";
    case CalibrationModel::Physical:
        return "physikalisch (Gitter und Objektiv)";
    case CalibrationModel::Polynomial:
        break;
    }
    // Polynomial breaks out to here, as does any value outside the three cases, so every choice
    // gets a text.
    return "Polynom Grad " + std::to_string(choice.Degree);
}

std::string FittedModelText(CalibrationModel fitted, int degree)
{
    if (fitted == CalibrationModel::Physical)
        return "physikalisches Modell";
    return "Grad " + std::to_string(degree);
}

} // namespace fm
