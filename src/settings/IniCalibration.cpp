#include "settings/IniCalibration.h"

#include "common/UserError.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace fm {

namespace {

constexpr const char* kActiveKey = "Aktiv";
constexpr const char* kLineKey = "Linie";
constexpr const char* kCountKey = "Punkte";
constexpr const char* kLabelsKey = "Spitzen";
constexpr const char* kModelKey = "Modell";
constexpr int32_t kMostPoints = 1000;

std::string pointKey(size_t index)
{
    return "Punkt" + std::to_string(index + 1);
}

// Numbers with a decimal point whatever the locale, shortest text that reads back the same double.
std::string numberText(double value)
{
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

std::string numbersText(std::initializer_list<double> values)
{
    std::string text;
    for (const double value : values) {
        if (!text.empty())
            text += ',';
        text += numberText(value);
    }
    return text;
}

[[noreturn]] void throwBadKey(const std::string& key, const std::string& value)
{
    throw InputError("Die Kalibrierung in der Konfiguration ist nicht lesbar: " + key + "=" + value +
                     " (erwartet werden Zahlen mit Dezimalpunkt, durch Kommas getrennt).");
}

std::vector<double> readNumbers(const IniFile& ini, const std::string& key, size_t count)
{
    const std::string text = ini.ReadString(kCalibrationSection, key, "");
    std::vector<double> values;
    const char* at = text.data();
    const char* end = text.data() + text.size();
    while (true) {
        while (at < end && *at == ' ')
            ++at;
        double value = 0;
        const auto [next, error] = std::from_chars(at, end, value);
        if (error != std::errc() || !std::isfinite(value))
            throwBadKey(key, text);
        values.push_back(value);
        at = next;
        while (at < end && *at == ' ')
            ++at;
        if (at == end)
            break;
        if (*at != ',')
            throwBadKey(key, text);
        ++at;
    }
    if (values.size() != count)
        throwBadKey(key, text);
    return values;
}

// A value that no file can hold (values end at a line end): the key is missing.
constexpr const char* kMissing = "\n";

std::optional<std::string> readKey(const IniFile& ini, const char* key)
{
    std::string value = ini.ReadString(kCalibrationSection, key, kMissing);
    if (value == kMissing)
        return std::nullopt;
    return value;
}

[[noreturn]] void throwUnreadable(const std::string& what)
{
    throw InputError("Die Kalibrierung in der Konfiguration ist nicht lesbar: " + what + ".");
}

// A whole number and nothing else (spaces around it aside); a value that only starts like one, or none,
// would switch the calibration off without a word.
std::optional<int32_t> strictInteger(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    if (first == std::string::npos)
        return std::nullopt;
    int32_t value = 0;
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    const auto [next, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || next != end)
        return std::nullopt;
    return value;
}

// The model as the section names it: "automatisch", "physikalisch", "Polynom 1" to "Polynom 3".
std::string modelText(const ModelChoice& model)
{
    switch (model.Model) {
    case CalibrationModel::Automatic:
        return "automatisch";
    case CalibrationModel::Physical:
        return "physikalisch";
    case CalibrationModel::Polynomial:
        break;
    }
    return "Polynom " + std::to_string(model.Degree);
}

ModelChoice readModel(const IniFile& ini)
{
    const std::optional<std::string> text = readKey(ini, kModelKey);
    if (!text)
        return kStoredPolynomial;
    for (const ModelChoice model :
         {ModelChoice{CalibrationModel::Automatic}, ModelChoice{CalibrationModel::Physical},
          ModelChoice{CalibrationModel::Polynomial, 1}, ModelChoice{CalibrationModel::Polynomial, 2},
          kStoredPolynomial})
        if (*text == modelText(model))
            return model;
    throwUnreadable(std::string(kModelKey) + "=" + *text +
                    " (erwartet wird automatisch, physikalisch oder Polynom 1, 2 oder 3)");
}

} // namespace

CalibrationSettings ReadCalibrationSettings(const IniFile& ini)
{
    CalibrationSettings settings;
    if (!ini.SectionExists(kCalibrationSection))
        return settings;
    settings.peakLabels = ini.ReadBool(kCalibrationSection, kLabelsKey, false);
    bool active = false;
    if (const std::optional<std::string> text = readKey(ini, kActiveKey)) {
        const std::optional<int32_t> value = strictInteger(*text);
        if (!value || (*value != 0 && *value != 1))
            throwUnreadable(std::string(kActiveKey) + "=" + *text +
                            " (erwartet wird 1 für ein oder 0 für aus)");
        active = *value == 1;
    }
    int32_t count = 0;
    if (const std::optional<std::string> text = readKey(ini, kCountKey)) {
        const std::optional<int32_t> value = strictInteger(*text);
        if (!value)
            throwUnreadable(std::string(kCountKey) + "=" + *text + " (erwartet wird die Anzahl der Punkte)");
        count = *value;
    } else if (active) {
        throwUnreadable(std::string("Aktiv=1, aber ") + kCountKey + " fehlt");
    }
    if (count < 0 || count > kMostPoints)
        throwBadKey(kCountKey, std::to_string(count));
    if (count > 0) {
        const std::vector<double> line = readNumbers(ini, kLineKey, 4);
        settings.lineXS = line[0];
        settings.lineYS = line[1];
        settings.lineXE = line[2];
        settings.lineYE = line[3];
    }
    for (int32_t i = 0; i < count; ++i) {
        const std::vector<double> point = readNumbers(ini, pointKey(static_cast<size_t>(i)), 3);
        settings.points.push_back({point[0], point[1], point[2]});
    }
    settings.model = readModel(ini);
    settings.active = count > 0 && active;
    return settings;
}

void WriteCalibrationSettings(IniFile& ini, const CalibrationSettings& settings)
{
    if (!settings.active && settings.points.empty() && !settings.peakLabels &&
        !ini.SectionExists(kCalibrationSection))
        return;
    ini.WriteBool(kCalibrationSection, kActiveKey, settings.active);
    ini.WriteString(kCalibrationSection, kLineKey,
                    numbersText({settings.lineXS, settings.lineYS, settings.lineXE, settings.lineYE}));
    ini.WriteInteger(kCalibrationSection, kCountKey, static_cast<int32_t>(settings.points.size()));
    for (size_t i = 0; i < settings.points.size(); ++i) {
        const StoredCalibrationPoint& point = settings.points[i];
        ini.WriteString(kCalibrationSection, pointKey(i), numbersText({point.x, point.y, point.wavelength}));
    }
    // Sections without the key read as the polynomial they always held; a key once written follows the
    // choice.
    if (settings.model != kStoredPolynomial || readKey(ini, kModelKey))
        ini.WriteString(kCalibrationSection, kModelKey, modelText(settings.model));
    ini.WriteBool(kCalibrationSection, kLabelsKey, settings.peakLabels);
}

} // namespace fm
