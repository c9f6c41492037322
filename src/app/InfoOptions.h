#pragma once

#include <optional>
#include <string>
#include <vector>

namespace fm {

// The window's answer to "--version" or "--help" as its only argument (after the program name), given
// before any window or display exists; nothing when the arguments ask for the window.
std::optional<std::string> InfoOptionText(const std::vector<std::string>& args);

} // namespace fm
