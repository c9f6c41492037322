#include "settings/IniDocument.h"

#include "settings/IniText.h"

namespace fm {

namespace {

// GetPrivateProfileString is called with a buffer of 2048 characters.
constexpr std::size_t kMaxValueChars = 2047;

struct ParsedLine {
    enum class Kind { Blank, Header, Entry };
    Kind kind = Kind::Blank;
    std::string_view name; // section name of a header, key of an entry
    bool hasValue = false; // an entry without "=" has none
    std::string_view value;
};

ParsedLine parseLine(std::string_view text)
{
    ParsedLine parsed;
    const std::string_view body = ini::trimmed(text);
    if (body.empty())
        return parsed;
    if (body.front() == '[') {
        const std::size_t close = body.rfind(']');
        if (close != std::string_view::npos && close > 0) {
            parsed.kind = ParsedLine::Kind::Header;
            parsed.name = ini::trimmed(body.substr(1, close - 1));
            return parsed;
        }
    }
    parsed.kind = ParsedLine::Kind::Entry;
    const std::size_t equals = body.find('=');
    if (equals == std::string_view::npos) {
        parsed.name = body;
        return parsed;
    }
    parsed.name = ini::trimmed(body.substr(0, equals));
    parsed.hasValue = true;
    parsed.value = ini::trimmed(body.substr(equals + 1));
    return parsed;
}

std::string foldedFileName(std::string_view name)
{
    return ini::foldedAscii(ini::decodeLenient(ini::cutAtNul(name)));
}

std::string foldedCallerName(std::string_view name)
{
    return ini::foldedAscii(ini::decodeLenient(ini::trimmed(ini::cutAtNul(name))));
}

std::string valueText(std::string_view raw)
{
    std::string_view value = ini::cutAtNul(raw);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return ini::decodeLenient(value, kMaxValueChars);
}

// CR, LF or NUL would end the line (or the value) early and turn the rest into a line of its own.
std::string_view cutAtLineBreak(std::string_view text)
{
    const std::size_t stop = text.find_first_of(std::string_view("\r\n\0", 3));
    return stop == std::string_view::npos ? text : text.substr(0, stop);
}

std::string nameForWriting(std::string_view name)
{
    return ini::decodeLenient(ini::trimmed(cutAtLineBreak(name)));
}

std::string_view lineEndText(std::uint8_t end)
{
    constexpr std::string_view texts[] = {"", "\r\n", "\n", "\r"};
    return texts[end];
}

} // namespace

IniDocument::IniDocument(std::string_view fileBytes)
{
    std::string decoded;
    std::string_view text = fileBytes;
    if (text.starts_with("\xFF\xFE")) {
        m_encoding = Encoding::Utf16Le;
        decoded = ini::utf16LeToUtf8(text.substr(2));
        text = decoded;
    } else if (text.starts_with("\xEF\xBB\xBF")) {
        m_encoding = Encoding::Utf8WithBom;
        text.remove_prefix(3);
    }

    const auto findLineBreak = [&text](std::size_t from) {
        while (from < text.size() && text[from] != '\r' && text[from] != '\n')
            ++from;
        return from < text.size() ? from : std::string_view::npos;
    };
    if (const std::size_t first = findLineBreak(0); first != std::string_view::npos) {
        if (text[first] == '\n')
            m_lineEnd = LineEnd::Lf;
        else
            m_lineEnd = text.substr(first + 1).starts_with('\n') ? LineEnd::CrLf : LineEnd::Cr;
    }

    std::size_t pos = 0;
    while (pos < text.size()) {
        Line line;
        const std::size_t lineBreak = findLineBreak(pos);
        if (lineBreak == std::string_view::npos) {
            line.text = text.substr(pos);
            pos = text.size();
        } else {
            line.text = text.substr(pos, lineBreak - pos);
            if (text[lineBreak] == '\n') {
                line.end = LineEnd::Lf;
                pos = lineBreak + 1;
            } else if (text.substr(lineBreak + 1).starts_with('\n')) {
                line.end = LineEnd::CrLf;
                pos = lineBreak + 2;
            } else {
                line.end = LineEnd::Cr;
                pos = lineBreak + 1;
            }
        }

        const ParsedLine parsed = parseLine(line.text);
        if (parsed.kind != ParsedLine::Kind::Header) {
            m_sections.back().lines.push_back(std::move(line));
            continue;
        }
        // Only the first section of a name is ever searched.
        if (std::string folded = foldedFileName(parsed.name); !folded.empty())
            m_sectionIndex.emplace(std::move(folded), m_sections.size());
        Section section;
        section.hasHeader = true;
        section.header = std::move(line);
        m_sections.push_back(std::move(section));
    }
}

const IniDocument::Section* IniDocument::findSection(const std::string& foldedName) const
{
    // A section without a name is never found, nor are the lines before the first header.
    if (foldedName.empty())
        return nullptr;
    const auto found = m_sectionIndex.find(foldedName);
    return found == m_sectionIndex.end() ? nullptr : &m_sections[found->second];
}

IniDocument::KeyIndex& IniDocument::keysOf(const Section& section) const
{
    if (!section.keyIndex) {
        section.keyIndex.emplace();
        for (std::size_t i = 0; i < section.lines.size(); ++i) {
            const ParsedLine parsed = parseLine(section.lines[i].text);
            if (parsed.kind == ParsedLine::Kind::Entry)
                section.keyIndex->emplace(foldedFileName(parsed.name), i); // the first key of a name wins
        }
    }
    return *section.keyIndex;
}

std::optional<std::string> IniDocument::Read(std::string_view section, std::string_view key) const
{
    const Section* found = findSection(foldedCallerName(section));
    const std::string foldedKey = foldedCallerName(key);
    if (!found || foldedKey.empty())
        return std::nullopt;
    const auto& keys = keysOf(*found);
    const auto entry = keys.find(foldedKey);
    if (entry == keys.end())
        return std::nullopt;
    const ParsedLine parsed = parseLine(found->lines[entry->second].text);
    if (!parsed.hasValue)
        return std::nullopt;
    return valueText(parsed.value);
}

bool IniDocument::HasSection(std::string_view section) const
{
    return findSection(foldedCallerName(section)) != nullptr;
}

bool IniDocument::Write(std::string_view section, std::string_view key, std::string_view value)
{
    const std::string sectionName = nameForWriting(section);
    const std::string keyName = nameForWriting(key);
    // A key holding "=" would be read back under the name before it, shadowing or replacing another key.
    if (sectionName.empty() || keyName.empty() || keyName.find('=') != std::string::npos)
        return false;
    Line keyLine{keyName + '=' + ini::decodeLenient(cutAtLineBreak(value)), m_lineEnd};
    // A line that reads as a section header would hide a later section of that name.
    if (parseLine(keyLine.text).kind == ParsedLine::Kind::Header)
        return false;

    const auto sectionFound = m_sectionIndex.find(ini::foldedAscii(sectionName));
    if (sectionFound == m_sectionIndex.end()) {
        addSection(sectionName, std::move(keyLine));
        return true;
    }

    Section& target = m_sections[sectionFound->second];
    auto& keys = keysOf(target);
    const std::string foldedKey = ini::foldedAscii(keyName);
    // A key holding "=" reads back under another name; the index must then follow the text.
    const ParsedLine parsed = parseLine(keyLine.text);
    const bool readsBackAsKey =
        parsed.kind == ParsedLine::Kind::Entry && foldedFileName(parsed.name) == foldedKey;

    if (const auto entry = keys.find(foldedKey); entry != keys.end()) {
        target.lines[entry->second].text = std::move(keyLine.text);
        if (!readsBackAsKey)
            target.keyIndex.reset();
        return true;
    }

    // After the section's last non-blank line, so that blank lines before the next header stay there.
    std::size_t at = target.lines.size();
    while (at > 0 && ini::trimmed(target.lines[at - 1].text).empty())
        --at;
    Line& before = at > 0 ? target.lines[at - 1] : target.header;
    if (before.end == LineEnd::None)
        before.end = m_lineEnd;
    target.lines.insert(target.lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(keyLine));
    if (readsBackAsKey)
        keys.emplace(foldedKey, at);
    else
        target.keyIndex.reset();
    return true;
}

void IniDocument::terminateLastLine()
{
    for (auto section = m_sections.rbegin(); section != m_sections.rend(); ++section) {
        Line* last = !section->lines.empty() ? &section->lines.back()
                                             : (section->hasHeader ? &section->header : nullptr);
        if (last) {
            if (last->end == LineEnd::None)
                last->end = m_lineEnd;
            return;
        }
    }
}

void IniDocument::addSection(std::string_view name, Line keyLine)
{
    terminateLastLine();
    Section section;
    section.hasHeader = true;
    section.header = Line{'[' + std::string(name) + ']', m_lineEnd};
    if (std::string folded = foldedFileName(parseLine(section.header.text).name); !folded.empty())
        m_sectionIndex.emplace(std::move(folded), m_sections.size());
    section.lines.push_back(std::move(keyLine));
    m_sections.push_back(std::move(section));
}

std::string IniDocument::Serialize() const
{
    std::string text;
    const auto append = [&](const Line& line) {
        text += line.text;
        text += lineEndText(static_cast<std::uint8_t>(line.end));
    };
    for (const Section& section : m_sections) {
        if (section.hasHeader)
            append(section.header);
        for (const Line& line : section.lines)
            append(line);
    }
    switch (m_encoding) {
    case Encoding::Utf16Le:
        return "\xFF\xFE" + ini::utf8ToUtf16Le(text);
    case Encoding::Utf8WithBom:
        return "\xEF\xBB\xBF" + text;
    case Encoding::Plain:
        break;
    }
    return text;
}

} // namespace fm
