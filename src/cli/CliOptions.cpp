#include "cli/CliOptions.h"

#include "cli/CliUsageError.h"
#include "measure/calibration/LineLists.h"
#include "measure/params/FieldTexts.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <set>
#include <string_view>

namespace fm {

namespace {

void setOnce(std::optional<std::string>& target, std::string_view option, const std::string& value)
{
    if (target)
        throw CliUsageError("Option " + std::string(option) + " ist mehrfach angegeben.");
    if (value.empty())
        throw CliUsageError("Option " + std::string(option) + " braucht einen nicht leeren Wert.");
    target = value;
}

void addFieldSetting(CliOptions& options, const std::string& value)
{
    const size_t equals = value.find('=');
    if (equals == std::string::npos)
        throw CliUsageError("--set erwartet SCHLÜSSEL=TEXT, nicht \"" + value + "\".");
    std::string key = value.substr(0, equals);
    if (!FieldTexts::IsKey(key))
        throw CliUsageError("Unbekanntes Feld \"" + key + "\" bei --set.");
    options.fieldSettings.emplace_back(std::move(key), value.substr(equals + 1));
}

// A number as C writes it: digits with a decimal point, nothing around them.
std::optional<double> parseNumber(std::string_view text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string commasToPoints(std::string text)
{
    for (char& c : text)
        if (c == ',')
            c = '.';
    return text;
}

// A positive finite number with a decimal point or comma.
double parseResampleStep(const std::string& value)
{
    const std::optional<double> step = parseNumber(commasToPoints(value));
    if (!step || *step <= 0)
        throw CliUsageError("--resample erwartet eine Schrittweite größer als 0 in der Einheit der "
                            "Wellenlängen (etwa 1 oder 0,5), nicht \"" +
                            value + "\".");
    return *step;
}

void setResampleStep(CliOptions& options, const std::string& value)
{
    if (options.resampleStep)
        throw CliUsageError("Option --resample ist mehrfach angegeben.");
    options.resampleStep = parseResampleStep(value);
}

void setJobs(CliOptions& options, const std::string& value)
{
    if (options.jobs)
        throw CliUsageError("Option --jobs ist mehrfach angegeben.");
    int jobs = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), jobs);
    if (value.empty() || error != std::errc() || end != value.data() + value.size() || jobs < 1 ||
        jobs > kMaxJobs)
        throw CliUsageError("--jobs erwartet eine Anzahl von 1 bis " + std::to_string(kMaxJobs) +
                            ", nicht \"" + value + "\".");
    options.jobs = jobs;
}

// "X,Y=NM": the comma separates the coordinates, so they take a decimal point; the wavelength also a comma.
void addCalibrationPoint(CliOptions& options, const std::string& value)
{
    const size_t equals = value.find('=');
    const size_t comma = value.find(',');
    std::optional<double> x, y, wavelength;
    if (equals != std::string::npos && comma < equals) {
        const std::string_view text(value);
        x = parseNumber(text.substr(0, comma));
        y = parseNumber(text.substr(comma + 1, equals - comma - 1));
        const std::string nm = value.substr(equals + 1);
        wavelength = parseNumber(nm.find('.') == std::string::npos ? commasToPoints(nm) : nm);
    }
    if (!x || !y || !wavelength || *wavelength <= 0)
        throw CliUsageError("--calibrate erwartet X,Y=NM: einen Bildpunkt in Pixeln nahe einer Linie und "
                            "ihre Wellenlänge in nm, Zahlen mit Dezimalpunkt (etwa 312.5,140=546.074), "
                            "nicht \"" +
                            value + "\".");
    options.calibrationPoints.push_back({*x, *y, *wavelength});
}

std::string knownLampKeys()
{
    std::string keys;
    for (const LineList& list : BuiltInLineLists())
        keys += (keys.empty() ? "" : ", ") + list.Key;
    return keys;
}

void setAutoCalibrationLamp(CliOptions& options, const std::string& value)
{
    if (options.autoCalibrationLamp)
        throw CliUsageError("Option --auto-calibrate ist mehrfach angegeben.");
    if (!FindLineList(value))
        throw CliUsageError("Unbekannte Lampe \"" + value + "\" bei --auto-calibrate; bekannt sind " +
                            knownLampKeys() + ".");
    options.autoCalibrationLamp = value;
}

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
        if (arg == "--help") {
            options.help = true;
            return options;
        }
        if (arg == "--version") {
            options.version = true;
            return options;
        }
        if (arg == "--saturation") {
            options.saturation = true;
            continue;
        }
        if (arg == "--linear" || arg == "--no-linear") {
            const bool linear = arg == "--linear";
            if (options.linear && *options.linear != linear)
                throw CliUsageError("--linear und --no-linear schließen einander aus.");
            options.linear = linear;
            continue;
        }
        if (arg == "--no-dark") {
            options.noDark = true;
            continue;
        }
        if (arg == "--absorbance") {
            options.absorbance = true;
            continue;
        }
        if (arg == "--average") {
            options.average = true;
            continue;
        }
        for (const char* flag :
             {"--saturation", "--linear", "--no-linear", "--no-dark", "--absorbance", "--average"})
            if (arg.starts_with(std::string(flag) + "="))
                throw CliUsageError("Option " + std::string(flag) + " nimmt keinen Wert.");

        // Options with a value take it from the next argument or after "=".
        std::string name = arg;
        std::optional<std::string> inlineValue;
        if (const size_t equals = arg.find('='); arg.starts_with("--") && equals != std::string::npos) {
            name = arg.substr(0, equals);
            inlineValue = arg.substr(equals + 1);
        }
        const bool takesValue = name == "--config" || name == "--set" || name == "--reference" ||
                                name == "--output" || name == "--output-dir" || name == "--overlay" ||
                                name == "--resample" || name == "--jobs" || name == "--dark" ||
                                name == "--calibrate" || name == "--auto-calibrate" || name == "--peaks" ||
                                name == "--reference-spectrum" || name == "--metrics";
        if (!takesValue)
            throw CliUsageError("Unbekannte Option " + name + ".");
        std::string value;
        if (inlineValue) {
            value = *inlineValue;
        } else {
            if (i + 1 >= args.size())
                throw CliUsageError("Option " + name + " braucht einen Wert.");
            value = args[++i];
        }

        if (name == "--config")
            setOnce(options.configFile, name, value);
        else if (name == "--set")
            addFieldSetting(options, value);
        else if (name == "--reference")
            setOnce(options.referencePicture, name, value);
        else if (name == "--output")
            setOnce(options.outputFile, name, value);
        else if (name == "--output-dir")
            setOnce(options.outputDir, name, value);
        else if (name == "--resample")
            setResampleStep(options, value);
        else if (name == "--dark")
            setOnce(options.darkPicture, name, value);
        else if (name == "--jobs")
            setJobs(options, value);
        else if (name == "--calibrate")
            addCalibrationPoint(options, value);
        else if (name == "--auto-calibrate")
            setAutoCalibrationLamp(options, value);
        else if (name == "--peaks")
            setOnce(options.peaksFile, name, value);
        else if (name == "--reference-spectrum")
            setOnce(options.referenceSpectrum, name, value);
        else if (name == "--metrics")
            setOnce(options.metricsFile, name, value);
        else
            setOnce(options.overlayFile, name, value);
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
           "                      [--peaks DATEI.csv] [--reference-spectrum SPEKTRUM]\n"
           "                      [--metrics DATEI.json] BILD...\n"
           "       farbmesser-cli --help | --version\n";
}

std::string CliHelpText()
{
    return std::string(CliUsageText()) +
           "\n"
           "Misst das Spektrum entlang der Messlinie jedes Bildes und schreibt es als CSV.\n"
           "  --config DATEI      Feldwerte aus Abschnitt [FormMain] einer INI-Datei lesen\n"
           "  --set FELD=TEXT     ein Feld setzen (EditXS, EditYS, EditXE, EditYE, EditLS, EditLE,\n"
           "                      EditWidth, EditR, EditG, EditB, EditLim, EditFileName); nach --config\n"
           "  --reference BILD    Referenz aus diesem Bild festlegen, Ausgabe relativ dazu in %\n"
           "  --output DATEI      CSV in diese Datei statt auf die Standardausgabe (ein Bild; \"-\" ist die\n"
           "                      Standardausgabe; Pipes und Geräte werden beschrieben, nicht ersetzt)\n"
           "  --output-dir VERZ   je Bild eine CSV-Datei <Bildname>.csv in diesem Verzeichnis\n"
           "  --overlay DATEI     das Bild mit eingezeichneter Messlinie als PNG schreiben (ein Bild;\n"
           "                      \"-\" ist die Standardausgabe)\n"
           "  --saturation        Spalte \"saturated\": 1, wo ein Abtastpunkt des Streifens in einem\n"
           "                      Farbkanal 255 erreicht (übersteuerte Pixel), sonst 0\n"
           "  --resample SCHRITT  Kurven linear auf ein gleichmäßiges Wellenlängenraster umrechnen: von\n"
           "                      der kleineren zur größeren Endwellenlänge in Schritten von SCHRITT\n"
           "                      (der letzte Punkt liegt nicht hinter dem Ende); jeder Wert wird\n"
           "                      zwischen den beiden benachbarten Messpunkten linear interpoliert, ein\n"
           "                      Punkt gilt als übersteuert, wenn einer dieser beiden es ist\n"
           "  --jobs N            N Bilder einer Serie zugleich messen, 1 bis " +
           std::to_string(kMaxJobs) +
           " (Vorgabe: einmal je\n"
           "                      Prozessorkern); Ausgaben, Meldungen und Rückgabewert wie nacheinander\n"
           "                      gemessen\n"
           "  --linear            lineares Licht: jedes Pixel vor dem Mitteln aus sRGB in Lichtstärke\n"
           "                      umrechnen (Kurven auf einer linearen Skala 0-255)\n"
           "  --no-linear         Kamerawerte, auch wenn die Konfiguration lineares Licht einschaltet\n"
           "  --dark BILD         Dunkelbild (gleich groß wie die Bilder, Licht aus): seine Kurven entlang\n"
           "                      derselben Linie werden von denen des Bildes und der Referenz abgezogen\n"
           "  --no-dark           kein Dunkelbild, auch wenn die Konfiguration eines nennt\n"
           "  --absorbance        mit --reference: Spalte \"absorbance\" = -log10(relative / 100) nach\n"
           "                      \"relative\", leer, wo relative nicht über 0 liegt\n"
           "  --average           alle BILDer (mindestens zwei, gleich groß) zu einem Kurvensatz mitteln,\n"
           "                      eine CSV-Ausgabe (bei --output-dir nach dem ersten Bild benannt)\n"
           "  --calibrate X,Y=NM  Kalibrierung: der Bildpunkt X,Y (Pixel, Dezimalpunkt) liegt nahe einer\n"
           "                      Linie der Wellenlänge NM; er rückt auf die nächste Spitze des Bildes\n"
           "                      entlang der Messlinie (höchstens 5 Pixel weit). Mindestens zweimal\n"
           "                      angeben; durch die Punkte wird ein Polynom vom Grad Stellen - 1\n"
           "                      (höchstens 3; sehr nahe Punkte zählen als eine Stelle) gelegt, das\n"
           "                      statt EditLS/EditLE die Wellenlängen aller Ausgaben liefert\n"
           "  --auto-calibrate LAMPE\n"
           "                      Kalibrierung an den Linien einer Lampe, je Bild erkannt (EditLS und\n"
           "                      EditLE als grobe Schätzung): cfl (Energiesparlampe), hg (Quecksilber),\n"
           "                      sun (Sonne, Fraunhoferlinien), h (Wasserstoff), ne (Neon), laser\n"
           "  --peaks DATEI       die gefundenen Spitzen des Bildes (bei --auto-calibrate sun die\n"
           "                      Absorptionslinien) als CSV wavelength,x,y,height,width: Wellenlänge,\n"
           "                      Bildpunkt, Höhe in der gewichteten Kurve des Bildes, Halbwertsbreite in\n"
           "                      nm; nach Wellenlänge geordnet (\"-\" ist die Standardausgabe). Mit\n"
           "                      --output-dir stattdessen je Bild <Bildname>.peaks.csv dort\n"
           "  --reference-spectrum SPEKTRUM\n"
           "                      mit --reference und --linear: das Spektrum der Lampe, in deren Licht die\n"
           "                      Referenz aufgenommen ist: A (Normlicht A, Halogenlampe), D65,\n"
           "                      planck:KELVIN (Schwarzer Strahler, 1000-25000 K), daylight:KELVIN\n"
           "                      (Tageslicht, 4000-25000 K) oder eine CSV-Datei wavelength,power. Es muss\n"
           "                      den gemessenen Bereich abdecken. Spalte \"spectrum\" (zuletzt): die\n"
           "                      relative spektrale Leistung des Lichts, 1 im Maximum, leer, wo kein Wert\n"
           "  --metrics DATEI     die Lichtfarbe aus dem Spektrum (braucht --reference-spectrum) als JSON:\n"
           "                      x, y, u_prime, v_prime, cct, duv, ra, r (R1-R14), peak_wavelength,\n"
           "                      fwhm, dominant_wavelength, purity, range; null, wo nicht bestimmt (\"-\"\n"
           "                      ist die Standardausgabe). Mit --output-dir stattdessen je Bild\n"
           "                      <Bildname>.metrics.json dort\n"
           "  --help              diese Hilfe\n"
           "  --version           die Versionsnummer\n"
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
