#pragma once

#include "picture/Inflater.h"

#include <QIODevice>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fm {

// A chunk type's four letters as one big-endian number.
constexpr uint32_t PngChunkType(const char (&name)[5])
{
    return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 |
           uint32_t(uint8_t(name[2])) << 8 | uint32_t(uint8_t(name[3]));
}

// Reads a PNG file chunk by chunk, checking each chunk's CRC over the bytes as they pass, and hands the data
// of consecutive IDAT chunks on as one stream. Anything that libpng might refuse or read otherwise counts as
// a failure (a caller leaves such a file to Qt's reader): a cut, a CRC that does not match, a length beyond
// libpng's limits, a type that is not four letters.
class PngChunkReader : public InflateInput {
public:
    explicit PngChunkReader(QIODevice& device);

    bool ReadSignature();
    // Reads the next chunk's length and type; false at the file's end or for a header libpng would refuse.
    // `idatLimit`: the longest IDAT chunk that libpng takes for the picture (longer ones of other types
    // never).
    bool NextChunk(size_t idatLimit);
    uint32_t Type() const { return m_type; }
    size_t Length() const { return m_length; }
    bool IsCritical() const { return (m_type & 0x20000000u) == 0; }
    // The current chunk's data whole, or read over; false when it is cut or its CRC does not match.
    bool ReadData(std::vector<uint8_t>& data);
    bool SkipData();

    // The data of the current IDAT chunk and the IDAT chunks that follow it, piece by piece. The stream ends
    // at the first other chunk, whose header is then the current one; Failed() tells whether it ended in a
    // fault instead.
    const uint8_t* NextPiece(size_t& size) override;
    bool Failed() const { return m_failed; }

    // Reads the rest of the file, from wherever the IDAT stream stopped: true when every chunk is whole with
    // its CRC right, no other chunk comes between IDAT chunks, no critical chunk but IDAT comes before IEND
    // and IEND is whole.
    bool ReadToEnd(size_t idatLimit);

private:
    bool Fill(size_t count);
    bool ReadBig32(uint32_t& value);
    bool ReadDataPiece(size_t count, const uint8_t*& piece);
    bool CheckCrc();

    QIODevice& m_device;
    std::vector<uint8_t> m_buffer;
    size_t m_position = 0;
    size_t m_filled = 0;
    uint32_t m_type = 0;
    size_t m_length = 0;
    size_t m_dataLeft = 0;
    size_t m_idatLimit = 0;
    uint32_t m_crc = 0;
    bool m_failed = false;
    bool m_inIdat = false;
};

} // namespace fm
