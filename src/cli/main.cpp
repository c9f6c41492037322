#include "cli/RunCli.h"

#include <QGuiApplication>

#include <clocale>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);

    // Decoding needs Qt Gui but no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt would take arguments such as "-reverse" or "-platform" for itself; it gets the program name only.
    char programName[] = "farbmesser-cli";
    int qtArgc = 1;
    char* qtArgv[] = {programName, nullptr};
    QGuiApplication app(qtArgc, qtArgv);
    // QGuiApplication adopts the user's locale; number conversions must not follow it.
    std::setlocale(LC_NUMERIC, "C");

    std::ios::sync_with_stdio(false);
    return fm::RunCli(args, std::cout, std::cerr);
}
