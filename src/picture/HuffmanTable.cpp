/*
 * Builds a two-level lookup table for canonical Huffman codes from each symbol's code length.
 * Codes are stored bit-reversed, so a lookup indexes by the next firstLevelBits bits of a
 * least-significant-first stream. An entry holds symbol << 8 | length; a prefix shared by longer
 * codes instead points to a second-level table appended to m_entries. Zero entries match no code.
 */
#include "picture/HuffmanTable.h"

#include <algorithm>
#include <array>

namespace fm {

namespace {

constexpr int kMaxBits = 15;

uint32_t Reversed(uint32_t code, int length)
{
    uint32_t reversed = 0;
    for (int i = 0; i < length; ++i) {
        reversed = (reversed << 1) | (code & 1);
        code >>= 1;
    }
    return reversed;
}

// Entries `index`, index + step, ... below `end`, all set to `entry`.
void FillEvery(std::vector<uint32_t>& entries, size_t index, size_t step, size_t end, uint32_t entry)
{
    for (; index < end; index += step)
        entries[index] = entry;
}

} // namespace

bool HuffmanTable::Build(const uint8_t* lengths, size_t count, int firstLevelBits, Kind kind)
{
    std::array<int, kMaxBits + 1> perLength{};
    for (size_t s = 0; s < count; ++s) {
        if (lengths[s] > kMaxBits)
            return false;
        ++perLength[lengths[s]];
    }
    // Unused symbols (length 0) take no code space, so they must stay out of the count below.
    perLength[0] = 0;
    int longest = 0;
    // `left` counts the free codes at each length: it doubles per bit and loses one per code. For
    // example, lengths {1,2,2} give 2-1=1, then 2-2=0, a complete code.
    int left = 1;
    for (int length = 1; length <= kMaxBits; ++length) {
        left = 2 * left - perLength[length];
        if (left < 0)
            return false; // over-subscribed
        if (perLength[length] > 0)
            longest = length;
    }
    m_firstBits = firstLevelBits;
    m_firstMask = (uint64_t(1) << firstLevelBits) - 1;
    m_entries.assign(size_t(1) << firstLevelBits, 0);
    // No code at all: only the distances may have none (a block of literals); every lookup finds nothing.
    if (longest == 0)
        return kind == Kind::Distances;
    // An incomplete code is accepted only as one single-bit code outside a code-length table.
    if (left > 0 && (kind == Kind::CodeLengths || longest != 1))
        return false; // incomplete

    // The first code of each length, in the canonical order.
    std::array<uint32_t, kMaxBits + 2> next{};
    // next[L] is the first code of length L. For example, lengths {1,2,2} give next[1]=0 and
    // next[2]=(0+1)<<1=2, so the codes are 0, 10 and 11.
    for (int length = 1; length <= kMaxBits; ++length)
        next[length + 1] = (next[length] + perLength[length]) << 1;

    // Second-level tables: one for each first-level prefix that longer codes share, as large as the longest
    // code with that prefix needs.
    const size_t firstSize = m_entries.size();
    std::vector<uint8_t> subBits(firstSize, 0);
    std::array<uint32_t, kMaxBits + 2> code = next;
    std::vector<uint32_t> codes(count, 0);
    for (size_t s = 0; s < count; ++s) {
        const int length = lengths[s];
        if (length == 0)
            continue;
        // Within a length, codes go out in symbol order.
        codes[s] = Reversed(code[length]++, length);
        if (length > firstLevelBits) {
            const size_t prefix = codes[s] & m_firstMask;
            subBits[prefix] =
                std::max<uint8_t>(subBits[prefix], static_cast<uint8_t>(length - firstLevelBits));
        }
    }
    for (size_t prefix = 0; prefix < firstSize; ++prefix) {
        if (subBits[prefix] == 0)
            continue;
        const size_t offset = m_entries.size();
        m_entries.resize(offset + (size_t(1) << subBits[prefix]), 0);
        // The pointer holds the sub-table's offset from bit 8, its index width in bits 4 to 6, and
        // the kSecondLevel flag.
        m_entries[prefix] =
            static_cast<uint32_t>(offset << 8) | (uint32_t(subBits[prefix]) << 4) | kSecondLevel;
    }
    for (size_t s = 0; s < count; ++s) {
        const int length = lengths[s];
        if (length == 0)
            continue;
        const uint32_t entry = static_cast<uint32_t>(s << 8) | static_cast<uint32_t>(length);
        if (length <= firstLevelBits) {
            // A short code repeats at every index whose low `length` bits equal it. For example, a
            // 2-bit code with 9 first-level bits fills 128 slots, 4 apart.
            FillEvery(m_entries, codes[s], size_t(1) << length, firstSize, entry);
            continue;
        }
        const uint32_t pointer = m_entries[codes[s] & m_firstMask];
        const size_t offset = pointer >> 8;
        const size_t size = size_t(1) << ((pointer >> 4) & 7);
        const int rest = length - firstLevelBits;
        // Inside the sub-table, the code's bits above the first level index it, repeated every
        // 2^rest entries across the table's width.
        FillEvery(m_entries, offset + (codes[s] >> firstLevelBits), size_t(1) << rest, offset + size, entry);
    }
    return true;
}

} // namespace fm
