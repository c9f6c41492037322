#include "light/SpectrumCsv.h"

#include "common/UserError.h"
#include "measure/params/GermanNumber.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

namespace fm {

namespace {

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::optional<double> Number(std::string text, bool decimalComma)
{
    text = Trimmed(text);
    if (decimalComma)
        std::replace(text.begin(), text.end(), ',', '.');
    if (!text.empty() && text.front() == '+')
        text.erase(0, 1);
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

struct Pair {
    double nm = 0;
    double power = 0;
};

std::optional<Pair> ParsePair(const std::string& line)
{
    char separator = ',';
    if (line.find(';') != std::string::npos)
        separator = ';';
    else if (line.find('\t') != std::string::npos)
        separator = '\t';
    const auto at = line.find(separator);
    if (at == std::string::npos || line.find(separator, at + 1) != std::string::npos)
        return std::nullopt;
    const bool decimalComma = separator != ',';
    const auto nm = Number(line.substr(0, at), decimalComma);
    const auto power = Number(line.substr(at + 1), decimalComma);
    if (!nm || !power || *nm <= 0)
        return std::nullopt;
    return Pair{*nm, *power};
}

bool HasLetter(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return std::isalpha(c) != 0; });
}

} // namespace

Spectrum ParseSpectrumCsv(const std::string& text, const std::string& name)
{
    std::vector<double> nm;
    std::vector<double> power;
    std::map<double, int> lineOf;
    bool headerSeen = false;
    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    while (std::getline(lines, raw)) {
        ++number;
        const std::string line = Trimmed(raw);
        if (line.empty() || line.front() == '#')
            continue;
        const auto pair = ParsePair(line);
        if (!pair) {
            // A header names its columns; a line of digits that fails is a broken pair, not a header.
            if (nm.empty() && !headerSeen && HasLetter(line)) {
                headerSeen = true;
                continue;
            }
            throw InputError("Zeile " + std::to_string(number) + " der Datei „" + name +
                             "“ ist kein Wertepaar Wellenlänge,Leistung: „" + line + "“");
        }
        const auto [it, inserted] = lineOf.emplace(pair->nm, number);
        if (!inserted)
            throw InputError("Zeile " + std::to_string(number) + " der Datei „" + name +
                             "“: die Wellenlänge " + GermanNumber(pair->nm, 6) + " nm steht schon in Zeile " +
                             std::to_string(it->second) + ".");
        nm.push_back(pair->nm);
        power.push_back(pair->power);
    }
    if (nm.size() < 2)
        throw InputError("Die Datei „" + name +
                         "“ enthält weniger als zwei Wertepaare Wellenlänge,Leistung.");
    return Spectrum(std::move(nm), std::move(power));
}

Spectrum ReadSpectrumCsv(const std::string& path)
{
    std::error_code error;
    std::ifstream file;
    // A folder opens like a file but reads nothing.
    if (!std::filesystem::is_directory(path, error))
        file.open(path, std::ios::binary);
    std::ostringstream text;
    if (file.is_open())
        text << file.rdbuf();
    if (!file.is_open() || file.bad())
        throw InputError("Die Datei „" + path + "“ lässt sich nicht lesen.");
    return ParseSpectrumCsv(text.str(), path);
}

} // namespace fm
