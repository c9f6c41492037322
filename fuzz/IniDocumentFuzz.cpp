// Any bytes as an INI file: reading never fails, every look-up agrees with the plain model of the Windows
// reading rules, and an unchanged document saves byte for byte as it was read.
#include "FuzzInput.h"
#include "IniModel.h"
#include "settings/IniDocument.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fm::fuzz::Check;
    const std::string_view bytes(reinterpret_cast<const char*>(data), data != nullptr ? size : 0);
    const fm::IniDocument document(bytes);
    const std::string saved = document.Serialize();
    if (bytes.substr(0, 2) == "\xFF\xFE") {
        // UTF-16 is decoded and encoded again: odd bytes and lone surrogates change once, then stay.
        Check(fm::IniDocument(saved).Serialize() == saved, "UTF-16 save is not stable");
        return 0;
    }
    Check(saved == bytes, "an unchanged document saves differently");

    const fm::fuzz::IniModel model(bytes);
    for (const auto& [section, key] : model.Names()) {
        Check(document.Read(section, key) == model.Read(section, key),
              "read differs for [" + section + "] " + key);
        Check(document.HasSection(section) == model.HasSection(section),
              "section look-up differs: " + section);
    }
    return 0;
}
