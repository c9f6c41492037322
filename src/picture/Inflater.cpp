/*
 * Inflates a zlib stream into one buffer that holds a 32 KiB history window, the caller's unread
 * bytes and a batch decoded ahead. Take and EndsHere call Decode, which runs a small block state
 * machine (Header, Stored, Codes, Trailer) until the write position reaches the limit or the state
 * leaves Going. MakeRoom slides the buffer down before each batch, and SumUpTo folds bytes into
 * the Adler-32 sum before they are moved. All bit reading goes through a 64-bit LSB-first buffer
 * that Refill tops up; past the input's end it adds zero bytes counted in m_padded, so Overran can
 * tell a short stream from a damaged one.
 */
#include "picture/Inflater.h"

#include "picture/Adler32.h"

#include <algorithm>
#include <array>
#include <cstring>

// Copying eight input bytes into a uint64_t puts the first byte in the low bits only on
// little-endian machines, and deflate's LSB-first bit order depends on that.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the bit reader loads little-endian words");

namespace fm {

namespace {

// The farthest a deflate distance reaches back, and so the history that MakeRoom must keep.
constexpr size_t kWindow = 32768;
constexpr size_t kMaxMatch = 258;
// A match of at least eight bytes back is copied eight bytes at a time and may write up to seven beyond.
constexpr size_t kCopySlack = 8;
// Data decoded ahead of the reader at once: fewer moves of the window, little beyond what is asked for.
constexpr size_t kBatch = 256 * 1024;
// First-level widths of the Huffman tables; longer codes go through the second level.
constexpr int kLiteralBits = 10;
constexpr int kDistanceBits = 8;

// Deflate's length symbols 257-285 as base plus extra bits. For example, symbol 265 has index 8:
// base 11 and one extra bit, so a length of 11 or 12.
constexpr std::array<uint16_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                  15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                  67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Deflate's 30 distance symbols in the same form. For example, symbol 4 has base 5 and one extra
// bit, so a distance of 5 or 6.
constexpr std::array<uint16_t, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<uint8_t, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block gives the lengths of the code lengths' own code.
constexpr std::array<uint8_t, 19> kCodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                      11, 4,  12, 3, 13, 2, 14, 1, 15};

struct FixedTables {
    HuffmanTable literals;
    HuffmanTable distances;
};

// Deflate's fixed code lengths. Literal symbols 286 and 287 get lengths so that the code is
// complete, and DecodeCodes rejects them when they are read.
FixedTables MakeFixedTables()
{
    std::array<uint8_t, 288> literals{};
    std::fill(literals.begin(), literals.begin() + 144, 8);
    std::fill(literals.begin() + 144, literals.begin() + 256, 9);
    std::fill(literals.begin() + 256, literals.begin() + 280, 7);
    std::fill(literals.begin() + 280, literals.end(), 8);
    std::array<uint8_t, 32> distances{};
    distances.fill(5);
    FixedTables tables;
    tables.literals.Build(literals.data(), literals.size(), kLiteralBits, HuffmanTable::Kind::Literals);
    tables.distances.Build(distances.data(), distances.size(), kDistanceBits, HuffmanTable::Kind::Distances);
    return tables;
}

const FixedTables& Fixed()
{
    // A function-local static is built once, on first use, and C++11 makes that initialisation
    // thread-safe.
    static const FixedTables tables = MakeFixedTables();
    return tables;
}

// Callers pass a distance no greater than the bytes already written. The first branch copies 8
// bytes at a time; with distance >= 8 no single memcpy overlaps itself, but it may write up to 7
// bytes past length, which kCopySlack covers. Short distances copy forward byte by byte so that
// the pattern repeats: distance 3, length 5 turns "abc" into "abcab".
void CopyMatch(uint8_t* to, size_t distance, size_t length)
{
    const uint8_t* from = to - distance;
    if (distance >= 8) {
        for (size_t i = 0; i < length; i += 8)
            std::memcpy(to + i, from + i, 8);
    } else if (distance == 1) {
        std::memset(to, *from, length);
    } else {
        for (size_t i = 0; i < length; ++i)
            to[i] = from[i];
    }
}

} // namespace

// The buffer extends a longest match plus slack beyond m_limit, because a match that starts just
// below the limit may write up to 258 + 7 bytes past it.
Inflater::Inflater(InflateInput& input, size_t largestTake, bool verify)
    : m_input(input), m_verify(verify), m_literalCode(&m_literals), m_distanceCode(&m_distances),
      m_out(new uint8_t[kWindow + largestTake + kBatch + kMaxMatch + kCopySlack]),
      m_limit(kWindow + largestTake + kBatch)
{
}

const uint8_t* Inflater::Take(size_t count)
{
    // More than largestTake + kBatch could never be kept in one piece.
    if (count > m_limit - kWindow)
        return nullptr;
    while (m_write - m_read < count) {
        if (m_state != InflateState::Going)
            return nullptr;
        // Requests only the missing part, so that unread bytes and the window stay in place, and
        // then decodes a whole batch up to the limit.
        MakeRoom(count - (m_write - m_read));
        Decode(m_limit);
    }
    const uint8_t* piece = m_out.get() + m_read;
    m_read += count;
    return piece;
}

bool Inflater::EndsHere()
{
    while (m_write == m_read && m_state == InflateState::Going) {
        MakeRoom(1);
        Decode(m_limit);
    }
    // When the loop ends with bytes still unread, the stream holds more than was taken, so the
    // result is false.
    return m_write == m_read && m_state == InflateState::Ended;
}

// Moves the last 32 KiB and what is not yet taken to the buffer's start when `needed` more bytes would not
// fit before the limit.
void Inflater::MakeRoom(size_t needed)
{
    if (m_write + needed <= m_limit)
        return;
    // Sums the data before it moves, since the checksum reads bytes in place.
    SumUpTo(m_write);
    // Keeps the unread bytes and the last 32 KiB. For example, with write 300000 and read 290000,
    // keepFrom is min(290000, 267232) = 267232, and 32768 bytes move.
    const size_t keepFrom = std::min(m_read, m_write > kWindow ? m_write - kWindow : 0);
    std::memmove(m_out.get(), m_out.get() + keepFrom, m_write - keepFrom);
    m_read -= keepFrom;
    m_write -= keepFrom;
    // Every byte left behind was summed just above.
    m_summed = m_write;
}

void Inflater::SumUpTo(size_t end)
{
    // Without verify the sum is never computed, only the position is advanced.
    if (m_verify)
        m_adler = Adler32(m_adler, m_out.get() + m_summed, end - m_summed);
    m_summed = end;
}

void Inflater::Decode(size_t limit)
{
    // The zlib header is read only once, on the first call.
    if (!m_started) {
        m_started = true;
        if (!ReadZlibHeader())
            return;
    }
    // Each step either makes progress, changes m_block, or stops the state, so the loop cannot
    // spin.
    while (m_state == InflateState::Going && m_write < limit) {
        switch (m_block) {
        case Block::Header:
            ReadBlockHeader();
            break;
        case Block::Stored:
            CopyStored(limit);
            break;
        case Block::Codes:
            DecodeCodes(limit);
            break;
        case Block::Trailer:
            ReadTrailer();
            break;
        }
    }
}

bool Inflater::NextPiece()
{
    if (m_inputDone)
        return false;
    size_t size = 0;
    const uint8_t* piece = m_input.NextPiece(size);
    // An empty piece marks the input as done for good, so later refills pad with zeros instead of
    // asking again.
    if (size == 0) {
        m_inputDone = true;
        return false;
    }
    m_next = piece;
    m_end = piece + size;
    return true;
}

// At least 56 bits in the buffer afterwards; beyond the input's end, zeros that Overran tells apart. The bits
// above the count are either zero or the input's next bits, so that loading them again changes nothing.
void Inflater::Refill()
{
    // The fast path loads a whole word and consumes only whole bytes that fit. With count 10, next
    // moves 53 >> 3 = 6 bytes and count becomes 10 | 56 = 58 = 10 + 48.
    if (m_end - m_next >= 8) {
        uint64_t word = 0;
        std::memcpy(&word, m_next, 8);
        m_bits |= word << m_count;
        m_next += (63 - m_count) >> 3;
        m_count |= 56;
        return;
    }
    while (m_count < 56) {
        if (m_next == m_end && !NextPiece()) {
            // Zero bits stand in for the missing input, and m_padded counts them so that Overran
            // can tell that they were used.
            m_count += 8;
            m_padded += 8;
            continue;
        }
        m_bits |= uint64_t(*m_next++) << m_count;
        m_count += 8;
    }
}

bool Inflater::ReadZlibHeader()
{
    Refill();
    const uint32_t method = Bits(8);
    Drop(8);
    const uint32_t flags = Bits(8);
    Drop(8);
    if (Overran())
        return Stop(InflateState::Short);
    // Deflate with a window of at most 32 KiB, the check bits right, no preset dictionary.
    if ((method & 15) != 8 || (method >> 4) > 7 || (method * 256 + flags) % 31 != 0 || (flags & 0x20) != 0)
        return Stop(InflateState::Damaged);
    return true;
}

bool Inflater::ReadBlockHeader()
{
    Refill();
    // BFINAL first, then the two BTYPE bits; type 3 is reserved.
    m_lastBlock = Bits(1) != 0;
    const uint32_t type = (m_bits >> 1) & 3;
    Drop(3);
    if (Overran())
        return Stop(InflateState::Short);
    switch (type) {
    case 0:
        return ReadStoredHeader();
    case 1:
        m_literalCode = &Fixed().literals;
        m_distanceCode = &Fixed().distances;
        m_block = Block::Codes;
        return true;
    case 2:
        return ReadDynamicTables();
    default:
        return Stop(InflateState::Damaged);
    }
}

bool Inflater::ReadStoredHeader()
{
    // Refill only loads whole bytes, so count mod 8 is what remains of a partly read byte;
    // dropping it aligns to the byte boundary where LEN and NLEN begin.
    Drop(m_count & 7);
    Refill();
    const uint32_t length = Bits(16);
    const uint32_t complement = (m_bits >> 16) & 0xFFFF;
    Drop(32);
    if (Overran())
        return Stop(InflateState::Short);
    // NLEN must be the ones' complement of LEN.
    if (length != (~complement & 0xFFFF))
        return Stop(InflateState::Damaged);
    m_storedLeft = length;
    m_block = Block::Stored;
    return true;
}

bool Inflater::CopyStored(size_t limit)
{
    uint8_t* out = m_out.get();
    while (m_storedLeft > 0 && m_write < limit) {
        if (m_count > 0) {
            // Whole bytes still in the bit buffer come first.
            const auto byte = static_cast<uint8_t>(m_bits);
            Drop(8);
            if (Overran())
                return Stop(InflateState::Short);
            out[m_write++] = byte;
            --m_storedLeft;
            continue;
        }
        // The bits above the count stand for the bytes copied now.
        m_bits = 0;
        // Once the bit buffer is empty, bytes are copied straight from the input piece, up to the
        // limit.
        if (m_next == m_end && !NextPiece())
            return Stop(InflateState::Short);
        const size_t run = std::min({m_storedLeft, static_cast<size_t>(m_end - m_next), limit - m_write});
        std::memcpy(out + m_write, m_next, run);
        m_next += run;
        m_write += run;
        m_storedLeft -= run;
    }
    if (m_storedLeft == 0)
        m_block = m_lastBlock ? Block::Trailer : Block::Header;
    return true;
}

bool Inflater::ReadDynamicTables()
{
    Refill();
    // HLIT, HDIST and HCLEN, in that order.
    const size_t literals = Bits(5) + 257;
    Drop(5);
    const size_t distances = Bits(5) + 1;
    Drop(5);
    const size_t lengthCodes = Bits(4) + 4;
    Drop(4);
    if (Overran())
        return Stop(InflateState::Short);
    if (literals > 286 || distances > 30)
        return Stop(InflateState::Damaged);
    std::array<uint8_t, kCodeLengthOrder.size()> codeLengths{};
    for (size_t i = 0; i < lengthCodes; ++i) {
        // Refilled for each length, because 19 lengths of 3 bits (57) can exceed the 56 bits one
        // refill guarantees.
        Refill();
        codeLengths[kCodeLengthOrder[i]] = static_cast<uint8_t>(Bits(3));
        Drop(3);
    }
    if (Overran())
        return Stop(InflateState::Short);
    HuffmanTable lengthCode;
    if (!lengthCode.Build(codeLengths.data(), codeLengths.size(), 7, HuffmanTable::Kind::CodeLengths))
        return Stop(InflateState::Damaged);
    // Literal and distance lengths are read as one sequence, so a repeat may run from one into the
    // other, as deflate allows.
    std::array<uint8_t, 286 + 30> lengths{};
    if (!ReadCodeLengths(lengthCode, lengths.data(), literals + distances))
        return false;
    // A block without its end code could never end.
    if (lengths[256] == 0 ||
        !m_literals.Build(lengths.data(), literals, kLiteralBits, HuffmanTable::Kind::Literals) ||
        !m_distances.Build(lengths.data() + literals, distances, kDistanceBits,
                           HuffmanTable::Kind::Distances))
        return Stop(InflateState::Damaged);
    m_literalCode = &m_literals;
    m_distanceCode = &m_distances;
    m_block = Block::Codes;
    return true;
}

// Symbols 0-15 are lengths, 16 repeats the previous length 3-6 times, 17 writes 3-10 zeros, and 18
// writes 11-138 zeros. One refill covers a code of at most 7 bits plus at most 7 extra bits.
// Padding zeros only make further reads, so Overran is checked once, at the end.
bool Inflater::ReadCodeLengths(const HuffmanTable& lengthCode, uint8_t* lengths, size_t count)
{
    size_t i = 0;
    while (i < count) {
        Refill();
        const uint32_t entry = lengthCode.Lookup(m_bits);
        if (HuffmanTable::Length(entry) == 0)
            return Stop(InflateState::Damaged);
        Drop(HuffmanTable::Length(entry));
        const uint32_t symbol = HuffmanTable::Symbol(entry);
        if (symbol < 16) {
            lengths[i++] = static_cast<uint8_t>(symbol);
            continue;
        }
        uint8_t value = 0;
        size_t repeat = 0;
        if (symbol == 16) {
            if (i == 0)
                return Stop(InflateState::Damaged);
            value = lengths[i - 1];
            repeat = 3 + Bits(2);
            Drop(2);
        } else if (symbol == 17) {
            repeat = 3 + Bits(3);
            Drop(3);
        } else {
            repeat = 11 + Bits(7);
            Drop(7);
        }
        // A repeat that runs past the declared count is refused rather than written past the
        // array.
        if (repeat > count - i)
            return Stop(InflateState::Damaged);
        std::fill(lengths + i, lengths + i + repeat, value);
        i += repeat;
    }
    if (Overran())
        return Stop(InflateState::Short);
    return true;
}

// Literals and matches until the block's end or the limit. At most 48 bits make one literal or match with
// its extra bits, so one refill serves each. The bit buffer lives in locals here: the members could be
// aliased by the bytes written and would go back to memory after each of them.
bool Inflater::DecodeCodes(size_t limit)
{
    uint8_t* const out = m_out.get();
    size_t write = m_write;
    const HuffmanTable::View literalCode = m_literalCode->Entries();
    const HuffmanTable::View distanceCode = m_distanceCode->Entries();
    uint64_t bits = m_bits;
    int count = m_count;
    int padded = m_padded;
    const uint8_t* next = m_next;
    const uint8_t* end = m_end;
    const auto save = [&] {
        m_bits = bits;
        m_count = count;
        m_next = next;
        m_write = write;
    };
    const auto stop = [&](InflateState state) {
        save();
        return Stop(state);
    };
    while (write < limit) {
        // A literal code of up to 15 bits, 5 length extra bits, a 15-bit distance code and 13
        // distance extra bits add up to 48.
        if (count < 48) {
            if (end - next >= 8) {
                uint64_t word = 0;
                std::memcpy(&word, next, 8);
                bits |= word << count;
                next += (63 - count) >> 3;
                count |= 56;
            } else {
                // Near the piece's end the member Refill moves across pieces and pads, so the
                // locals are saved before it and reloaded after.
                save();
                Refill();
                bits = m_bits;
                count = m_count;
                padded = m_padded;
                next = m_next;
                end = m_end;
            }
        }
        uint32_t entry = literalCode.Lookup(bits);
        int length = HuffmanTable::Length(entry);
        if (length == 0)
            return stop(InflateState::Damaged);
        bits >>= length;
        count -= length;
        uint32_t symbol = HuffmanTable::Symbol(entry);
        if (symbol < 256) {
            // A symbol built from padding zeros is not real data, so it is reported Short and not
            // written.
            if (count < padded)
                return stop(InflateState::Short);
            out[write++] = static_cast<uint8_t>(symbol);
            continue;
        }
        if (symbol == 256) {
            if (count < padded)
                return stop(InflateState::Short);
            save();
            m_block = m_lastBlock ? Block::Trailer : Block::Header;
            return true;
        }
        symbol -= 257;
        // Symbols 286 and 287 exist only in the fixed code and hold no length.
        if (symbol >= kLengthBase.size())
            return stop(InflateState::Damaged);
        const int lengthExtra = kLengthExtra[symbol];
        const size_t matchLength =
            kLengthBase[symbol] + static_cast<size_t>(bits & ((uint64_t(1) << lengthExtra) - 1));
        bits >>= lengthExtra;
        count -= lengthExtra;
        entry = distanceCode.Lookup(bits);
        symbol = HuffmanTable::Symbol(entry);
        length = HuffmanTable::Length(entry);
        if (length == 0 || symbol >= kDistanceBase.size())
            return stop(InflateState::Damaged);
        bits >>= length;
        count -= length;
        const int distanceExtra = kDistanceExtra[symbol];
        const size_t distance =
            kDistanceBase[symbol] + static_cast<size_t>(bits & ((uint64_t(1) << distanceExtra) - 1));
        bits >>= distanceExtra;
        count -= distanceExtra;
        if (count < padded)
            return stop(InflateState::Short);
        // A distance reaching before the buffer's start would read bytes that are not data; the
        // window kept by MakeRoom lets every valid distance pass.
        if (distance > write)
            return stop(InflateState::Damaged);
        CopyMatch(out + write, distance, matchLength);
        write += matchLength;
    }
    save();
    return true;
}

bool Inflater::ReadTrailer()
{
    // The Adler-32 value is byte-aligned and big-endian, so each byte is shifted in from the top.
    Drop(m_count & 7);
    Refill();
    uint32_t stored = 0;
    for (int i = 0; i < 4; ++i) {
        stored = (stored << 8) | Bits(8);
        Drop(8);
    }
    if (Overran())
        return Stop(InflateState::Short);
    // Folds in whatever was decoded since the last move, so the sum now covers all of the data.
    SumUpTo(m_write);
    if (m_verify && stored != m_adler)
        return Stop(InflateState::Damaged);
    m_state = InflateState::Ended;
    return true;
}

} // namespace fm
