#include "IniModel.h"

#include "settings/IniText.h"

namespace fm::fuzz {

namespace {

std::string_view trim(std::string_view text)
{
    const std::string_view blanks(" \t\r\n\v\f\x1a");
    const size_t begin = text.find_first_not_of(blanks);
    if (begin == std::string_view::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(blanks) - begin + 1);
}

std::string_view beforeNul(std::string_view text)
{
    return text.substr(0, text.find('\0'));
}

std::string fold(std::string_view name)
{
    std::string text = ini::decodeLenient(beforeNul(name));
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    return text;
}

} // namespace

IniModel::IniModel(std::string_view bytes)
{
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    Section* current = nullptr;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = bytes.size();
        const std::string_view line = trim(bytes.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty())
            continue;
        const size_t close = line.rfind(']');
        if (line[0] == '[' && close != std::string_view::npos && close > 0) {
            m_sections.push_back(Section{std::string(trim(line.substr(1, close - 1))), {}});
            current = &m_sections.back();
            continue;
        }
        if (!current)
            continue;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            current->entries.push_back(Entry{std::string(line), false, {}});
        else
            current->entries.push_back(Entry{std::string(trim(line.substr(0, equals))), true,
                                             std::string(trim(line.substr(equals + 1)))});
    }
}

std::optional<std::string> IniModel::Read(std::string_view section, std::string_view key) const
{
    const std::string wantedSection = fold(trim(beforeNul(section)));
    const std::string wantedKey = fold(trim(beforeNul(key)));
    if (wantedSection.empty() || wantedKey.empty())
        return std::nullopt;
    for (const Section& s : m_sections) {
        if (fold(s.name) != wantedSection)
            continue;
        // Only the first section of a name is searched, and in it the first key of a name.
        for (const Entry& e : s.entries) {
            if (fold(e.key) != wantedKey)
                continue;
            if (!e.hasValue)
                return std::nullopt;
            std::string_view value = beforeNul(e.value);
            if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
                value = value.substr(1, value.size() - 2);
            return ini::decodeLenient(value, 2047);
        }
        return std::nullopt;
    }
    return std::nullopt;
}

bool IniModel::HasSection(std::string_view section) const
{
    const std::string wanted = fold(trim(beforeNul(section)));
    if (wanted.empty())
        return false;
    for (const Section& s : m_sections)
        if (fold(s.name) == wanted)
            return true;
    return false;
}

std::vector<std::pair<std::string, std::string>> IniModel::Names() const
{
    std::vector<std::pair<std::string, std::string>> names;
    for (const Section& s : m_sections) {
        names.emplace_back(s.name, std::string());
        for (const Entry& e : s.entries)
            names.emplace_back(s.name, e.key);
    }
    return names;
}

} // namespace fm::fuzz
