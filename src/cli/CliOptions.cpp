#include "cli/CliOptions.h"

#include "cli/CliOptionTable.h"
#include "cli/CliUsageError.h"

#include <filesystem>
#include <set>

namespace fm {

namespace {

// The picture's name without its extension, in `dir`, with `suffix`.
std::string pathInDir(const std::string& dir, const std::string& picture, const char* suffix)
{
    const std::filesystem::path name = std::filesystem::path(picture).filename();
    return (std::filesystem::path(dir) / name.stem()).string() + suffix;
}

void checkConsistency(const CliOptions& options)
{
    if (options.pictures.empty())
        throw CliUsageError("Kein Bild angegeben.");
    if (options.outputFile && options.outputDir)
        throw CliUsageError("--output und --output-dir schließen einander aus.");
    if (options.darkPicture && options.noDark)
        throw CliUsageError("--dark und --no-dark schließen einander aus.");
    if (options.absorbance && !options.referencePicture)
        throw CliUsageError("--absorbance geht nur mit --reference: die Absorbanz bezieht sich auf die "
                            "Referenz.");
    if (options.referenceSpectrum && !options.referencePicture)
        throw CliUsageError("--reference-spectrum geht nur mit --reference: das Spektrum ist das der Lampe, "
                            "in deren Licht die Referenz aufgenommen ist.");
    if (options.metricsFile && !options.referencePicture)
        throw CliUsageError("--metrics geht nur mit --reference, --linear und --reference-spectrum: erst "
                            "sie ergeben das Spektrum des Lichts.");
    if (options.calibrationPoints.size() == 1)
        throw CliUsageError("--calibrate braucht mindestens zwei Punkte (die Option je Punkt einmal).");
    if (!options.calibrationPoints.empty() && options.autoCalibrationLamp)
        throw CliUsageError("--calibrate und --auto-calibrate schließen einander aus.");
    if (options.average) {
        if (options.pictures.size() < 2)
            throw CliUsageError("--average braucht mindestens zwei Bilder.");
        // One curve set, one CSV, one overlay (on the first picture).
        return;
    }
    if (options.pictures.size() > 1 && !options.outputDir)
        throw CliUsageError("Mehrere Bilder brauchen --output-dir.");
    if (options.pictures.size() > 1 && options.overlayFile)
        throw CliUsageError("--overlay geht nur mit einem einzigen Bild.");
    if (options.outputDir) {
        // Two pictures with the same bare name would write the same CSV file, the second silently
        // replacing the first.
        std::set<std::string> targets;
        for (const std::string& picture : options.pictures)
            if (!targets.insert(CsvPathInDir(*options.outputDir, picture)).second)
                throw CliUsageError("Mehrere Bilder ergäben dieselbe Ausgabedatei " +
                                    CsvPathInDir(*options.outputDir, picture) + ".");
    }
}

} // namespace

CliOptions ParseCliOptions(const std::vector<std::string>& args)
{
    CliOptions options;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            options.pictures.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (const CliOption* option = FindCliOption(arg); option && !TakesValue(*option)) {
            option->apply(options, arg, std::string());
            if (option->argument == CliArgument::Action)
                return options;
            continue;
        }
        // Options with a value take it from the next argument or after "=".
        std::string name = arg;
        std::optional<std::string> inlineValue;
        if (const size_t equals = arg.find('='); arg.starts_with("--") && equals != std::string::npos) {
            name = arg.substr(0, equals);
            inlineValue = arg.substr(equals + 1);
        }
        const CliOption* option = FindCliOption(name);
        if (option && option->argument == CliArgument::None)
            throw CliUsageError("Option " + name + " nimmt keinen Wert.");
        if (!option || !TakesValue(*option))
            throw CliUsageError("Unbekannte Option " + name + ".");
        std::string value;
        if (inlineValue) {
            value = *inlineValue;
        } else {
            if (i + 1 >= args.size())
                throw CliUsageError("Option " + name + " braucht einen Wert.");
            value = args[++i];
        }
        option->apply(options, name, value);
    }
    checkConsistency(options);
    return options;
}

std::string CsvPathInDir(const std::string& dir, const std::string& picture)
{
    return pathInDir(dir, picture, ".csv");
}

std::string PeaksPathInDir(const std::string& dir, const std::string& picture)
{
    return pathInDir(dir, picture, ".peaks.csv");
}

std::string MetricsPathInDir(const std::string& dir, const std::string& picture)
{
    return pathInDir(dir, picture, ".metrics.json");
}

const char* CliUsageText()
{
    return "Aufruf: farbmesser-cli [--config DATEI.ini] [--set SCHLÜSSEL=TEXT]... [--reference BILD]\n"
           "                      [--output DATEI.csv | --output-dir VERZEICHNIS] [--overlay DATEI.png]\n"
           "                      [--saturation] [--resample SCHRITT] [--jobs N]\n"
           "                      [--linear | --no-linear] [--dark BILD | --no-dark]\n"
           "                      [--absorbance] [--average]\n"
           "                      [--calibrate X,Y=NM... | --auto-calibrate LAMPE]\n"
           "                      [--calibration-model MODELL]\n"
           "                      [--peaks DATEI.csv] [--reference-spectrum SPEKTRUM]\n"
           "                      [--metrics DATEI.json] BILD...\n"
           "       farbmesser-cli --help | --version\n";
}

std::string CliHelpText()
{
    return std::string(CliUsageText()) +
           "\n"
           "Misst das Spektrum entlang der Messlinie jedes Bildes und schreibt es als CSV.\n" +
           CliOptionHelpLines() +
           "Ohne --linear, --no-linear, --dark, --no-dark und --absorbance gelten die Werte aus Abschnitt\n"
           "[Photometrie] der Datei von --config (LinearesLicht=1, Dunkelbild=PFAD, Absorbanz=1; Absorbanz\n"
           "nur mit --reference).\n"
           "Ohne --reference-spectrum gilt das Spektrum aus Abschnitt [Lichtmessung] der Datei von --config\n"
           "(Referenzspektrum=SPEKTRUM), wenn mit --reference in linearem Licht gemessen wird.\n"
           "Ohne --calibrate und --auto-calibrate gilt eine Kalibrierung aus Abschnitt [Kalibrierung] der\n"
           "Datei von --config, wenn sie dort eingeschaltet ist (Aktiv=1). Mit --reference wird an der\n"
           "Referenz kalibriert und diese Kalibrierung für alle Bilder verwendet. Jede Kalibrierung\n"
           "steht mit Punkten, Abweichungen und RMS in der Fehlerausgabe.\n"
           "Bei mehreren Bildern mit --output-dir zeigt die Fehlerausgabe den Fortschritt, wenn sie ein\n"
           "Terminal ist.\n"
           "Rückgabewert: 0 Erfolg, 1 Fehler beim Messen, Kalibrieren oder Schreiben (ohne Referenz wird\n"
           "kein Bild gemessen), 2 falscher Aufruf.\n";
}

} // namespace fm
