#pragma once

#include <sys/resource.h>

namespace fm {

// Bounds a helper process from within the child, before it runs the helper: CPU seconds, no core file, and
// its address space (except under AddressSanitizer, which reserves terabytes for itself). Only calls that
// are safe between fork and exec.
void LimitHelperProcess(rlim_t cpuSeconds, rlim_t memoryBytes);

} // namespace fm
