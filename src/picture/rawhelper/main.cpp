// farbmesser-raw: reads one camera raw file (the path is the argument) through LibRaw and leaves its
// photosites, only those of rows FIRST..LAST with --rows FIRST LAST, and with --preview LibRaw's demosaiced
// picture, in the shared memory handed over as file descriptor 3 (picture/RawPipe.h). LibRaw runs here, so
// that a damaged file that crashes or hangs it takes down this process only.
#include "picture/RawPipe.h"
#include "picture/rawhelper/RawReader.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace {

namespace pipe = fm::rawpipe;

struct Request {
    const char* path = nullptr;
    bool preview = false;
    long firstRow = 0;
    long lastRow = -1; // below firstRow: every row
};

// The rows asked for and the margin the pattern's lattices need, at least one row of the picture.
void holdRows(int height, const Request& request, pipe::Header& header)
{
    header.firstRow = 0;
    header.rowCount = height;
    if (request.lastRow < request.firstRow)
        return;
    const long first = std::min(std::max(0L, request.firstRow - pipe::kRowMargin), long(height) - 1);
    const long last = std::min(long(height) - 1, request.lastRow + pipe::kRowMargin);
    header.firstRow = int32_t(first);
    header.rowCount = int32_t(std::max(1L, last - first + 1));
}

pipe::Header headerOf(const fm::RawReader& reader, const Request& request)
{
    const bool preview = request.preview;
    pipe::Header header{};
    std::memcpy(header.magic, pipe::kMagic, sizeof header.magic);
    header.width = reader.Width();
    header.height = reader.Height();
    const fm::MosaicLayout& layout = reader.Layout();
    header.patternWidth = layout.patternWidth;
    header.patternHeight = layout.patternHeight;
    for (size_t i = 0; i < layout.colors.size(); ++i) {
        header.colors[i] = static_cast<uint8_t>(layout.colors[i]);
        header.black[i] = layout.black[i];
    }
    header.white = layout.white;
    header.hasPreview = preview ? 1 : 0;
    holdRows(reader.Height(), request, header);
    const uint64_t count = uint64_t(reader.Width()) * uint64_t(reader.Height());
    const uint64_t stored = uint64_t(reader.Width()) * uint64_t(header.rowCount);
    header.photositeOffset = (sizeof header + 63) / 64 * 64;
    header.previewOffset = (header.photositeOffset + stored * 2 + 63) / 64 * 64;
    header.totalBytes = header.previewOffset + (preview ? count * 4 : 0);
    return header;
}

// The photosites, then the preview, straight into the shared memory.
int writeResult(fm::RawReader& reader, const Request& request)
{
    const bool preview = request.preview;
    const pipe::Header header = headerOf(reader, request);
    if (ftruncate(pipe::kDescriptor, static_cast<off_t>(header.totalBytes)) != 0)
        return pipe::kUsageExitCode;
    void* mapped = mmap(nullptr, header.totalBytes, PROT_READ | PROT_WRITE, MAP_SHARED, pipe::kDescriptor, 0);
    if (mapped == MAP_FAILED)
        return pipe::kUsageExitCode;
    auto* bytes = static_cast<unsigned char*>(mapped);
    const size_t rowBytes = size_t(reader.Width()) * sizeof(uint16_t);
    for (int y = 0; y < header.rowCount; ++y)
        std::memcpy(bytes + header.photositeOffset + size_t(y) * rowBytes,
                    reader.Photosites() + size_t(header.firstRow + y) * reader.Stride(), rowBytes);
    if (preview && !reader.Preview(reinterpret_cast<uint32_t*>(bytes + header.previewOffset)))
        return pipe::kDamagedExitCode;
    // The header last: the caller trusts nothing without it.
    std::memcpy(bytes, &header, sizeof header);
    return pipe::kReadExitCode;
}

int run(int argc, char** argv)
{
    Request request;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--preview") == 0) {
            request.preview = true;
        } else if (std::strcmp(argv[i], "--rows") == 0 && i + 2 < argc) {
            request.firstRow = std::strtol(argv[i + 1], nullptr, 10);
            request.lastRow = std::strtol(argv[i + 2], nullptr, 10);
            i += 2;
        } else {
            request.path = argv[i];
        }
    }
    if (request.path == nullptr)
        return pipe::kUsageExitCode;
    fm::RawReader reader;
    switch (reader.ReadFile(request.path)) {
    case fm::RawOutcome::Read:
        return writeResult(reader, request);
    case fm::RawOutcome::NotRaw:
        return pipe::kNotRawExitCode;
    case fm::RawOutcome::Damaged:
        return pipe::kDamagedExitCode;
    case fm::RawOutcome::Unsupported:
        std::fputs(reader.Reason().c_str(), stdout);
        std::fflush(stdout);
        return pipe::kUnsupportedExitCode;
    case fm::RawOutcome::NoHelper:
        break;
    }
    return pipe::kUsageExitCode;
}

} // namespace

int main(int argc, char** argv)
{
    // No teardown: the memory goes with the process, sooner than LibRaw would free it.
    std::_Exit(run(argc, argv));
}
