#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace fm {

// The text of an INI file in memory. Look-ups follow the Windows profile functions; edits replace or add
// single lines and leave every other line, with its line end, exactly as it was.
class IniDocument {
public:
    IniDocument() = default;
    // Takes the file's bytes: UTF-8 (with or without byte-order mark, other bytes read as Windows-1252)
    // or UTF-16LE with byte-order mark.
    explicit IniDocument(std::string_view fileBytes);

    // The value of the key in the first section of that name; nullopt when the caller's default applies.
    std::optional<std::string> Read(std::string_view section, std::string_view key) const;
    bool HasSection(std::string_view section) const;
    // Sets "key=value" as the profile functions do. Returns false when nothing could be written
    // (an empty section or key name, a key holding "=", or a key whose line would read as a section header).
    bool Write(std::string_view section, std::string_view key, std::string_view value);

    // The file's bytes, in the encoding and with the byte-order mark it was read with.
    std::string Serialize() const;

private:
    enum class Encoding : std::uint8_t { Plain, Utf8WithBom, Utf16Le };
    enum class LineEnd : std::uint8_t { None, CrLf, Lf, Cr };

    struct Line {
        std::string text; // raw bytes (UTF-8 for UTF-16 files), without the line end
        LineEnd end = LineEnd::None;
    };

    using KeyIndex = std::unordered_map<std::string, std::size_t>;

    struct Section {
        bool hasHeader = false; // false only for the lines before the first header
        Line header;
        std::vector<Line> lines;
        // Folded key name -> index in lines of its first occurrence; built at the first look-up.
        mutable std::optional<KeyIndex> keyIndex;
    };

    const Section* findSection(const std::string& foldedName) const;
    KeyIndex& keysOf(const Section& section) const;
    void terminateLastLine();
    void addSection(std::string_view name, Line keyLine);

    Encoding m_encoding = Encoding::Plain;
    LineEnd m_lineEnd = LineEnd::CrLf;
    std::vector<Section> m_sections{Section{}};
    std::unordered_map<std::string, std::size_t> m_sectionIndex; // folded name -> first section of that name
};

} // namespace fm
