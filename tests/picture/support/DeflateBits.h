#pragma once

#include <QByteArray>

namespace fmtest {

// Deflate's bits, least significant first, for streams written by hand; Huffman codes go in from their
// first bit.
class DeflateBits {
public:
    void Bits(quint32 value, int count)
    {
        // Bits beyond the value's 32 are zeros (padding written as one long run).
        for (int i = 0; i < count; ++i)
            Bit(i < 32 ? (value >> i) & 1 : 0);
    }
    void Code(quint32 code, int length)
    {
        for (int i = length - 1; i >= 0; --i)
            Bit((code >> i) & 1);
    }
    QByteArray Bytes() const { return m_bits > 0 ? m_bytes + char(m_current) : m_bytes; }

private:
    void Bit(quint32 bit)
    {
        m_current |= bit << m_bits;
        if (++m_bits == 8) {
            m_bytes.append(char(m_current));
            m_current = 0;
            m_bits = 0;
        }
    }

    QByteArray m_bytes;
    quint32 m_current = 0;
    int m_bits = 0;
};

} // namespace fmtest
