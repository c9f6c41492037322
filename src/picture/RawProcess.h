#pragma once

#include "picture/RawOutcome.h"
#include "picture/RawPipe.h"

#include <QString>

#include <chrono>
#include <memory>
#include <string>

namespace fm {

// Limits of one run of the raw helper; a run that breaks one counts as a damaged file.
struct RawProcessLimits {
    std::chrono::milliseconds time{15000};
    qint64 memoryBytes = qint64(4) << 30; // address space; not applied in sanitizer builds
};

// What the raw helper answered. After RawOutcome::Read `header` points into `memory`, which holds what the
// helper left (RawPipe.h), checked to be whole and consistent; after RawOutcome::Unsupported `reason` says
// why.
struct RawAnswer {
    RawOutcome outcome = RawOutcome::Damaged;
    std::string reason;
    std::shared_ptr<const void> memory;
    const rawpipe::Header* header = nullptr;
};

// The helper program "farbmesser-raw" beside the running program or where the install puts it, else the
// one of the build tree; empty when there is none.
QString RawHelperPath();

// What to ask the helper for: the preview, and the photosites of rows first..last only (every row when last
// is below first); the helper adds a margin of rows for the lattices of the colour filter pattern.
struct RawRequest {
    bool preview = false;
    int firstRow = 0;
    int lastRow = -1;
};

// Reads the raw file in the helper; nothing (a null memory, RawOutcome::NotRaw) when the helper cannot be
// started at all, which `started` tells.
RawAnswer ReadRawInHelper(const QString& helper, const QString& fileName, const RawRequest& request,
                          bool* started = nullptr, const RawProcessLimits& limits = {});

} // namespace fm
