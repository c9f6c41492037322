#pragma once

#include "measure/TMeasureParams.h"

#include <array>
#include <string>
#include <string_view>

namespace fm {

// The texts of the window's twelve edit fields, keyed by the field names the settings file uses.
class FieldTexts {
public:
    static constexpr std::array<std::string_view, 12> Keys = {"EditXS", "EditYS",       "EditYE", "EditWidth",
                                                              "EditXE", "EditFileName", "EditLS", "EditLE",
                                                              "EditG",  "EditB",        "EditR",  "EditLim"};

    // The window's start texts.
    FieldTexts();

    // Keys match exactly, case included.
    static bool IsKey(std::string_view key);
    const std::string& Text(std::string_view key) const;
    // Returns false (and changes nothing) for a key that is not one of the twelve.
    bool SetText(std::string_view key, std::string text);

    // Every field from section "FormMain" of the INI file, as the form store loads it: a missing section or
    // key gives "0".
    void LoadFromIni(const std::string& path);

    MeasureFieldTexts MeasureTexts() const;

private:
    static int indexOf(std::string_view key);

    std::array<std::string, Keys.size()> m_texts;
};

} // namespace fm
