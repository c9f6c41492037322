#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

// Text helpers of the INI layer: the blanks the profile functions trim, and the encodings of INI files.
namespace fm::ini {

// Space, tab, CR, LF, VT, FF and ^Z; a non-breaking space is no blank.
constexpr bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\x1a';
}

std::string_view trimmed(std::string_view text);

// The text up to its first NUL.
std::string_view cutAtNul(std::string_view text);

// Decodes bytes to UTF-8: valid UTF-8 sequences stay, every other byte is read as Windows-1252.
// Stops after maxChars decoded characters, never inside a sequence.
std::string decodeLenient(std::string_view bytes,
                          std::size_t maxChars = std::numeric_limits<std::size_t>::max());

// UTF-16LE (without byte-order mark) to UTF-8; an unpaired surrogate becomes U+FFFD, an odd last byte is
// dropped.
std::string utf16LeToUtf8(std::string_view bytes);
// UTF-8 to UTF-16LE (without byte-order mark); expects valid UTF-8, anything else is decoded leniently first.
std::string utf8ToUtf16Le(std::string_view text);

// ASCII letters to lower case, everything else unchanged: names match without regard to ASCII case only.
std::string foldedAscii(std::string text);

} // namespace fm::ini
