#include "measure/params/TMeasureParams.h"

#include "common/UserError.h"
#include "measure/params/StrToValue.h"

#include <cmath>
#include <limits>

namespace fm {

namespace {

constexpr long double kInt32Min = std::numeric_limits<int32_t>::min();
constexpr long double kInt32Max = std::numeric_limits<int32_t>::max();

bool fitsInt32(long double value)
{
    return value >= kInt32Min && value <= kInt32Max; // false for NaN
}

float readField(const std::string& text, const char* key)
{
    const float value = static_cast<float>(StrToValue(text));
    if (std::isinf(value))
        throw FieldOverflow(key);
    return value;
}

} // namespace

float RoundToSingle(long double value)
{
    const float result = static_cast<float>(value);
    if (std::isinf(result))
        throw UserError("Gleitkommaüberlauf");
    return result;
}

TMeasureParams ReadMeasureParams(const MeasureFieldTexts& texts)
{
    TMeasureParams params;
    // The window's order: an overflow stops at the first field that overflows.
    params.XS = readField(texts.XS, "EditXS");
    params.YS = readField(texts.YS, "EditYS");
    params.LS = readField(texts.LS, "EditLS");
    params.XE = readField(texts.XE, "EditXE");
    params.YE = readField(texts.YE, "EditYE");
    params.LE = readField(texts.LE, "EditLE");
    params.FactorR = readField(texts.R, "EditR");
    params.FactorG = readField(texts.G, "EditG");
    params.FactorB = readField(texts.B, "EditB");
    params.Width = readField(texts.Width, "EditWidth");
    DeriveGeometry(params);
    return params;
}

void DeriveGeometry(TMeasureParams& params)
{
    const long double dx = static_cast<long double>(params.XE) - params.XS;
    const long double dy = static_cast<long double>(params.YE) - params.YS;
    float lineLength = RoundToSingle(std::sqrt(dx * dx + dy * dy));
    if (lineLength == 0)
        lineLength = 1;
    const float normalX = RoundToSingle(dy / lineLength);
    // -dx, not 0 - dx: a zero-length line has the normal (0, -0).
    const float normalY = RoundToSingle(-dx / lineLength);

    // The default rounding mode rounds half to even.
    const long double steps = std::nearbyint(static_cast<long double>(lineLength) + 0.5L);
    if (!fitsInt32(steps))
        throw UserError("Die Messlinie ist zu lang.");
    const long double halfWidth = std::nearbyint(static_cast<long double>(params.Width) / 2);
    if (!fitsInt32(halfWidth))
        throw UserError(halfWidth < 0 ? "Die Streifenbreite ist zu klein."
                                      : "Die Streifenbreite ist zu groß.");

    params.LineLength = lineLength;
    params.NormalX = normalX;
    params.NormalY = normalY;
    params.StepCount = steps == 0 ? 1 : static_cast<int32_t>(steps);
    params.HalfWidth = static_cast<int32_t>(halfWidth);
}

} // namespace fm
