#pragma once

#include <cstddef>
#include <ostream>
#include <string>

namespace fm {

// The progress of a series of pictures on a terminal: one line, rewritten for every picture and cleared at
// the end. Disabled, it writes nothing.
class Progress {
public:
    Progress(std::ostream& out, size_t total, bool enabled) : m_out(out), m_total(total), m_enabled(enabled)
    {
    }
    ~Progress() { Clear(); }

    // "Bild 3 von 120: name", for the picture about to be measured (index from 0).
    void Show(size_t index, const std::string& picture);
    // Clears the line, before a message or at the end.
    void Clear();

private:
    std::ostream& m_out;
    size_t m_total;
    bool m_enabled;
    bool m_shown = false;
};

} // namespace fm
