#include "picture/Adler32.h"

#include <algorithm>

#include <emmintrin.h>

namespace fm {

namespace {

constexpr uint32_t kModulus = 65521;
// The most 16-byte groups whose sums stay within 32 bits before they are reduced (zlib's 5552 bytes).
constexpr size_t kGroupsPerRun = 347;

uint32_t SumOfLanes(__m128i lanes)
{
    lanes = _mm_add_epi32(lanes, _mm_shuffle_epi32(lanes, _MM_SHUFFLE(1, 0, 3, 2)));
    lanes = _mm_add_epi32(lanes, _mm_shuffle_epi32(lanes, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(lanes));
}

// The sums over whole groups of 16 bytes at once: each group adds 16 times the first sum before it, and its
// bytes weighted 16 down to 1, to the second.
void AddGroups(const uint8_t* data, size_t groups, uint64_t& a, uint64_t& b)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i weightsLow = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i weightsHigh = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    __m128i sums = zero;
    __m128i sumsBefore = zero;
    __m128i weighted = zero;
    for (size_t g = 0; g < groups; ++g) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * g));
        sumsBefore = _mm_add_epi32(sumsBefore, sums);
        sums = _mm_add_epi32(sums, _mm_sad_epu8(bytes, zero));
        weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(bytes, zero), weightsLow));
        weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(bytes, zero), weightsHigh));
    }
    b += 16 * groups * a + 16 * uint64_t(SumOfLanes(sumsBefore)) + SumOfLanes(weighted);
    a += SumOfLanes(sums);
}

} // namespace

uint32_t Adler32(uint32_t adler, const uint8_t* data, size_t size)
{
    uint64_t a = adler & 0xFFFF;
    uint64_t b = adler >> 16;
    while (size >= 16) {
        const size_t groups = std::min(size / 16, kGroupsPerRun);
        AddGroups(data, groups, a, b);
        a %= kModulus;
        b %= kModulus;
        data += 16 * groups;
        size -= 16 * groups;
    }
    for (; size > 0; --size, ++data) {
        a += *data;
        b += a;
    }
    return static_cast<uint32_t>((b % kModulus) << 16 | (a % kModulus));
}

} // namespace fm
