#pragma once

#include <stdexcept>
#include <string>

namespace fm {

// An error meant for the user: its message (UTF-8, German) goes to the error box or to stderr unchanged.
class UserError : public std::runtime_error {
public:
    explicit UserError(const std::string& message) : std::runtime_error(message) {}
};

// Something the user gave that cannot be used (a file, a choice, an order of steps): the window warns
// rather than reports a failure; the command line treats it as any other error.
class InputError : public UserError {
public:
    explicit InputError(const std::string& message) : UserError(message) {}
};

} // namespace fm
