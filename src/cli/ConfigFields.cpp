#include "cli/ConfigFields.h"

#include "settings/IniFile.h"

namespace fm {

void LoadFieldTextsFromIni(FieldTexts& fields, const std::string& path)
{
    const IniFile ini(path);
    for (const std::string_view key : FieldTexts::Keys)
        fields.SetText(key, ini.ReadString("FormMain", key, "0"));
}

} // namespace fm
