#include "cli/RunCli.h"

#include "cli/CliOptions.h"
#include "cli/CliUsageError.h"
#include "cli/ConfigFields.h"
#include "cli/DecoderMessages.h"
#include "cli/MetricsJson.h"
#include "cli/OutputClashes.h"
#include "cli/ParallelSeries.h"
#include "cli/PictureMeasurement.h"
#include "cli/Progress.h"
#include "cli/Resample.h"
#include "common/UserError.h"
#include "common/Version.h"
#include "export/OutputBatch.h"
#include "export/OutputFiles.h"
#include "export/OutputTarget.h"
#include "export/ProfileCsv.h"
#include "export/WriteError.h"
#include "light/MeasuredSpectrum.h"
#include "light/ReferenceLight.h"
#include "loading/PictureFiles.h"
#include "measure/params/TMeasureParams.h"
#include "measure/photometry/Photometry.h"
#include "measure/profile/LineWarning.h"
#include "measure/profile/ReferenceCapture.h"
#include "measure/raster/Overlay.h"
#include "settings/IniCalibration.h"
#include "settings/IniCalibrationFit.h"
#include "settings/IniFile.h"
#include "settings/IniLightMeasurement.h"
#include "settings/IniPhotometry.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>

namespace fm {

namespace {

// Every message a sentence, as the window shows it.
std::string sentence(std::string message)
{
    if (!message.empty() && message.back() != '.' && message.back() != '!' && message.back() != '?')
        message += '.';
    return message;
}

// The error's message with what the command line adds: the field that overflowed (the window shows it at
// the field) and the system's reason why an output could not be written.
std::string messageOf(const std::exception& error)
{
    if (const auto* overflow = dynamic_cast<const FieldOverflow*>(&error))
        return std::string(error.what()) + " im Feld " + overflow->Key();
    if (const auto* write = dynamic_cast<const WriteError*>(&error); write && !write->Reason().empty())
        return std::string(error.what()) + ": " + write->Reason();
    return error.what();
}

// Messages of the decoder name the file already; the others get it in front.
void reportPictureError(std::ostream& err, const std::string& picture, const std::string& message)
{
    if (message.find(picture) == std::string::npos)
        err << picture << ": ";
    err << sentence(message) << '\n';
}

FieldTexts loadFieldTexts(const CliOptions& options)
{
    FieldTexts fields;
    if (options.configFile) {
        const std::string& path = *options.configFile;
        std::error_code error;
        if (!std::filesystem::exists(path, error) || std::filesystem::is_directory(path, error) ||
            !std::ifstream(path).is_open())
            throw CliUsageError("Konfigurationsdatei " + path + " kann nicht gelesen werden.");
        if (!LooksLikeIniFile(path))
            throw CliUsageError("Konfigurationsdatei " + path +
                                " ist keine INI-Datei: ihr fehlt ein Abschnitt wie [FormMain].");
        LoadFieldTextsFromIni(fields, path);
    }
    for (const auto& [key, text] : options.fieldSettings)
        fields.SetText(key, text);
    return fields;
}

const char* const kCannotWriteStdout = "In die Standardausgabe kann nicht geschrieben werden";

// The stream's failure with the reason of the write that failed, if a system call failed: the stream keeps
// no errno of its own, so errno is cleared before the stream is used.
WriteError cannotWriteStdout()
{
    return WriteError(kCannotWriteStdout, errno ? WriteFailureReason(errno) : "");
}

// "-" is standard output, as with most tools.
OutputBatch outputBatch(std::ostream& out)
{
    return OutputBatch(StandardOutputName, [&out](std::string_view bytes) {
        errno = 0;
        if (!(out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) << std::flush))
            throw cannotWriteStdout();
    });
}

// The photometry options: the command line's (--no-dark and --no-linear switch off what the configuration
// switches on), else the configuration file's section. The configuration's absorbance counts only with a
// reference, which only the command line gives.
PhotometrySettings photometrySettings(const CliOptions& options)
{
    PhotometrySettings settings;
    if (options.configFile) {
        settings = ReadPhotometrySettings(IniFile(*options.configFile));
        // A configuration names its dark picture as seen from where the file lies, wherever it is run from.
        if (!settings.darkPicture.empty() && std::filesystem::path(settings.darkPicture).is_relative())
            settings.darkPicture =
                (std::filesystem::path(*options.configFile).parent_path() / settings.darkPicture).string();
    }
    if (options.linear)
        settings.linearLight = *options.linear;
    if (options.darkPicture)
        settings.darkPicture = *options.darkPicture;
    if (options.noDark)
        settings.darkPicture.clear();
    if (options.absorbance)
        settings.absorbance = *options.absorbance;
    if (!options.referencePicture)
        settings.absorbance = false;
    return settings;
}

// The reference lamp's spectrum as written: the command line's, else the configuration file's when the run
// measures relative in linear light (the window keeps it there for any measurement). A file named in the
// configuration is seen from where the configuration lies. Empty: none.
std::string referenceSpectrumName(const CliOptions& options, const PhotometrySettings& photometry)
{
    if (options.referenceSpectrum) {
        if (!photometry.linearLight)
            throw CliUsageError("--reference-spectrum geht nur mit linearem Licht (--linear): nur Licht, "
                                "nicht Kamerawerte, lässt sich mit dem Spektrum der Lampe multiplizieren.");
        return *options.referenceSpectrum;
    }
    if (!options.configFile || !options.referencePicture || !photometry.linearLight)
        return {};
    std::string lampName = ReadLightMeasurementSettings(IniFile(*options.configFile)).referenceSpectrum;
    std::error_code error;
    const std::filesystem::path beside = std::filesystem::path(*options.configFile).parent_path() / lampName;
    if (!lampName.empty() && std::filesystem::path(lampName).is_relative() &&
        std::filesystem::is_regular_file(beside, error))
        lampName = beside.string();
    return lampName;
}

// A spectrum that cannot be read or does not cover what is measured is a usage error: the run would not
// measure what it was asked to.
ReferenceLight parseReferenceSpectrum(const std::string& lampName)
{
    try {
        return ReferenceLight::Parse(lampName);
    } catch (const UserError& e) {
        throw CliUsageError(std::string("Referenzspektrum: ") + e.what());
    }
}

void requireCoverage(const ReferenceLight& light, const Series& reference)
{
    if (reference.Count() == 0)
        return;
    double from = reference.XValue(0);
    double to = from;
    for (const SeriesPoint& point : reference.Points()) {
        from = std::min(from, point.x);
        to = std::max(to, point.x);
    }
    try {
        light.RequireCovers(from, to);
    } catch (const UserError& e) {
        throw CliUsageError(std::string("Referenzspektrum: ") + e.what());
    }
}

// The calibration the command line asks for, else the configuration file's when it is switched on there.
// A section that cannot be read or fitted is a usage error: the command line would not run as written.
// The configuration's fit goes to `err` at once, since it holds for every picture.
CalibrationRequest calibrationRequest(const CliOptions& options, std::ostream& err)
{
    CalibrationRequest request;
    if (!options.calibrationPoints.empty() || options.autoCalibrationLamp) {
        request.points = options.calibrationPoints;
        request.model = options.calibrationModel.value_or(ModelChoice{});
        if (options.autoCalibrationLamp)
            request.lamp = FindLineList(*options.autoCalibrationLamp);
        return request;
    }
    if (!options.configFile)
        return request;
    try {
        CalibrationSettings settings = ReadCalibrationSettings(IniFile(*options.configFile));
        if (options.calibrationModel)
            settings.model = *options.calibrationModel;
        if (settings.active)
            request.fitted = FitStoredCalibration(settings);
    } catch (const UserError& e) {
        throw CliUsageError(*options.configFile + ": " + e.what());
    }
    if (request.fitted)
        err << CalibrationReport(*options.configFile, *request.fitted);
    return request;
}

// Peaks of an absorption lamp are its dips.
const LineList* autoCalibrationLamp(const CliOptions& options)
{
    return options.autoCalibrationLamp ? FindLineList(*options.autoCalibrationLamp) : nullptr;
}

LineKind peakKind(const CliOptions& options)
{
    const LineList* lamp = autoCalibrationLamp(options);
    return lamp ? lamp->Kind : LineKind::Emission;
}

// Measures and writes one result; a fit made on the picture goes to `report` first, so that it is there
// also when writing fails.
void measureAndWrite(const CliOptions& options, const std::vector<std::string>& pictures,
                     const MeasureFieldTexts& texts, const Series* reference, const MeasureOptions& measure,
                     std::ostream& out, std::string& report)
{
    const std::string& picture = pictures.front();
    PictureMeasurement measured = MeasurePictures(pictures, texts, reference, measure);
    MeasureSession& session = measured.session;
    const std::optional<Calibration>& calibration = session.ActiveCalibration();
    if (calibration && measure.calibration.FitsOnPicture())
        report += CalibrationReport(picture, *calibration);
    if (const std::string notice = NoLightNotice(session.Result()); !notice.empty())
        report += "farbmesser-cli: " + picture + ": " + notice + ".\n";
    if (const std::string warning =
            LineWarning(measured.params, session.SourceWidth(), session.SourceHeight());
        !warning.empty())
        report += "farbmesser-cli: " + picture + ": " + warning + ".\n";
    const MeasureResult* result = &session.Result();
    MeasureResult resampled;
    if (options.resampleStep) {
        ResampledProfile grid = ResampleProfile(result->curves, result->saturation, *options.resampleStep);
        resampled.curves = std::move(grid.profile);
        resampled.saturation = std::move(grid.saturation);
        resampled.relative = result->relative;
        if (!result->absorbance.empty())
            resampled.absorbance = Absorbance(resampled.curves.All);
        if (result->spectrum.Count() > 0) {
            ProfileSeries spectrum;
            spectrum.All = result->spectrum;
            resampled.spectrum = ResampleProfile(spectrum, {}, *options.resampleStep).profile.All;
        }
        result = &resampled;
    }
    // Every output is made before any is written, and written together: a failed run changes no file.
    OutputBatch outputs = outputBatch(out);
    outputs.Add(options.outputDir ? CsvPathInDir(*options.outputDir, picture)
                                  : options.outputFile.value_or(StandardOutputName),
                ProfileCsv(*result, options.saturation));
    if (options.peaksFile)
        outputs.Add(options.outputDir ? PeaksPathInDir(*options.outputDir, picture) : *options.peaksFile,
                    PeaksCsv(PicturePeaks(session.Source(), measured.params, calibration, peakKind(options),
                                          autoCalibrationLamp(options)),
                             measured.params));
    if (options.metricsFile)
        outputs.Add(options.outputDir ? MetricsPathInDir(*options.outputDir, picture) : *options.metricsFile,
                    MetricsJson(MeasureResultLight(session.Result())));
    if (options.overlayFile)
        outputs.Add(*options.overlayFile, EncodePng(session.Display(), *options.overlayFile));
    outputs.WriteAll();
}

// A series without its reference cannot be relative: when the reference fails, nothing is measured.
std::optional<CapturedReference> captureReference(const CliOptions& options, const FieldTexts& fields,
                                                  const MeasureFieldTexts& texts,
                                                  const MeasureOptions& measure, std::ostream& err)
{
    const char* const nothingMeasured = "farbmesser-cli: Ohne Referenz wird kein Bild gemessen.\n";
    float fraction = 0;
    try {
        fraction = LimitFraction(fields.Text("EditLim"));
    } catch (const std::exception& e) {
        err << "farbmesser-cli: EditLim: " << sentence(e.what()) << '\n' << nothingMeasured;
        return std::nullopt;
    }
    std::string report;
    try {
        const PictureMessages messages(*options.referencePicture, report);
        CapturedReference captured =
            CaptureReferenceFromPicture(*options.referencePicture, texts, fraction, measure);
        err << report;
        return captured;
    } catch (const std::exception& e) {
        err << report;
        reportPictureError(err, *options.referencePicture, messageOf(e));
        err << nothingMeasured;
        return std::nullopt;
    }
}

int run(const CliOptions& options, std::ostream& out, std::ostream& err, bool errIsTerminal)
{
    const FieldTexts fields = loadFieldTexts(options);
    const MeasureFieldTexts texts = fields.MeasureTexts();
    const PhotometrySettings photometry = photometrySettings(options);
    const std::string spectrumName = referenceSpectrumName(options, photometry);
    if (options.metricsFile && spectrumName.empty())
        throw CliUsageError("--metrics braucht das Spektrum der Referenzlampe (--reference-spectrum) und "
                            "lineares Licht (--linear).");
    std::vector<std::string> moreInputs;
    if (!photometry.darkPicture.empty())
        moreInputs.push_back(photometry.darkPicture);
    std::error_code fileError;
    if (!spectrumName.empty() && std::filesystem::is_regular_file(spectrumName, fileError))
        moreInputs.push_back(spectrumName);
    CheckOutputTargets(options, moreInputs);
    std::optional<ReferenceLight> lamp;
    if (!spectrumName.empty())
        lamp = parseReferenceSpectrum(spectrumName);
    MeasureOptions measure;
    measure.calibration = calibrationRequest(options, err);
    measure.saturation = options.saturation;
    measure.linearLight = photometry.linearLight;
    measure.absorbance = photometry.absorbance;
    measure.overlay = options.overlayFile.has_value();
    if (!photometry.darkPicture.empty()) {
        std::string report;
        try {
            const PictureMessages messages(photometry.darkPicture, report);
            measure.dark =
                LoadPictureFile(photometry.darkPicture, PictureRole::DarkPicture, MeasuredRegion(texts));
            measure.darkPath = photometry.darkPicture;
        } catch (const std::exception& e) {
            err << report;
            reportPictureError(err, photometry.darkPicture, messageOf(e));
            return 1;
        }
        err << report;
    }

    std::optional<Series> reference;
    if (options.referencePicture) {
        std::optional<CapturedReference> captured = captureReference(options, fields, texts, measure, err);
        if (!captured)
            return 1;
        reference = std::move(captured->reference);
        if (lamp) {
            requireCoverage(*lamp, *reference);
            measure.referenceSpectrum = ToReferenceSpectrum(*lamp);
        }
        // Relative values divide the picture by the reference position by position along the line, so
        // both must share one scale: the one fitted on the reference, the lamp's own light, where every
        // line shows (a sample may swallow some).
        if (measure.calibration.FitsOnPicture()) {
            if (captured->calibration)
                err << CalibrationReport(*options.referencePicture, *captured->calibration);
            measure.calibration = {{}, nullptr, std::move(captured->calibration), {}};
        }
    }
    if (options.outputDir)
        EnsureDirectory(*options.outputDir);

    if (options.average) {
        std::string report;
        try {
            // The averaged pictures give one result, named after the first.
            const PictureMessages messages(options.pictures.front(), report);
            measureAndWrite(options, options.pictures, texts, reference ? &*reference : nullptr, measure, out,
                            report);
        } catch (const std::exception& e) {
            err << report << "farbmesser-cli: " << sentence(messageOf(e)) << '\n';
            return 1;
        }
        err << report;
        return 0;
    }

    int status = 0;
    Progress progress(err, options.pictures.size(),
                      errIsTerminal && options.outputDir && options.pictures.size() > 1);
    // Each picture's messages (its decoders', its fit), gathered by its worker, reported in picture order.
    std::vector<std::string> reports(options.pictures.size());
    SeriesSteps steps;
    steps.measure = [&](size_t i) {
        const PictureMessages messages(options.pictures[i], reports[i]);
        measureAndWrite(options, {options.pictures[i]}, texts, reference ? &*reference : nullptr, measure,
                        out, reports[i]);
    };
    steps.started = [&](size_t i) { progress.Show(i, options.pictures[i]); };
    steps.succeeded = [&](size_t i) {
        if (!reports[i].empty()) {
            progress.Clear();
            err << reports[i];
        }
    };
    steps.failed = [&](size_t i, std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            // One bad picture does not stop the batch.
            progress.Clear();
            err << reports[i];
            reportPictureError(err, options.pictures[i], messageOf(e));
            status = 1;
        }
    };
    RunSeries(options.pictures.size(), options.jobs ? *options.jobs : AvailableCores(), steps);
    progress.Clear();
    return status;
}

} // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool errIsTerminal)
{
    try {
        const CliOptions options = ParseCliOptions(args);
        // Help and version count as written only when they reached standard output.
        if (options.help || options.version) {
            errno = 0;
            if (options.help)
                out << CliHelpText();
            else
                out << "farbmesser-cli " << kVersion << '\n';
            if (!(out << std::flush)) {
                err << "farbmesser-cli: " << sentence(messageOf(cannotWriteStdout())) << '\n';
                return 1;
            }
            return 0;
        }
        return run(options, out, err, errIsTerminal);
    } catch (const CliUsageError& e) {
        err << "farbmesser-cli: " << sentence(e.what()) << '\n' << CliUsageText() << "Mehr mit --help.\n";
        return 2;
    } catch (const std::exception& e) {
        err << "farbmesser-cli: " << sentence(messageOf(e)) << '\n';
        return 1;
    }
}

} // namespace fm
