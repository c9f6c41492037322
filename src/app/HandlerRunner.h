#pragma once

#include <functional>

namespace fm {

// Runs a handler of the window: an error ends it and goes to the window's error box.
using HandlerRunner = std::function<void(const std::function<void()>&)>;

} // namespace fm
