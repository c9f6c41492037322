#include "settings/IniFile.h"

#include "common/UserError.h"
#include "settings/IniFileSystem.h"

#include <utility>

namespace fm {

IniFile::IniFile(std::string path) : m_path(std::move(path)) {}

void IniFile::EnsureLoaded() const
{
    if (m_loaded)
        return;
    m_loaded = true;
    std::string bytes;
    switch (ini::readFileBytes(m_path, bytes)) {
    case ini::ReadResult::Read:
        m_document = IniDocument(bytes);
        break;
    case ini::ReadResult::Missing:
        break;
    case ini::ReadResult::Failed:
        m_unreadable = true;
        break;
    }
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const
{
    EnsureLoaded();
    std::optional<std::string> value = m_document.Read(section, key);
    return value ? std::move(*value) : std::string(defaultValue);
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    EnsureLoaded();
    if (m_document.Write(section, key, value))
        m_dirty = true;
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const
{
    return ParseIniInteger(ReadString(section, key, {})).value_or(defaultValue);
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value)
{
    WriteString(section, key, std::to_string(value));
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

bool IniFile::SectionExists(std::string_view section) const
{
    EnsureLoaded();
    return m_document.HasSection(section);
}

void IniFile::Flush()
{
    if (!m_dirty)
        return;
    // A file that exists but could not be read is not replaced by the few keys written since.
    if (m_unreadable || !ini::replaceFileAtomically(m_path, m_document.Serialize()))
        throw UserError("In " + m_path + " kann nicht geschrieben werden");
    m_dirty = false;
}

} // namespace fm
