#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fm::fuzz {

// Splits a fuzz input into parts: each part is preceded by one length byte; the last part takes the rest.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size)
        : m_rest(reinterpret_cast<const char*>(data), data != nullptr ? size : 0)
    {
    }

    std::string_view Part()
    {
        if (m_rest.empty())
            return {};
        const size_t length = std::min<size_t>(static_cast<uint8_t>(m_rest.front()), m_rest.size() - 1);
        const std::string_view part = m_rest.substr(1, length);
        m_rest.remove_prefix(1 + length);
        return part;
    }
    std::string_view Rest() const { return m_rest; }

private:
    std::string_view m_rest;
};

// Stops the fuzzer with a message when a property does not hold.
[[noreturn]] void Fail(const std::string& what);
inline void Check(bool holds, const std::string& what)
{
    if (!holds)
        Fail(what);
}

} // namespace fm::fuzz
