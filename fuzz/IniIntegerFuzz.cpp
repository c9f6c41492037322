// The integer and flag form of INI values, against std::from_chars: optional spaces, optional sign, hex
// ("$", "x", "X", "0x", "0X") up to FFFFFFFF as a 32-bit pattern or decimal within the 32-bit range; flags
// are read through it too. Every 32-bit value written reads back.
#include "FuzzInput.h"
#include "settings/IniFile.h"

#include <charconv>
#include <cstring>
#include <string>

namespace {

std::optional<int32_t> expectedInteger(std::string_view text)
{
    while (text.starts_with(' '))
        text.remove_prefix(1);
    bool negative = false;
    if (text.starts_with('+') || text.starts_with('-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    for (std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
        if (text.starts_with(prefix)) {
            base = 16;
            text.remove_prefix(prefix.size());
            break;
        }
    }
    // from_chars takes no sign or prefix of its own here.
    if (text.empty() || text.front() == '-' || text.front() == '+' ||
        (base == 16 && (text.starts_with("0x") || text.starts_with("0X"))))
        return std::nullopt;
    uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    if (base == 16) {
        if (magnitude > 0xFFFFFFFFu)
            return std::nullopt;
        const auto bits = static_cast<uint32_t>(magnitude);
        return static_cast<int32_t>(negative ? 0u - bits : bits);
    }
    if (magnitude > (negative ? 2147483648u : 2147483647u))
        return std::nullopt;
    return static_cast<int32_t>(negative ? -static_cast<int64_t>(magnitude)
                                         : static_cast<int64_t>(magnitude));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fm::fuzz::Check;
    const std::string_view text(reinterpret_cast<const char*>(data), data != nullptr ? size : 0);
    const std::optional<int32_t> parsed = fm::ParseIniInteger(text);
    Check(parsed == expectedInteger(text), "integer differs from the expected one: " + std::string(text));

    if (size >= 4) {
        int32_t value = 0;
        std::memcpy(&value, data, sizeof value);
        Check(fm::ParseIniInteger(std::to_string(value)) == value, "decimal does not read back");
        // "$" first, then the digits: GCC 12 warns falsely on "$" + std::string (-Wrestrict).
        char hex[16] = {'$'};
        const auto end = std::to_chars(hex + 1, hex + sizeof hex, static_cast<uint32_t>(value), 16).ptr;
        Check(fm::ParseIniInteger(std::string_view(hex, static_cast<size_t>(end - hex))) == value,
              "hex does not read back");
    }
    return 0;
}
