#pragma once

namespace fm::fuzz {

// A QGuiApplication on the offscreen platform, made once: decoders, fonts and painting need one.
void StartGuiApplication();

} // namespace fm::fuzz
