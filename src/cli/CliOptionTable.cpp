#include "cli/CliOptionTable.h"

#include "cli/CliUsageError.h"
#include "measure/calibration/LineLists.h"
#include "measure/params/FieldTexts.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

namespace fm {

namespace {

void setOnce(std::optional<std::string>& target, const std::string& option, const std::string& value)
{
    if (target)
        throw CliUsageError("Option " + option + " ist mehrfach angegeben.");
    if (value.empty())
        throw CliUsageError("Option " + option + " braucht einen nicht leeren Wert.");
    target = value;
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

void addFieldSetting(CliOptions& options, const std::string&, const std::string& value)
{
    const size_t equals = value.find('=');
    if (equals == std::string::npos)
        throw CliUsageError("--set erwartet SCHLÜSSEL=TEXT, nicht \"" + value + "\".");
    std::string key = value.substr(0, equals);
    if (!FieldTexts::IsKey(key))
        throw CliUsageError("Unbekanntes Feld \"" + key + "\" bei --set.");
    options.fieldSettings.emplace_back(std::move(key), value.substr(equals + 1));
}

// A positive finite number with a decimal point or comma.
void setResampleStep(CliOptions& options, const std::string&, const std::string& value)
{
    if (options.resampleStep)
        throw CliUsageError("Option --resample ist mehrfach angegeben.");
    const std::optional<double> step = parseNumber(commasToPoints(value));
    if (!step || *step <= 0)
        throw CliUsageError("--resample erwartet eine Schrittweite größer als 0 in der Einheit der "
                            "Wellenlängen (etwa 1 oder 0,5), nicht \"" +
                            value + "\".");
    options.resampleStep = *step;
}

void setJobs(CliOptions& options, const std::string&, const std::string& value)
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
void addCalibrationPoint(CliOptions& options, const std::string&, const std::string& value)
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

void setAutoCalibrationLamp(CliOptions& options, const std::string&, const std::string& value)
{
    if (options.autoCalibrationLamp)
        throw CliUsageError("Option --auto-calibrate ist mehrfach angegeben.");
    if (!FindLineList(value))
        throw CliUsageError("Unbekannte Lampe \"" + value + "\" bei --auto-calibrate; bekannt sind " +
                            knownLampKeys() + ".");
    options.autoCalibrationLamp = value;
}

void setCalibrationModel(CliOptions& options, const std::string&, const std::string& value)
{
    if (options.calibrationModel)
        throw CliUsageError("Option --calibration-model ist mehrfach angegeben.");
    std::string names;
    for (const auto& [name, model] : CalibrationModelNames()) {
        if (name == value) {
            options.calibrationModel = model;
            return;
        }
        names += (names.empty() ? "" : ", ") + name;
    }
    throw CliUsageError("Unbekanntes Modell \"" + value + "\" bei --calibration-model; bekannt sind " +
                        names + ".");
}

void setLinear(CliOptions& options, const std::string& name, const std::string&)
{
    const bool linear = name == "--linear";
    if (options.linear && *options.linear != linear)
        throw CliUsageError("--linear und --no-linear schließen einander aus.");
    options.linear = linear;
}

// The setters of the plain options, one per field of CliOptions.
template <std::optional<std::string> CliOptions::*field>
void setText(CliOptions& options, const std::string& name, const std::string& value)
{
    setOnce(options.*field, name, value);
}

template <bool CliOptions::*field> void setSwitch(CliOptions& options, const std::string&, const std::string&)
{
    options.*field = true;
}

void setAbsorbance(CliOptions& options, const std::string&, const std::string&)
{
    options.absorbance = true;
}

std::vector<CliOption> makeTable()
{
    using A = CliArgument;
    return {
        {"--config", "--config DATEI", A::File, "Feldwerte aus Abschnitt [FormMain] einer INI-Datei lesen",
         setText<&CliOptions::configFile>},
        {"--set", "--set FELD=TEXT", A::Field,
         "ein Feld setzen (EditXS, EditYS, EditXE, EditYE, EditLS, EditLE,\n"
         "EditWidth, EditR, EditG, EditB, EditLim, EditFileName); nach --config",
         addFieldSetting},
        {"--reference", "--reference BILD", A::File,
         "Referenz aus diesem Bild festlegen, Ausgabe relativ dazu in %",
         setText<&CliOptions::referencePicture>},
        {"--output", "--output DATEI", A::File,
         "CSV in diese Datei statt auf die Standardausgabe (ein Bild; \"-\" ist die\n"
         "Standardausgabe; Pipes und Geräte werden beschrieben, nicht ersetzt)",
         setText<&CliOptions::outputFile>},
        {"--output-dir", "--output-dir VERZ", A::Folder,
         "je Bild eine CSV-Datei <Bildname>.csv in diesem Verzeichnis", setText<&CliOptions::outputDir>},
        {"--overlay", "--overlay DATEI", A::File,
         "das Bild mit eingezeichneter Messlinie als PNG schreiben (ein Bild;\n"
         "\"-\" ist die Standardausgabe)",
         setText<&CliOptions::overlayFile>},
        {"--saturation", "--saturation", A::None,
         "Spalte \"saturated\": 1, wo ein Abtastpunkt des Streifens in einem\n"
         "Farbkanal 255 erreicht (übersteuerte Pixel), sonst 0",
         setSwitch<&CliOptions::saturation>},
        {"--resample", "--resample SCHRITT", A::Text,
         "Kurven linear auf ein gleichmäßiges Wellenlängenraster umrechnen: von\n"
         "der kleineren zur größeren Endwellenlänge in Schritten von SCHRITT\n"
         "(der letzte Punkt liegt nicht hinter dem Ende); jeder Wert wird\n"
         "zwischen den beiden benachbarten Messpunkten linear interpoliert, ein\n"
         "Punkt gilt als übersteuert, wenn einer dieser beiden es ist",
         setResampleStep},
        {"--jobs", "--jobs N", A::Text,
         "N Bilder einer Serie zugleich messen, 1 bis " + std::to_string(kMaxJobs) +
             " (Vorgabe: einmal je\n"
             "Prozessorkern); Ausgaben, Meldungen und Rückgabewert wie nacheinander\n"
             "gemessen",
         setJobs},
        {"--linear", "--linear", A::None,
         "lineares Licht: jedes Pixel vor dem Mitteln aus sRGB in Lichtstärke\n"
         "umrechnen (Kurven auf einer linearen Skala 0-255)",
         setLinear},
        {"--no-linear", "--no-linear", A::None,
         "Kamerawerte, auch wenn die Konfiguration lineares Licht einschaltet", setLinear},
        {"--dark", "--dark BILD", A::File,
         "Dunkelbild (gleich groß wie die Bilder, Licht aus): seine Kurven entlang\n"
         "derselben Linie werden von denen des Bildes und der Referenz abgezogen",
         setText<&CliOptions::darkPicture>},
        {"--no-dark", "--no-dark", A::None, "kein Dunkelbild, auch wenn die Konfiguration eines nennt",
         setSwitch<&CliOptions::noDark>},
        {"--absorbance", "--absorbance", A::None,
         "mit --reference: Spalte \"absorbance\" = -log10(relative / 100) nach\n"
         "\"relative\", leer, wo relative nicht über 0 liegt",
         setAbsorbance},
        {"--average", "--average", A::None,
         "alle BILDer (mindestens zwei, gleich groß) zu einem Kurvensatz mitteln,\n"
         "eine CSV-Ausgabe (bei --output-dir nach dem ersten Bild benannt)",
         setSwitch<&CliOptions::average>},
        {"--calibrate", "--calibrate X,Y=NM", A::Text,
         "Kalibrierung: der Bildpunkt X,Y (Pixel, Dezimalpunkt) liegt nahe einer\n"
         "Linie der Wellenlänge NM; er rückt auf die nächste Spitze des Bildes\n"
         "entlang der Messlinie (höchstens 5 Pixel weit). Mindestens zweimal\n"
         "angeben; durch die Punkte wird die Skala von --calibration-model\n"
         "gelegt (sehr nahe Punkte zählen als eine Stelle), die statt\n"
         "EditLS/EditLE die Wellenlängen aller Ausgaben liefert",
         addCalibrationPoint},
        {"--auto-calibrate", "--auto-calibrate LAMPE", A::Lamp,
         "Kalibrierung an den Linien einer Lampe, je Bild erkannt (EditLS und\n"
         "EditLE als grobe Schätzung): cfl (Energiesparlampe), hg (Quecksilber),\n"
         "sun (Sonne, Fraunhoferlinien), h (Wasserstoff), ne (Neon), laser",
         setAutoCalibrationLamp},
        {"--calibration-model", "--calibration-model MODELL", A::Model,
         "die Skala durch die Punkte von --calibrate, --auto-calibrate oder der\n"
         "Konfiguration: physical (Gitter und Objektiv: wenige Linien genügen,\n"
         "sie hält auch jenseits der Linien), poly1, poly2, poly3 (Polynom\n"
         "höchstens dieses Grades) oder auto (Vorgabe: physical, außer ein\n"
         "Polynom sagt die Punkte besser vorher)",
         setCalibrationModel},
        {"--peaks", "--peaks DATEI", A::File,
         "die gefundenen Spitzen des Bildes (bei --auto-calibrate sun die\n"
         "Absorptionslinien) als CSV wavelength,x,y,height,width: Wellenlänge,\n"
         "Bildpunkt, Höhe in der gewichteten Kurve des Bildes, Halbwertsbreite in\n"
         "nm; nach Wellenlänge geordnet (\"-\" ist die Standardausgabe). Mit\n"
         "--output-dir stattdessen je Bild <Bildname>.peaks.csv dort",
         setText<&CliOptions::peaksFile>},
        {"--reference-spectrum", "--reference-spectrum SPEKTRUM", A::Spectrum,
         "mit --reference und --linear: das Spektrum der Lampe, in deren Licht die\n"
         "Referenz aufgenommen ist: A (Normlicht A, Halogenlampe), D65,\n"
         "planck:KELVIN (Schwarzer Strahler, 1000-25000 K), daylight:KELVIN\n"
         "(Tageslicht, 4000-25000 K) oder eine CSV-Datei wavelength,power. Es muss\n"
         "den gemessenen Bereich abdecken. Spalte \"spectrum\" (zuletzt): die\n"
         "relative spektrale Leistung des Lichts, 1 im Maximum, leer, wo kein Wert",
         setText<&CliOptions::referenceSpectrum>},
        {"--metrics", "--metrics DATEI", A::File,
         "die Lichtfarbe aus dem Spektrum (braucht --reference-spectrum) als JSON:\n"
         "x, y, u_prime, v_prime, cct, duv, ra, r (R1-R14), peak_wavelength,\n"
         "fwhm, dominant_wavelength, purity, range; null, wo nicht bestimmt (\"-\"\n"
         "ist die Standardausgabe). Mit --output-dir stattdessen je Bild\n"
         "<Bildname>.metrics.json dort",
         setText<&CliOptions::metricsFile>},
        {"--help", "--help", A::Action, "diese Hilfe", setSwitch<&CliOptions::help>},
        {"--version", "--version", A::Action, "die Versionsnummer", setSwitch<&CliOptions::version>},
    };
}

// The help's columns: the label from the third character, the text from the 23rd.
constexpr size_t kLabelIndent = 2;
constexpr size_t kTextColumn = 22;

} // namespace

const std::vector<CliOption>& CliOptionTable()
{
    static const std::vector<CliOption> table = makeTable();
    return table;
}

const std::vector<std::pair<std::string, ModelChoice>>& CalibrationModelNames()
{
    static const std::vector<std::pair<std::string, ModelChoice>> names = {
        {"auto", ModelChoice{CalibrationModel::Automatic}},
        {"physical", ModelChoice{CalibrationModel::Physical}},
        {"poly1", ModelChoice{CalibrationModel::Polynomial, 1}},
        {"poly2", ModelChoice{CalibrationModel::Polynomial, 2}},
        {"poly3", ModelChoice{CalibrationModel::Polynomial, 3}}};
    return names;
}

const CliOption* FindCliOption(const std::string& name)
{
    for (const CliOption& option : CliOptionTable())
        if (option.name == name)
            return &option;
    return nullptr;
}

std::string CliOptionHelpLines()
{
    const std::string indent(kTextColumn, ' ');
    std::string lines;
    for (const CliOption& option : CliOptionTable()) {
        std::string line = std::string(kLabelIndent, ' ') + option.label;
        // A label too long for its column stands on a line of its own.
        line += line.size() + 2 <= kTextColumn ? std::string(kTextColumn - line.size(), ' ') : "\n" + indent;
        for (const char c : option.help)
            line += c == '\n' ? "\n" + indent : std::string(1, c);
        lines += line + "\n";
    }
    return lines;
}

} // namespace fm
