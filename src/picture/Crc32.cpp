/*
 * Computes the reflected CRC-32 eight bytes per step with eight 256-entry tables, built once on
 * first use, then takes the last 0 to 7 bytes one at a time with the first table. The value is
 * inverted on entry and on return, so a result passed back in as `crc` carries the checksum on
 * over further bytes.
 */
#include "picture/Crc32.h"

#include <array>
#include <cstring>

namespace fm {

namespace {

using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

// Eight tables, so that eight bytes are taken per step: a whole PNG is checked, not only the rows decoded.
CrcTables MakeTables()
{
    CrcTables tables{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        tables[0][n] = c;
    }
    for (uint32_t n = 0; n < 256; ++n) {
        for (size_t k = 1; k < tables.size(); ++k)
            tables[k][n] = (tables[k - 1][n] >> 8) ^ tables[0][tables[k - 1][n] & 0xFF];
    }
    return tables;
}

const CrcTables& Tables()
{
    // A function-local static is initialised once, on the first call, even when threads call at
    // the same time.
    static const CrcTables tables = MakeTables();
    return tables;
}

} // namespace

uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t size)
{
    const CrcTables& t = Tables();
    uint32_t c = ~crc;
    for (; size >= 8; size -= 8, data += 8) {
        uint32_t low = 0;
        uint32_t high = 0;
        std::memcpy(&low, data, 4);
        std::memcpy(&high, data + 4, 4);
        low ^= c;
        // Table k gives a byte's effect followed by k zero bytes, so the group's first byte, seven
        // bytes from its end, goes through t[7] and its last through t[0].
        c = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
            t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
    }
    for (; size > 0; --size, ++data)
        c = (c >> 8) ^ t[0][(c ^ *data) & 0xFF];
    return ~c;
}

} // namespace fm
