#pragma once

#include "picture/HuffmanTable.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace fm {

// Where an Inflater takes its compressed bytes from.
class InflateInput {
public:
    virtual ~InflateInput() = default;
    // The next piece of the stream, valid until the next call; none (size 0) when the stream has no more.
    virtual const uint8_t* NextPiece(size_t& size) = 0;
};

// How far an Inflater got.
enum class InflateState {
    Going,   // more may come
    Ended,   // the stream's end was read, its checksum too
    Damaged, // data that no deflate stream holds
    Short,   // the input ended inside the stream
};

// Decompresses a zlib stream (deflate's stored, fixed and dynamic Huffman blocks behind a two-byte header)
// only as far as its reader takes it, keeping the 32 KiB that references reach back plus what is asked for.
// Damaged or short input ends the stream, never reads or writes beyond a buffer.
class Inflater {
public:
    // `largestTake`: the most that one Take asks for. With `verify`, the checksum at the stream's end is
    // compared with the data (Adler-32): a stream whose data was changed ends Damaged.
    Inflater(InflateInput& input, size_t largestTake, bool verify);

    // The next `count` bytes of the data, in one piece valid until the next call; nullptr when the stream
    // ends or breaks before (State tells which).
    const uint8_t* Take(size_t count);
    // Reads on to the stream's end: true when it holds no more data than was taken and its checksum is right.
    bool EndsHere();

    InflateState State() const { return m_state; }

private:
    enum class Block { Header, Stored, Codes, Trailer };

    bool ReadZlibHeader();
    void Decode(size_t limit);
    bool ReadBlockHeader();
    bool ReadStoredHeader();
    bool ReadDynamicTables();
    bool ReadCodeLengths(const HuffmanTable& lengthCode, uint8_t* lengths, size_t count);
    void UseFixedTables();
    bool CopyStored(size_t limit);
    bool DecodeCodes(size_t limit);
    bool ReadTrailer();
    void MakeRoom(size_t needed);
    void SumUpTo(size_t end);

    bool NextPiece();
    void Refill();
    void Drop(int count)
    {
        m_bits >>= count;
        m_count -= count;
    }
    uint32_t Bits(int count) const { return static_cast<uint32_t>(m_bits & ((uint64_t(1) << count) - 1)); }
    // Whether the bits taken so far reach into the zeros that stand in for input that is not there.
    bool Overran() const { return m_count < m_padded; }
    bool Stop(InflateState state)
    {
        m_state = state;
        return false;
    }

    InflateInput& m_input;
    const bool m_verify;
    InflateState m_state = InflateState::Going;
    Block m_block = Block::Header;
    bool m_lastBlock = false;
    bool m_started = false;
    size_t m_storedLeft = 0;

    const uint8_t* m_next = nullptr;
    const uint8_t* m_end = nullptr;
    bool m_inputDone = false;
    uint64_t m_bits = 0;
    int m_count = 0;
    int m_padded = 0;

    HuffmanTable m_literals;
    HuffmanTable m_distances;
    // The codes of the current block: the dynamic ones above, or the fixed ones.
    const HuffmanTable* m_literalCode;
    const HuffmanTable* m_distanceCode;

    // Not cleared: only what was decoded is ever read.
    std::unique_ptr<uint8_t[]> m_out;
    size_t m_limit = 0; // where decoding stops, a longest match short of the buffer's end
    size_t m_read = 0;  // the first byte not yet taken
    size_t m_write = 0; // the end of the data decoded so far
    size_t m_summed = 0;
    uint32_t m_adler = 1;
};

} // namespace fm
