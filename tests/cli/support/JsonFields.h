#pragma once

#include <optional>
#include <string>
#include <vector>

namespace fm::test {

// The number after "key": in a one-line JSON object; none for null or a missing key.
std::optional<double> JsonNumber(const std::string& json, const std::string& key);

// The numbers of "key":[a,b,...]; none for null or a missing key.
std::vector<double> JsonArray(const std::string& json, const std::string& key);

} // namespace fm::test
