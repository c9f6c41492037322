// LibRaw's reading as the raw helper does it, in process, on any bytes: photosites of the size it states
// with a layout the measurement can take, or a refusal. LibRaw's own faults are contained by the helper in
// the programs; this target runs in fork mode and counts them (fuzz/run-fuzzers).
#include "FuzzInput.h"
#include "measure/raster/MosaicLayout.h"
#include "picture/rawhelper/RawReader.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fm::fuzz::Check;
    fm::RawReader reader;
    const fm::RawOutcome outcome = reader.ReadBuffer(data, size);
    if (outcome == fm::RawOutcome::Unsupported)
        Check(!reader.Reason().empty(), "a refusal without a reason");
    if (outcome != fm::RawOutcome::Read)
        return 0;
    Check(reader.Width() > 0 && reader.Height() > 0 && reader.Photosites() != nullptr, "no photosites");
    Check(reader.Stride() >= size_t(reader.Width()), "rows overlap");
    const fm::MosaicLayout& layout = reader.Layout();
    Check(layout.patternWidth >= 1 && layout.patternWidth <= fm::MosaicLayout::kMaxSide &&
              layout.patternHeight >= 1 && layout.patternHeight <= fm::MosaicLayout::kMaxSide,
          "a pattern beyond 8 x 8");
    // Every photosite is there to be read (the sanitizers see a read beyond LibRaw's buffer).
    uint32_t sum = 0;
    for (int y = 0; y < reader.Height(); ++y)
        for (int x = 0; x < reader.Width(); ++x)
            sum += reader.Photosites()[size_t(y) * reader.Stride() + size_t(x)];
    (void)sum;
    // The preview of small pictures only: demosaicing large ones tells nothing new and takes long.
    if (size_t(reader.Width()) * size_t(reader.Height()) <= size_t(1) << 20) {
        std::vector<uint32_t> preview(size_t(reader.Width()) * size_t(reader.Height()));
        reader.Preview(preview.data());
    }
    return 0;
}
