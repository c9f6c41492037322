#pragma once

namespace fm {

// What reading a file as a camera raw file found.
enum class RawOutcome {
    Read,        // the photosites are there
    NotRaw,      // no raw file that LibRaw knows: another decoder may try
    Damaged,     // a raw file whose data is damaged or cut short, or that took LibRaw down
    Unsupported, // a raw file that cannot be measured, for a reason
    NoHelper,    // the raw helper could not be started
};

} // namespace fm
