#pragma once

#include "measure/calibration/Calibration.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fm {

// The output path that stands for standard output.
inline const std::string StandardOutputName = "-";

// Each job may hold a decoded picture; more than this is taken for a typing error.
constexpr int kMaxJobs = 256;

// One command line of farbmesser-cli, checked for consistency but not against the file system.
struct CliOptions {
    bool help = false;
    bool version = false;
    std::optional<std::string> configFile;
    std::vector<std::pair<std::string, std::string>> fieldSettings; // --set KEY=TEXT, in the order given
    std::optional<std::string> referencePicture;
    std::optional<std::string> outputFile;
    std::optional<std::string> outputDir;
    std::optional<std::string> overlayFile;
    bool saturation = false;            // --saturation: a column that marks clipped samples
    std::optional<double> resampleStep; // --resample STEP: curves on an even wavelength grid
    // Photometry; unset ones come from the configuration file's own section, if any.
    std::optional<bool> linear;             // --linear: true; --no-linear: false
    std::optional<std::string> darkPicture; // --dark PICTURE: subtracted along the line
    bool noDark = false;                    // --no-dark: none, whatever the configuration names
    std::optional<bool> absorbance;         // --absorbance: a column after "relative" (needs --reference)
    bool average = false;                   // --average: all pictures averaged into one curve set
    std::optional<int> jobs; // --jobs N: pictures of a series measured at once; unset: one a core
    // Calibration; neither given: the configuration file's own section, if any.
    std::vector<CalibrationPoint> calibrationPoints; // --calibrate X,Y=NM, in the order given
    std::optional<std::string> autoCalibrationLamp;  // --auto-calibrate LAMP, a known line list's key
    std::optional<ModelChoice> calibrationModel; // --calibration-model MODEL: the scale through the points
    std::optional<std::string> peaksFile;        // --peaks FILE: the found peaks as CSV
    // The light itself; the spectrum unset: the configuration file's section, if any.
    std::optional<std::string>
        referenceSpectrum;                  // --reference-spectrum SPEKTRUM: the reference lamp's spectrum
    std::optional<std::string> metricsFile; // --metrics FILE: the light's figures as JSON
    std::vector<std::string> pictures;
};

// Parses the arguments after the program name. Throws CliUsageError with a German message.
CliOptions ParseCliOptions(const std::vector<std::string>& args);

// The CSV file for a picture in the output directory: the picture's name without directory and last
// extension, with ".csv".
std::string CsvPathInDir(const std::string& dir, const std::string& picture);

// The peaks file for a picture in the output directory: as CsvPathInDir, with ".peaks.csv".
std::string PeaksPathInDir(const std::string& dir, const std::string& picture);

// The light's figures for a picture in the output directory: as CsvPathInDir, with ".metrics.json".
std::string MetricsPathInDir(const std::string& dir, const std::string& picture);

// The synopsis, ending with a line end.
const char* CliUsageText();
// The synopsis with a line for each option.
std::string CliHelpText();

} // namespace fm
