#pragma once

#include <stdexcept>
#include <string>

namespace fm {

// An error meant for the user: its message (UTF-8, German) goes to the error box or to stderr unchanged.
class UserError : public std::runtime_error {
public:
    explicit UserError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace fm
