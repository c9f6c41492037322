#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace fm {

// The command line tool: args are the arguments after the program name. Writes CSV (or the help text) to out
// and messages to err. Returns 0 on success, 1 when a picture could not be measured or written, 2 for a
// command line that cannot be run. Needs a QCoreApplication for the image plugins. When err is a terminal, a
// series written to --output-dir shows its progress there.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           bool errIsTerminal = false);

} // namespace fm
