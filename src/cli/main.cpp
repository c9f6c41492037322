#include "cli/DecoderMessages.h"
#include "cli/RunCli.h"
#include "common/GermanQtTexts.h"

#include <QCoreApplication>

#include <clocale>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

int main(int argc, char** argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);

    // A core application: the pictures' Qt Gui part (a module, loaded when needed) needs no application of
    // its own, and without one no platform plugin and no fonts are loaded at start.
    // Qt would take arguments such as "-reverse" or "-platform" for itself; it gets the program name only.
    char programName[] = "farbmesser-cli";
    int qtArgc = 1;
    char* qtArgv[] = {programName, nullptr};
    std::ios::sync_with_stdio(false);
    // After the line above: std::cerr keeps writing to the descriptor, whatever C's stderr becomes.
    const fm::DecoderMessages decoderMessages;
    QCoreApplication app(qtArgc, qtArgv);
    fm::InstallGermanQtTexts(app);
    // The application adopts the user's locale; number conversions must not follow it.
    std::setlocale(LC_NUMERIC, "C");

    return fm::RunCli(args, std::cout, std::cerr, isatty(STDERR_FILENO) == 1);
}
