#include "cli/Progress.h"

#include <filesystem>

namespace fm {

namespace {

// Carriage return and "erase to end of line" of ANSI terminals.
constexpr const char* ClearLine = "\r\x1b[K";

} // namespace

void Progress::Show(size_t index, const std::string& picture)
{
    if (!m_enabled)
        return;
    m_out << ClearLine << "Bild " << index + 1 << " von " << m_total << ": "
          << std::filesystem::path(picture).filename().string() << std::flush;
    m_shown = true;
}

void Progress::Clear()
{
    if (!m_shown)
        return;
    m_out << ClearLine << std::flush;
    m_shown = false;
}

} // namespace fm
