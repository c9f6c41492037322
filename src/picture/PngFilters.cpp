/*
 * Reverses the five PNG row filters byte by byte, modulo 256. Each filter adds to the filtered
 * byte a predictor taken from the reconstructed byte step bytes to the left, from the previous
 * row, or from both. Unfilter picks the filter from the row's filter byte and refuses any other
 * value.
 */
#include "picture/PngFilters.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace fm {

namespace {

// Picks the neighbour closest to left + above − aboveLeft, preferring left, then above. With left
// 10, above 20 and aboveLeft 15 the estimate is 15, the distances are 5, 5 and 0, and aboveLeft
// wins.
uint8_t Paeth(int left, int above, int aboveLeft)
{
    const int toLeft = std::abs(above - aboveLeft);
    const int toAbove = std::abs(left - aboveLeft);
    const int toAboveLeft = std::abs(left + above - 2 * aboveLeft);
    if (toLeft <= toAbove && toLeft <= toAboveLeft)
        return static_cast<uint8_t>(left);
    return static_cast<uint8_t>(toAbove <= toAboveLeft ? above : aboveLeft);
}

void UnfilterSub(const uint8_t* filtered, uint8_t* row, size_t size, size_t step)
{
    // The first step bytes have no pixel to the left, which counts as 0, so they are copied; the
    // min covers a row shorter than one pixel.
    std::memcpy(row, filtered, std::min(step, size));
    for (size_t i = step; i < size; ++i)
        row[i] = static_cast<uint8_t>(filtered[i] + row[i - step]);
}

void UnfilterUp(const uint8_t* filtered, const uint8_t* previous, uint8_t* row, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        row[i] = static_cast<uint8_t>(filtered[i] + previous[i]);
}

// RGB and RGBA rows with the pixel's size known when compiled: the bytes of the pixel to the left stay in
// registers, each channel's chain of sums runs beside the others.
bool WholePixels(size_t size, size_t step)
{
    return (step == 3 || step == 4) && size % step == 0;
}

template <size_t kStep>
void UnfilterAveragePixels(const uint8_t* filtered, const uint8_t* previous, uint8_t* row, size_t size)
{
    uint8_t left[kStep] = {};
    for (size_t i = 0; i < size; i += kStep) {
        for (size_t c = 0; c < kStep; ++c) {
            // The sum is taken in int, so values up to 510 are halved without wrapping: 200 and
            // 100 average to 150. `left` starts at 0, as the first pixel has no left neighbour.
            left[c] = static_cast<uint8_t>(filtered[i + c] + (left[c] + previous[i + c]) / 2);
            row[i + c] = left[c];
        }
    }
}

void UnfilterAverage(const uint8_t* filtered, const uint8_t* previous, uint8_t* row, size_t size, size_t step)
{
    if (WholePixels(size, step)) {
        if (step == 3)
            UnfilterAveragePixels<3>(filtered, previous, row, size);
        else
            UnfilterAveragePixels<4>(filtered, previous, row, size);
        return;
    }
    // Within the first pixel, left counts as 0, so only half the byte above is added.
    for (size_t i = 0; i < size && i < step; ++i)
        row[i] = static_cast<uint8_t>(filtered[i] + previous[i] / 2);
    for (size_t i = step; i < size; ++i)
        row[i] = static_cast<uint8_t>(filtered[i] + (row[i - step] + previous[i]) / 2);
}

void UnfilterPaeth(const uint8_t* filtered, const uint8_t* previous, uint8_t* row, size_t size, size_t step)
{
    // With left and aboveLeft both 0 in the first pixel, Paeth would always pick above, so above
    // is added directly.
    for (size_t i = 0; i < size && i < step; ++i)
        row[i] = static_cast<uint8_t>(filtered[i] + previous[i]);
    for (size_t i = step; i < size; ++i)
        row[i] = static_cast<uint8_t>(filtered[i] + Paeth(row[i - step], previous[i], previous[i - step]));
}

} // namespace

bool Unfilter(uint8_t filter, const uint8_t* filtered, const uint8_t* previous, uint8_t* row, size_t size,
              size_t step)
{
    switch (filter) {
    case 0:
        std::memcpy(row, filtered, size);
        return true;
    case 1:
        UnfilterSub(filtered, row, size, step);
        return true;
    case 2:
        UnfilterUp(filtered, previous, row, size);
        return true;
    case 3:
        UnfilterAverage(filtered, previous, row, size, step);
        return true;
    case 4:
        UnfilterPaeth(filtered, previous, row, size, step);
        return true;
    default:
        return false;
    }
}

} // namespace fm
