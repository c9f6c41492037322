// "--version" and "--help" of the window answer on the terminal, without a display.
#include "app/InfoOptions.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

namespace {

TEST(InfoOptions, VersionAndHelpAloneAnswerEverythingElseOpensTheWindow)
{
    EXPECT_EQ(fm::InfoOptionText({"--version"}), std::string("farbmesser " FARBMESSER_PROJECT_VERSION "\n"));
    const std::optional<std::string> help = fm::InfoOptionText({"--help"});
    ASSERT_TRUE(help);
    EXPECT_EQ(help->rfind("Aufruf: farbmesser [BILD]\n", 0), 0u);
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{},
                                               {"bild.png"},
                                               {"--version", "bild.png"},
                                               {"bild.png", "--help"},
                                               {"-reverse"},
                                               {"--Version"}})
        EXPECT_FALSE(fm::InfoOptionText(args)) << args.size();
}

TEST(InfoOptions, TheProgramAnswersWithoutADisplay)
{
    for (const auto& [option, start] : std::vector<std::pair<QString, std::string>>{
             {"--version", "farbmesser " FARBMESSER_PROJECT_VERSION "\n"},
             {"--help", "Aufruf: farbmesser"}}) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        environment.insert("QT_QPA_PLATFORM", "xcb");
        process.setProcessEnvironment(environment);
        process.start(FARBMESSER_WINDOW_PATH, {option});
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        EXPECT_EQ(process.readAllStandardOutput().toStdString().rfind(start, 0), 0u) << option.toStdString();
    }
}

} // namespace
