#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fm {

// A canonical Huffman code of deflate, as a lookup table on the stream's next bits (least significant bit
// first): one step for codes up to the table's first-level bits, a second one for longer codes.
class HuffmanTable {
public:
    // How strictly a code's completeness is taken, as zlib takes it: the code lengths' own code must be
    // complete; the literal and distance codes may also be a single code of one bit, and the distance code
    // may be empty.
    enum class Kind { CodeLengths, Literals, Distances };

    // Builds the code for symbols 0..count-1 of the given lengths (0: unused, at most 15). False for a set of
    // lengths that is no code of the kind: over-subscribed, or incomplete where the kind allows no gap.
    bool Build(const uint8_t* lengths, size_t count, int firstLevelBits, Kind kind);

    // The table as plain values, for a decoding loop to keep in registers.
    struct View {
        const uint32_t* entries;
        uint64_t firstMask;
        int firstBits;

        // The entry for the next bits: the symbol in bits 8 and up, the code's length in bits 0-3; 0 for
        // bits that begin no code.
        uint32_t Lookup(uint64_t bits) const
        {
            uint32_t entry = entries[bits & firstMask];
            if (entry & kSecondLevel) {
                const uint32_t subBits = (entry >> 4) & 7;
                entry = entries[(entry >> 8) + ((bits >> firstBits) & ((1u << subBits) - 1))];
            }
            return entry;
        }
    };

    View Entries() const { return {m_entries.data(), m_firstMask, m_firstBits}; }
    uint32_t Lookup(uint64_t bits) const { return Entries().Lookup(bits); }

    static uint32_t Symbol(uint32_t entry) { return entry >> 8; }
    static int Length(uint32_t entry) { return static_cast<int>(entry & 15); }

private:
    static constexpr uint32_t kSecondLevel = 0x80;

    std::vector<uint32_t> m_entries;
    int m_firstBits = 0;
    uint64_t m_firstMask = 0;
};

} // namespace fm
