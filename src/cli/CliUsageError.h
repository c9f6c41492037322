#pragma once

#include <stdexcept>
#include <string>

namespace fm {

// A command line that cannot be run as given; the tool answers it with the usage text and exit code 2.
class CliUsageError : public std::runtime_error {
public:
    explicit CliUsageError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace fm
