/*
 * Pulls numbers out of one-line JSON by plain text search for "key": with no whitespace allowed
 * after the colon; the first match anywhere wins, including one inside a nested object.
 */
#include "JsonFields.h"

namespace fm::test {

std::optional<double> JsonNumber(const std::string& json, const std::string& key)
{
    const std::string tag = "\"" + key + "\":";
    const size_t at = json.find(tag);
    if (at == std::string::npos || json.compare(at + tag.size(), 4, "null") == 0)
        return std::nullopt;
    return std::stod(json.substr(at + tag.size()));
}

std::vector<double> JsonArray(const std::string& json, const std::string& key)
{
    const std::string tag = "\"" + key + "\":[";
    std::vector<double> values;
    size_t at = json.find(tag);
    if (at == std::string::npos)
        return values;
    at += tag.size();
    while (at < json.size() && json[at] != ']') {
        size_t used = 0;
        // used counts the characters stod consumed, so "2.5,3]" gives 2.5 and then 3, with the
        // cursor moved onto the comma in between.
        values.push_back(std::stod(json.substr(at), &used));
        at += used;
        if (json[at] == ',')
            ++at;
    }
    return values;
}

} // namespace fm::test
