#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fm::fuzz {

// A plain, slow restatement of how the Windows profile functions read an INI file, to check IniDocument
// against. Handles UTF-8 files (with or without byte-order mark), not UTF-16.
class IniModel {
public:
    explicit IniModel(std::string_view fileBytes);

    std::optional<std::string> Read(std::string_view section, std::string_view key) const;
    bool HasSection(std::string_view section) const;
    // Every (section, key) name pair that occurs in the file, as written there, and (section, "") for each
    // header.
    std::vector<std::pair<std::string, std::string>> Names() const;

private:
    struct Entry {
        std::string key;
        bool hasValue = false;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    std::vector<Section> m_sections; // in file order, duplicates included; none for lines before a header
};

} // namespace fm::fuzz
