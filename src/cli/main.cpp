#include "cli/RunCli.h"
#include "common/GermanQtTexts.h"

#include <QCoreApplication>

#include <clocale>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Qt's warnings about the environment (no XDG_RUNTIME_DIR, odd PNG chunks) are not the tool's business;
// stderr carries the tool's own messages.
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::cerr << message.toStdString() << '\n';
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);

    // Decoding and encoding pictures need Qt Gui's image classes but no application of it: without one, no
    // platform plugin and no fonts are loaded, which was most of the start-up time.
    // Qt would take arguments such as "-reverse" or "-platform" for itself; it gets the program name only.
    char programName[] = "farbmesser-cli";
    int qtArgc = 1;
    char* qtArgv[] = {programName, nullptr};
    qInstallMessageHandler(quietMessages);
    QCoreApplication app(qtArgc, qtArgv);
    fm::InstallGermanQtTexts(app);
    // The application adopts the user's locale; number conversions must not follow it.
    std::setlocale(LC_NUMERIC, "C");

    std::ios::sync_with_stdio(false);
    return fm::RunCli(args, std::cout, std::cerr, isatty(STDERR_FILENO) == 1);
}
