#pragma once

#include "measure/profile/MeasureResult.h"
#include "measure/profile/Saturation.h"

#include <string>

namespace fm {

// The shortest text that reads back as the same number, with a decimal point ("-0" for negative zero): as the
// same float where the double holds a float, else as the same double; empty for NaN (no value).
std::string FormatCsvNumber(double value);

// The result as CSV with "\n" line ends: wavelength and the four curves in absolute mode, wavelength and
// the weighted curve in relative mode, then "absorbance" when the result carries it (an empty field where it
// has none). With `saturationColumn` a last column "saturated" holds 1 for a
// position the result marks, 0 otherwise. A result that carries the light's spectrum ends with a column
// "spectrum" (relative mode; an empty field where it has no value).
std::string ProfileCsv(const MeasureResult& result, bool saturationColumn = false);

// The same CSV for spreadsheets set to German: fields separated by semicolons, numbers with a decimal comma
// ("400;25,5"). Column names hold neither character, so the swap touches only separators and numbers.
std::string GermanSpreadsheetCsv(const std::string& csv);

} // namespace fm
