// A value written into any INI file reads back as written, before and after saving, and every other key
// keeps what it read before. Names and values that the format cannot hold (line breaks, "=" in a key, a
// key that looks like a header, blanks or quotes around a value) are only required not to break anything.
#include "FuzzInput.h"
#include "IniModel.h"
#include "settings/IniDocument.h"
#include "settings/IniText.h"

#include <string>

namespace {

bool holdsLineBreak(std::string_view text)
{
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// A name as the reader looks it up.
std::string readFold(std::string_view name)
{
    return fm::ini::foldedAscii(fm::ini::decodeLenient(fm::ini::trimmed(fm::ini::cutAtNul(name))));
}

// A name as the writer stores it: up to the first line break or NUL.
std::string writeFold(std::string_view name)
{
    const size_t stop = name.find_first_of(std::string_view("\r\n\0", 3));
    return readFold(name.substr(0, stop));
}

bool readsBack(std::string_view section, std::string_view key, std::string_view value)
{
    if (holdsLineBreak(section) || holdsLineBreak(key) || holdsLineBreak(value) ||
        key.find('=') != std::string_view::npos || fm::ini::trimmed(key).starts_with('['))
        return false;
    const bool quoted =
        value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
    return value.empty() || (!quoted && !fm::ini::isBlank(value.front()) && !fm::ini::isBlank(value.back()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fm::fuzz::Check;
    fm::fuzz::FuzzInput input(data, size);
    const std::string section(input.Part());
    const std::string key(input.Part());
    const std::string value(input.Part());
    const std::string_view file = input.Rest();

    fm::IniDocument document(file);
    const bool utf16 = file.substr(0, 2) == "\xFF\xFE";
    const fm::fuzz::IniModel model(file);
    const auto names = model.Names();
    std::vector<std::optional<std::string>> before;
    for (const auto& [s, k] : names)
        before.push_back(document.Read(s, k));

    const bool written = document.Write(section, key, value);
    if (!written)
        Check(writeFold(section).empty() || writeFold(key).empty() || !readsBack(section, key, value),
              "write refused a value it can hold");
    const fm::IniDocument reread(document.Serialize());
    if (written && readsBack(section, key, value)) {
        const std::string expected = fm::ini::decodeLenient(value, 2047);
        Check(document.Read(section, key) == expected, "written value does not read back");
        Check(reread.Read(section, key) == expected, "written value does not read back after saving");
    }
    if (utf16)
        return 0;
    for (size_t i = 0; i < names.size(); ++i) {
        const auto& [s, k] = names[i];
        if (readFold(s) == writeFold(section) && readFold(k) == writeFold(key))
            continue;
        Check(reread.Read(s, k) == before[i], "another key changed: [" + s + "] " + k);
    }
    return 0;
}
