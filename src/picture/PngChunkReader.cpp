/*
 * Reads PNG chunks through a 256 KiB buffer refilled from the device. Fill moves unread bytes to
 * the front before reading more, and ReadDataPiece hands out slices of the buffer while folding
 * them into the running CRC. CheckCrc compares that CRC with the four bytes after the data.
 * NextChunk has to come before any data call; NextPiece chains consecutive IDAT chunks into one
 * stream for the inflater, and ReadToEnd then checks what follows it.
 */
#include "picture/PngChunkReader.h"

#include "picture/Crc32.h"

#include <algorithm>
#include <cstring>

namespace fm {

namespace {

constexpr size_t kBufferSize = 256 * 1024;
// libpng refuses longer chunks than this (PNG_USER_CHUNK_MALLOC_MAX), IDAT only up to what its picture needs.
constexpr size_t kChunkLimit = 8000000;
constexpr size_t kLongestLength = 0x7FFFFFFF;
constexpr uint32_t kIdat = PngChunkType("IDAT");
constexpr uint32_t kIend = PngChunkType("IEND");

// Every type byte must be an ASCII letter; a digit or a byte above 127 ends the read.
bool IsLetter(uint32_t byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

} // namespace

PngChunkReader::PngChunkReader(QIODevice& device) : m_device(device), m_buffer(kBufferSize) {}

// Makes at least `count` bytes (at most the buffer's size) available from the position.
bool PngChunkReader::Fill(size_t count)
{
    // Callers ask for 1, 4 or 8 bytes, so after the move there is always room to reach count.
    if (m_filled - m_position >= count)
        return true;
    std::memmove(m_buffer.data(), m_buffer.data() + m_position, m_filled - m_position);
    m_filled -= m_position;
    m_position = 0;
    while (m_filled < count) {
        const qint64 read = m_device.read(reinterpret_cast<char*>(m_buffer.data() + m_filled),
                                          static_cast<qint64>(m_buffer.size() - m_filled));
        if (read <= 0)
            return false;
        m_filled += static_cast<size_t>(read);
    }
    return true;
}

bool PngChunkReader::ReadBig32(uint32_t& value)
{
    if (!Fill(4))
        return false;
    const uint8_t* bytes = m_buffer.data() + m_position;
    value = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    m_position += 4;
    return true;
}

bool PngChunkReader::ReadSignature()
{
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!Fill(sizeof kSignature) ||
        std::memcmp(m_buffer.data() + m_position, kSignature, sizeof kSignature) != 0)
        return false;
    m_position += sizeof kSignature;
    return true;
}

bool PngChunkReader::NextChunk(size_t idatLimit)
{
    uint32_t length = 0;
    uint32_t type = 0;
    if (!ReadBig32(length) || !ReadBig32(type))
        return false;
    if (!IsLetter(type >> 24) || !IsLetter((type >> 16) & 0xFF) || !IsLetter((type >> 8) & 0xFF) ||
        !IsLetter(type & 0xFF))
        return false;
    // An IDAT may be as long as the larger of the general limit and the picture's need, capped at
    // the longest length a chunk can declare. With idatLimit 20000000 an IDAT may take 20000000
    // bytes, while other chunks stay at 8000000.
    const size_t limit =
        type == kIdat ? std::min(std::max(kChunkLimit, idatLimit), kLongestLength) : kChunkLimit;
    if (length > limit)
        return false;
    m_type = type;
    m_length = length;
    m_dataLeft = length;
    const uint8_t name[4] = {uint8_t(type >> 24), uint8_t(type >> 16), uint8_t(type >> 8), uint8_t(type)};
    // The CRC covers the type's four bytes and then the data, so it is seeded with the type before
    // any data is read.
    m_crc = Crc32(0, name, sizeof name);
    m_inIdat = type == kIdat;
    m_idatLimit = idatLimit;
    return true;
}

// Up to `count` bytes of the current chunk's data from the buffer, counted into its CRC.
bool PngChunkReader::ReadDataPiece(size_t count, const uint8_t*& piece)
{
    if (m_position == m_filled && !Fill(1))
        return false;
    // A piece never crosses the chunk's end or the filled part of the buffer, so callers loop. A
    // refill happens only when the buffer is empty.
    count = std::min({count, m_dataLeft, m_filled - m_position});
    piece = m_buffer.data() + m_position;
    m_crc = Crc32(m_crc, piece, count);
    m_position += count;
    m_dataLeft -= count;
    return true;
}

bool PngChunkReader::CheckCrc()
{
    uint32_t stored = 0;
    return ReadBig32(stored) && stored == m_crc;
}

bool PngChunkReader::ReadData(std::vector<uint8_t>& data)
{
    data.clear();
    data.reserve(m_dataLeft);
    while (m_dataLeft > 0) {
        const uint8_t* piece = nullptr;
        const size_t before = m_dataLeft;
        if (!ReadDataPiece(m_dataLeft, piece))
            return false;
        data.insert(data.end(), piece, piece + (before - m_dataLeft));
    }
    return CheckCrc();
}

bool PngChunkReader::SkipData()
{
    while (m_dataLeft > 0) {
        const uint8_t* piece = nullptr;
        if (!ReadDataPiece(m_dataLeft, piece))
            return false;
    }
    return CheckCrc();
}

const uint8_t* PngChunkReader::NextPiece(size_t& size)
{
    size = 0;
    if (m_failed || !m_inIdat)
        return nullptr;
    // A loop, because a chunk of length 0 yields no data: its CRC is checked, the next header is
    // read, and the stream ends without fault when that header is not IDAT.
    while (m_dataLeft == 0) {
        if (!CheckCrc() || !NextChunk(m_idatLimit)) {
            m_failed = true;
            m_inIdat = false;
            return nullptr;
        }
        if (!m_inIdat)
            return nullptr;
    }
    const uint8_t* piece = nullptr;
    const size_t before = m_dataLeft;
    if (!ReadDataPiece(m_dataLeft, piece)) {
        m_failed = true;
        m_inIdat = false;
        return nullptr;
    }
    size = before - m_dataLeft;
    return piece;
}

bool PngChunkReader::ReadToEnd(size_t idatLimit)
{
    if (m_failed)
        return false;
    // IDAT chunks must be consecutive, so an IDAT met after any other chunk fails the file.
    // Ancillary chunks before IEND are skipped, but any other critical chunk fails.
    bool inIdatRun = m_type == kIdat;
    for (;;) {
        if (m_type == kIend)
            return m_length == 0 && SkipData();
        if (m_type != kIdat) {
            if (IsCritical())
                return false;
            inIdatRun = false;
        } else if (!inIdatRun) {
            return false;
        }
        if (!SkipData() || !NextChunk(idatLimit))
            return false;
    }
}

} // namespace fm
