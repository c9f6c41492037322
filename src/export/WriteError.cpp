#include "export/WriteError.h"

#include <cerrno>

namespace fm {

WriteError CannotWrite(const std::string& path, int error)
{
    return WriteError("In " + path + " kann nicht geschrieben werden",
                      error ? WriteFailureReason(error) : "");
}

// The system's own texts would be English (or whatever the locale's catalogue holds): every message is
// German.
std::string WriteFailureReason(int error)
{
    switch (error) {
    case ENOSPC:
        return "kein Platz mehr auf dem Datenträger";
    case EDQUOT:
        return "das Speicherkontingent ist erschöpft";
    case EACCES:
    case EPERM:
        return "Zugriff verweigert";
    case ENOENT:
        return "das Verzeichnis gibt es nicht";
    case ENOTDIR:
        return "ein Teil des Pfades ist kein Verzeichnis";
    case EISDIR:
        return "es ist ein Verzeichnis, keine Datei";
    case EROFS:
        return "das Dateisystem ist schreibgeschützt";
    case EIO:
        return "Ein-/Ausgabefehler des Geräts";
    case EFBIG:
        return "die Datei würde zu groß";
    case ENAMETOOLONG:
        return "der Name ist zu lang";
    case ELOOP:
        return "zu viele symbolische Verknüpfungen";
    case EMFILE:
    case ENFILE:
        return "zu viele offene Dateien";
    case EBUSY:
    case ETXTBSY:
        return "die Datei wird von einem anderen Prozess verwendet";
    case EPIPE:
        return "niemand liest mehr aus dieser Pipe";
    case ENXIO:
        return "niemand liest aus dieser Pipe";
    case ENOMEM:
        return "nicht genügend Speicher";
    case EBADF:
        return "die Ausgabe ist nicht geöffnet";
    case EEXIST:
        return "die Datei gibt es schon";
    case EXDEV:
        return "Ziel und Zwischendatei liegen auf verschiedenen Dateisystemen";
    case EINVAL:
        return "das Ziel nimmt so nichts an";
    default:
        return "Systemfehler " + std::to_string(error);
    }
}

} // namespace fm
