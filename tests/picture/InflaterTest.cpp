// Our inflate against zlib's deflate (through qCompress) and streams written by hand: the data back whole
// whatever the pieces of input and output, every cut and every kind of damage told, never more data than the
// stream holds.
#include "picture/Inflater.h"

#include "support/DeflateBits.h"
#include "support/PngFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

namespace {

using fm::InflateState;
using fmtest::PngDeflate;

// Hands the stream out in pieces of one size.
class PieceInput : public fm::InflateInput {
public:
    PieceInput(const QByteArray& stream, size_t piece) : m_stream(stream), m_piece(piece) {}
    const uint8_t* NextPiece(size_t& size) override
    {
        size = std::min(m_piece, static_cast<size_t>(m_stream.size()) - m_at);
        const auto* piece = reinterpret_cast<const uint8_t*>(m_stream.constData()) + m_at;
        m_at += size;
        return piece;
    }

private:
    QByteArray m_stream;
    size_t m_piece;
    size_t m_at = 0;
};

QByteArray Noise(int size, unsigned seed)
{
    std::mt19937 random(seed);
    QByteArray data(size, '\0');
    for (char& byte : data)
        byte = char(random() & 0xFF);
    return data;
}

// Rows of a picture-like pattern: long matches, some of them reaching the whole window back.
QByteArray Repeating(int size)
{
    QByteArray data;
    const QByteArray noise = Noise(40000, 3);
    for (int i = 0; data.size() < size; ++i)
        data += i % 3 == 0 ? noise.mid(i * 7 % 1000, 300) : noise.mid(0, 33000) + QByteArray(i % 50, char(i));
    return data.left(size);
}

QByteArray Text(int size)
{
    QByteArray data;
    for (int i = 0; data.size() < size; ++i)
        data += "Zeile " + QByteArray::number(i * i % 977) + ": Spektrum, Linie und Streifen.\n";
    return data.left(size);
}

struct DataCase {
    const char* name;
    QByteArray data;
};

std::vector<DataCase> DataCases()
{
    return {{"empty", QByteArray()},
            {"one byte", QByteArray("x")},
            {"text", Text(70000)},
            {"noise", Noise(100000, 1)},
            {"repeating", Repeating(700000)}};
}

QByteArray TakeAll(fm::Inflater& inflater, size_t size, size_t take)
{
    QByteArray out;
    while (static_cast<size_t>(out.size()) < size) {
        const size_t count = std::min(take, size - static_cast<size_t>(out.size()));
        const uint8_t* piece = inflater.Take(count);
        if (!piece)
            break;
        out.append(reinterpret_cast<const char*>(piece), static_cast<qsizetype>(count));
    }
    return out;
}

TEST(Inflater, GivesTheDataBackWhateverThePieces)
{
    const struct {
        const char* name;
        PngDeflate deflate;
    } kinds[] = {{"stored", PngDeflate::Stored},
                 {"fixed literals", PngDeflate::FixedLiterals},
                 {"zlib fast", PngDeflate::ZlibFast},
                 {"zlib best", PngDeflate::ZlibBest}};
    for (const DataCase& data : DataCases()) {
        for (const auto& kind : kinds) {
            const QByteArray stream = fmtest::ZlibStream(data.data, kind.deflate);
            if (stream.isEmpty())
                continue; // qCompress writes no stream for no data
            for (size_t piece : {size_t(1), size_t(7), size_t(65536)}) {
                for (size_t take : {size_t(1), size_t(13), size_t(4096), size_t(70001)}) {
                    if (piece == 1 && take < 4096 && data.data.size() > 70000)
                        continue; // the slowest combinations add nothing the others do not cover
                    SCOPED_TRACE(std::string(data.name) + ", " + kind.name + ", pieces of " +
                                 std::to_string(piece) + ", takes of " + std::to_string(take));
                    PieceInput input(stream, piece);
                    fm::Inflater inflater(input, take, true);
                    EXPECT_EQ(TakeAll(inflater, data.data.size(), take), data.data);
                    EXPECT_TRUE(inflater.EndsHere());
                    EXPECT_EQ(inflater.State(), InflateState::Ended);
                }
            }
        }
    }
}

TEST(Inflater, TheStreamsHoldEveryKindOfBlock)
{
    // The type of a stream's first block: bits 1-2 of the byte after the header.
    const auto firstBlock = [](const QByteArray& stream) { return (quint8(stream[2]) >> 1) & 3; };
    EXPECT_EQ(firstBlock(fmtest::ZlibStream(Text(5000), PngDeflate::Stored)), 0);
    EXPECT_EQ(firstBlock(fmtest::ZlibStream(Text(5000), PngDeflate::FixedLiterals)), 1);
    EXPECT_EQ(firstBlock(fmtest::ZlibStream(QByteArray("abcabcabc"), PngDeflate::ZlibBest)), 1);
    EXPECT_EQ(firstBlock(fmtest::ZlibStream(Text(5000), PngDeflate::ZlibBest)), 2);
    EXPECT_EQ(firstBlock(fmtest::ZlibStream(Noise(5000, 2), PngDeflate::ZlibBest)), 0);
}

TEST(Inflater, EveryCutIsToldAndNothingButTheDataIsGiven)
{
    const QByteArray data = Text(3000) + Noise(300, 4);
    for (PngDeflate deflate : {PngDeflate::Stored, PngDeflate::FixedLiterals, PngDeflate::ZlibBest}) {
        const QByteArray stream = fmtest::ZlibStream(data, deflate);
        for (qsizetype length = 0; length < stream.size(); ++length) {
            SCOPED_TRACE(length);
            PieceInput input(stream.left(length), 5);
            fm::Inflater inflater(input, data.size(), true);
            // What comes before the cut is the data; a cut in the last bytes (the end code, the checksum)
            // may leave all of it, but the stream never ends.
            const uint8_t* taken = inflater.Take(data.size());
            if (taken) {
                EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(taken), data.size()), data);
            }
            EXPECT_TRUE(taken == nullptr || length >= stream.size() - 8);
            EXPECT_NE(inflater.State(), InflateState::Ended);
            PieceInput again(stream.left(length), 5);
            fm::Inflater ending(again, 1, true);
            EXPECT_FALSE(ending.EndsHere());
        }
    }
}

struct DamageCase {
    const char* name;
    QByteArray stream;
    InflateState state; // with the checksum checked
};

QByteArray Bits(const std::function<void(fmtest::DeflateBits&)>& write)
{
    fmtest::DeflateBits bits;
    write(bits);
    return bits.Bytes();
}

std::vector<DamageCase> DamageCases()
{
    const QByteArray good = fmtest::ZlibStream(Text(500), PngDeflate::ZlibBest);
    QByteArray badAdler = good;
    badAdler[badAdler.size() - 1] = char(badAdler[badAdler.size() - 1] ^ 1);
    QByteArray longerStored = fmtest::ZlibStream(Text(500), PngDeflate::Stored);
    longerStored[3] = char(longerStored[3] + 1); // the length no longer matches its complement
    const QByteArray header("\x78\x01", 2);
    return {
        {"not deflate", QByteArray("\x77\x01", 2) + good.mid(2), InflateState::Damaged},
        {"a window beyond 32 KiB", QByteArray("\x88\x01", 2) + good.mid(2), InflateState::Damaged},
        {"header check wrong", QByteArray("\x78\x02", 2) + good.mid(2), InflateState::Damaged},
        {"preset dictionary", QByteArray("\x78\x20", 2) + good.mid(2), InflateState::Damaged},
        {"checksum wrong", badAdler, InflateState::Damaged},
        {"stored length wrong", longerStored, InflateState::Damaged},
        {"block type 3", header + Bits([](fmtest::DeflateBits& b) {
                             b.Bits(7, 3);
                             b.Bits(0, 40);
                         }),
         InflateState::Damaged},
        // A match before any data: length code 257, distance code 0.
        {"distance before the start", header + Bits([](fmtest::DeflateBits& b) {
                                          b.Bits(3, 3);
                                          b.Code(1, 7);
                                          b.Code(0, 5);
                                          b.Code(0, 7);
                                          b.Bits(0, 40);
                                      }),
         InflateState::Damaged},
        // Fixed codes 286 and 30 exist but stand for nothing.
        {"length code 286", header + Bits([](fmtest::DeflateBits& b) {
                                b.Bits(3, 3);
                                b.Code(0xC6, 8);
                                b.Bits(0, 40);
                            }),
         InflateState::Damaged},
        {"distance code 30", header + Bits([](fmtest::DeflateBits& b) {
                                 b.Bits(3, 3);
                                 b.Code(0x30 + 'a', 8);
                                 b.Code(1, 7);
                                 b.Code(30, 5);
                                 b.Bits(0, 40);
                             }),
         InflateState::Damaged},
        {"code lengths over-subscribed", header + Bits([](fmtest::DeflateBits& b) {
                                             b.Bits(5, 3);
                                             b.Bits(0, 14);
                                             for (int i = 0; i < 4; ++i)
                                                 b.Bits(1, 3);
                                             b.Bits(0, 40);
                                         }),
         InflateState::Damaged},
        {"code lengths incomplete", header + Bits([](fmtest::DeflateBits& b) {
                                        b.Bits(5, 3);
                                        b.Bits(0, 14);
                                        b.Bits(1, 3);
                                        b.Bits(0, 9);
                                        b.Bits(0, 40);
                                    }),
         InflateState::Damaged},
    };
}

TEST(Inflater, DamageEndsTheStream)
{
    for (const DamageCase& c : DamageCases()) {
        SCOPED_TRACE(c.name);
        PieceInput input(c.stream, 3);
        fm::Inflater inflater(input, 100000, true);
        EXPECT_EQ(inflater.Take(100000), nullptr);
        EXPECT_FALSE(inflater.EndsHere());
        EXPECT_EQ(inflater.State(), c.state);
    }
}

TEST(Inflater, TheChecksumIsReadButComparedOnlyWhenAsked)
{
    const QByteArray data = Text(500);
    QByteArray stream = fmtest::ZlibStream(data, PngDeflate::ZlibBest);
    stream[stream.size() - 1] = char(stream[stream.size() - 1] ^ 1);
    PieceInput input(stream, 64);
    fm::Inflater inflater(input, data.size(), false);
    ASSERT_NE(inflater.Take(data.size()), nullptr);
    EXPECT_TRUE(inflater.EndsHere());
}

TEST(Inflater, DataLeftOverIsNoEnd)
{
    const QByteArray data = Text(5000);
    PieceInput input(fmtest::ZlibStream(data, PngDeflate::ZlibFast), 100);
    fm::Inflater inflater(input, 4000, true);
    ASSERT_NE(inflater.Take(4000), nullptr);
    EXPECT_FALSE(inflater.EndsHere());
}

} // namespace
