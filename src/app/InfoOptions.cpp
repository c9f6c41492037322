#include "app/InfoOptions.h"

#include "common/Version.h"

namespace fm {

std::optional<std::string> InfoOptionText(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return std::nullopt;
    if (args.front() == "--version")
        return std::string("farbmesser ") + kVersion + '\n';
    if (args.front() == "--help")
        return std::string(
            "Aufruf: farbmesser [BILD]\n"
            "       farbmesser --help | --version\n"
            "\n"
            "Öffnet das Fenster, das ein Lichtspektrum aus einem Foto abliest. Ein BILD wird nach\n"
            "dem zuletzt benutzten geöffnet, wie auf das Fenster gezogen. Die Feldwerte stehen in\n"
            "Farbmesser.ini neben dem Programm oder in ~/.config/Farbmesser/.\n"
            "Serien von Bildern misst farbmesser-cli. Mehr in man farbmesser.\n");
    return std::nullopt;
}

} // namespace fm
