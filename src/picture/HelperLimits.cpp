/*
 * Caps a helper child's resources with setrlimit, giving each limit the same soft and hard value,
 * so that the child cannot raise it again afterwards.
 */
#include "picture/HelperLimits.h"

#if defined(__SANITIZE_ADDRESS__)
#define FARBMESSER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FARBMESSER_ASAN 1
#endif
#endif

namespace fm {

namespace {

void setLimit(int resource, rlim_t value)
{
    const rlimit limit{value, value};
    ::setrlimit(resource, &limit);
}

} // namespace

void LimitHelperProcess(rlim_t cpuSeconds, [[maybe_unused]] rlim_t memoryBytes)
{
    setLimit(RLIMIT_CPU, cpuSeconds);
    setLimit(RLIMIT_CORE, 0);
#ifndef FARBMESSER_ASAN
    setLimit(RLIMIT_AS, memoryBytes);
#endif
}

} // namespace fm
