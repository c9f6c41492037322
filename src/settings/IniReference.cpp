#include "settings/IniReference.h"

#include "common/UserError.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace fm {

namespace {

constexpr const char* kPictureKey = "Bild";
constexpr const char* kCountKey = "Punkte";
// As many as a profile may have positions.
constexpr int32_t kMostPoints = 1'000'001;

std::string pointKey(int32_t index)
{
    return "Punkt" + std::to_string(index + 1);
}

// Decimal point whatever the locale, the shortest text that reads back the same double; "nan" where a
// position has no reference (linear light below the limit).
std::string numberText(double value)
{
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

[[noreturn]] void throwBadKey(const std::string& key, const std::string& value)
{
    throw InputError("Die gespeicherte Referenz ist nicht lesbar: " + key + "=" + value);
}

std::optional<double> readNumber(const char*& at, const char* end)
{
    double value = 0;
    const auto [next, error] = std::from_chars(at, end, value);
    if (error != std::errc())
        return std::nullopt;
    at = next;
    return value;
}

SeriesPoint readPoint(const IniFile& ini, const std::string& key)
{
    const std::string text = ini.ReadString(kReferenceSection, key, "");
    const char* at = text.data();
    const char* end = text.data() + text.size();
    const std::optional<double> x = readNumber(at, end);
    if (!x || !std::isfinite(*x) || at == end || *at != ',')
        throwBadKey(key, text);
    ++at;
    const std::optional<double> y = readNumber(at, end);
    if (!y || std::isinf(*y) || at != end)
        throwBadKey(key, text);
    return {*x, *y};
}

} // namespace

ReferenceSettings ReadReferenceSettings(const IniFile& ini)
{
    ReferenceSettings settings;
    if (!ini.SectionExists(kReferenceSection))
        return settings;
    settings.picture = ini.ReadString(kReferenceSection, kPictureKey, "");
    const std::string countText = ini.ReadString(kReferenceSection, kCountKey, "0");
    int32_t count = 0;
    const auto [next, error] = std::from_chars(countText.data(), countText.data() + countText.size(), count);
    if (error != std::errc() || next != countText.data() + countText.size() || count < 0 ||
        count > kMostPoints)
        throwBadKey(kCountKey, countText);
    settings.reference.Reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const SeriesPoint point = readPoint(ini, pointKey(i));
        settings.reference.AddXY(point.x, point.y);
    }
    return settings;
}

void WriteReferenceSettings(IniFile& ini, const ReferenceSettings& settings)
{
    if (settings.reference.Count() == 0 && !ini.SectionExists(kReferenceSection))
        return;
    ini.WriteString(kReferenceSection, kPictureKey, settings.picture);
    ini.WriteInteger(kReferenceSection, kCountKey, settings.reference.Count());
    for (int32_t i = 0; i < settings.reference.Count(); ++i)
        ini.WriteString(kReferenceSection, pointKey(i),
                        numberText(settings.reference.XValue(i)) + "," +
                            numberText(settings.reference.YValue(i)));
}

} // namespace fm
