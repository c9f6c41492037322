#include "FuzzInput.h"

#include <cstdio>
#include <cstdlib>

namespace fm::fuzz {

void Fail(const std::string& what)
{
    std::fprintf(stderr, "property violated: %s\n", what.c_str());
    std::abort();
}

} // namespace fm::fuzz
