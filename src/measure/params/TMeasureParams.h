#pragma once

#include "common/UserError.h"
#include "measure/params/ParameterFields.h"

#include <cstdint>
#include <string>
#include <utility>

namespace fm {

// The texts of the ten parameter fields, as the user typed them (UTF-8); the window's start texts unless set.
struct MeasureFieldTexts {
    std::string XS{StartText("EditXS")}, YS{StartText("EditYS")}, XE{StartText("EditXE")},
        YE{StartText("EditYE")};
    std::string LS{StartText("EditLS")}, LE{StartText("EditLE")}, Width{StartText("EditWidth")};
    std::string R{StartText("EditR")}, G{StartText("EditG")}, B{StartText("EditB")};
};

// One reading of the fields with the derived geometry.
struct TMeasureParams {
    float XS = 0, YS = 0, XE = 0, YE = 0, LS = 0, LE = 0, Width = 0;
    float FactorR = 0, FactorG = 0, FactorB = 0;
    float LineLength = 1;
    float NormalX = 0, NormalY = 0;
    int32_t StepCount = 1;
    int32_t HalfWidth = 0;
};

// A field whose value does not fit a 32-bit float. Its message is the window's, "Gleitkommaüberlauf"; the
// field's key goes with it, so that the command line, which has no field to point at, can name it.
class FieldOverflow : public UserError {
public:
    explicit FieldOverflow(std::string key) : UserError("Gleitkommaüberlauf"), m_key(std::move(key)) {}
    const std::string& Key() const { return m_key; }

private:
    std::string m_key;
};

// Rounds a double to the nearest 32-bit float; throws UserError "Gleitkommaüberlauf" when it does not fit.
float RoundToSingle(long double value);

// Reads the fields in the window's order (XS, YS, LS, XE, YE, LE, R, G, B, Width) and derives the geometry.
// Throws FieldOverflow at the first field that overflows, UserError when the line or strip is too large to
// measure.
TMeasureParams ReadMeasureParams(const MeasureFieldTexts& texts);

// The derived geometry (LineLength, NormalX, NormalY, StepCount, HalfWidth) from the ten values.
void DeriveGeometry(TMeasureParams& params);

// The value at step `index` of `steps` from start to end (a coordinate or the wavelength), as the profile
// places its positions: each from its own index in extended precision, so that no error accumulates, then
// rounded to float.
inline float StepValue(float start, float end, int64_t index, int64_t steps)
{
    const long double before = static_cast<long double>(steps - index);
    const long double after = static_cast<long double>(index);
    return static_cast<float>((before * start + after * end) / static_cast<long double>(steps));
}

} // namespace fm
