#include "measure/params/GermanNumber.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace fm {

std::string GermanNumber(double value, int decimals)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? "keine Zahl" : (value > 0 ? "unendlich" : "-unendlich");
    char buffer[512]; // room for the largest double written out in full
    // Beyond 22 digits a number written out in full is a wall of digits, most of them made up by the binary
    // expansion: the shortest exponent form that reads back to the same double ("1e300", "-2,5e40").
    if (std::fabs(value) >= 1e22) {
        const auto end =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
        std::string text(buffer, end);
        if (const size_t point = text.find('.'); point != std::string::npos)
            text[point] = ',';
        if (const size_t plus = text.find("e+"); plus != std::string::npos)
            text.erase(plus + 1, 1);
        return text;
    }
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text = buffer;
    const size_t point = text.find('.');
    if (point != std::string::npos) {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
        else
            text[point] = ',';
    }
    if (text == "-0")
        text = "0";
    return text;
}

} // namespace fm
