#pragma once

#include "settings/support/TempDir.h"

#include <string>
#include <string_view>

namespace fm::test {

// A file with the given bytes in a fresh temporary directory, removed with it.
struct TempFile {
    explicit TempFile(std::string_view bytes, std::string_view name = "test.ini") : path(dir.file(name))
    {
        writeBytes(path, bytes);
    }

    TempDir dir;
    std::string path;
};

} // namespace fm::test
