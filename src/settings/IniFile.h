#pragma once

#include "settings/IniDocument.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fm {

// An INI file read the way the Windows profile functions read it, written atomically.
// Opening reads and creates nothing; the file is read at the first access and changes are kept in memory
// until Flush(), which replaces the file as a whole (temporary file + rename), so a failed or interrupted
// write never leaves a half-written file behind.
class IniFile {
public:
    explicit IniFile(std::string path);

    const std::string& Path() const { return m_path; }

    // Texts are UTF-8. Section and key names match without regard to (ASCII) case. Names and values are
    // written up to their first CR, LF or NUL, which would otherwise end the line early.
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    void WriteString(std::string_view section, std::string_view key, std::string_view value);

    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const;
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;
    void WriteBool(std::string_view section, std::string_view key, bool value);

    // True when the file holds a header of that name (the section may be empty).
    bool SectionExists(std::string_view section) const;

    // Writes pending changes; throws UserError "In <path> kann nicht geschrieben werden" on failure,
    // leaving the previous file as it was. Does nothing when nothing was written.
    void Flush();

private:
    void EnsureLoaded() const;

    std::string m_path;
    mutable bool m_loaded = false;
    // The file exists but could not be read: reads give defaults, and Flush refuses to replace it.
    mutable bool m_unreadable = false;
    mutable IniDocument m_document;
    bool m_dirty = false;
};

// The integer form of INI values: optional spaces, optional sign, then hex ("$", "x", "X", "0x", "0X")
// up to FFFFFFFF taken as two's complement, or decimal within the 32-bit range; anything else is invalid.
std::optional<int32_t> ParseIniInteger(std::string_view text);

} // namespace fm
