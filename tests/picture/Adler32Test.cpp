// The checksum taken sixteen bytes at a time against the sums taken byte by byte, on lengths around every
// step of the grouping and on bytes that push the sums to their largest.
#include "picture/Adler32.h"

#include "support/PngFiles.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(Adler32, AgreesWithTheSumsByteByByte)
{
    std::mt19937 random(8);
    QByteArray noise(70000, '\0');
    for (char& byte : noise)
        byte = char(random() & 0xFF);
    const QByteArray full(70000, char(0xFF));
    for (const QByteArray& bytes : {noise, full}) {
        for (int size : {0, 1, 15, 16, 17, 5551, 5552, 5553, 5568, 11104, 11120, 69999}) {
            SCOPED_TRACE(size);
            const QByteArray data = bytes.left(size);
            EXPECT_EQ(fm::Adler32(1, reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size())),
                      fmtest::Adler32(data));
            // Carried on in two pieces, split off the groups' grid.
            const int first = size / 3;
            const uint32_t head =
                fm::Adler32(1, reinterpret_cast<const uint8_t*>(data.constData()), size_t(first));
            EXPECT_EQ(fm::Adler32(head, reinterpret_cast<const uint8_t*>(data.constData()) + first,
                                  size_t(size - first)),
                      fmtest::Adler32(data));
        }
    }
}

} // namespace
