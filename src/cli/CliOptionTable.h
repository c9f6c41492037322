#pragma once

#include "cli/CliOptions.h"

#include <string>
#include <utility>
#include <vector>

namespace fm {

// What an option takes after it.
enum class CliArgument {
    None,     // a switch
    Action,   // --help, --version: a switch that ends the parsing
    File,     // a file name
    Folder,   // a folder name
    Field,    // KEY=TEXT of a window field
    Lamp,     // a known line list's key
    Model,    // a calibration model's name
    Spectrum, // a named light or a spectrum file
    Text,     // a number or a point: nothing to complete
};

// One option of farbmesser-cli: the parser, the help, and the checks of the manual page and the completion
// all read it from here, so that none of them can name an option the others do not know.
struct CliOption {
    std::string name;     // "--config"
    std::string label;    // the help's left column, "--config DATEI"
    CliArgument argument; // what follows the name
    std::string help;     // the help's right column, lines separated by '\n'
    // Takes the value into the options (a switch gets an empty value); throws CliUsageError.
    void (*apply)(CliOptions& options, const std::string& name, const std::string& value);
};

inline bool TakesValue(const CliOption& option)
{
    return option.argument != CliArgument::None && option.argument != CliArgument::Action;
}

// Every option, in the order of the help.
const std::vector<CliOption>& CliOptionTable();

// The option named `name` exactly, or null.
const CliOption* FindCliOption(const std::string& name);

// The help's lines for the table, each ending with a line end.
std::string CliOptionHelpLines();

// The names --calibration-model takes, with the model each stands for, in the order of the help.
const std::vector<std::pair<std::string, ModelChoice>>& CalibrationModelNames();

} // namespace fm
