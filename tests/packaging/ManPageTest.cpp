// The manual pages: German, formatted without a warning, with every option, the exit codes and the INI
// layout.
#include "support/RunProgram.h"

#include "cli/CliOptionTable.h"
#include "cli/CliOptions.h"
#include "measure/params/ParameterFields.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include <map>
#include <set>

namespace {

using fmtest::BuildPath;
using fmtest::RunProgram;

const QStringList kPages = {"farbmesser.1", "farbmesser-cli.1"};

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

QString Page(const QString& name)
{
    return QString::fromUtf8(ReadFile(BuildPath("man/" + name)));
}

// The options that a help text lists, such as "--output-dir".
std::set<QString> OptionsIn(const QString& text)
{
    std::set<QString> options;
    const QRegularExpression option(QStringLiteral("(?:^|[\\s\\[|])(--[a-z][a-z-]*)"));
    for (auto it = option.globalMatch(text); it.hasNext();)
        options.insert(it.next().captured(1));
    return options;
}

TEST(ManPages, FormatWithoutAnyWarning)
{
    for (const QString& page : kPages) {
        const fmtest::Ran ran = RunProgram("groff", {"-k", "-ww", "-z", "-man", BuildPath("man/" + page)});
        EXPECT_EQ(ran.code, 0) << page.toStdString();
        EXPECT_EQ(ran.err, "") << page.toStdString();
    }
}

TEST(ManPages, GiveTheirNameLineToWhatis)
{
    const std::vector<std::pair<QString, std::string>> names = {
        {"farbmesser.1", "\"farbmesser - ein Lichtspektrum aus einem Foto ablesen\""},
        {"farbmesser-cli.1", "\"farbmesser-cli - Lichtspektren aus Fotos als CSV ablesen\""},
    };
    for (const auto& [page, line] : names) {
        const fmtest::Ran ran = RunProgram("lexgrog", {BuildPath("man/" + page)});
        EXPECT_EQ(ran.code, 0) << ran.err;
        EXPECT_NE(ran.out.find(line), std::string::npos) << ran.out;
    }
}

TEST(ManPages, CarryTheVersionSectionsAndTheIniLayout)
{
    for (const QString& name : kPages) {
        const QString page = Page(name);
        EXPECT_FALSE(page.contains('@')) << name.toStdString() << ": a placeholder left";
        EXPECT_TRUE(page.contains("\"Farbmesser " FARBMESSER_PROJECT_VERSION "\"")) << name.toStdString();
        for (const char* section : {"BEZEICHNUNG", "ÜBERSICHT", "BESCHREIBUNG", "OPTIONEN", "RÜCKGABEWERT",
                                    "BEISPIELE", "SIEHE AUCH"})
            EXPECT_TRUE(page.contains(QStringLiteral(".SH ") + QString::fromUtf8(section)))
                << name.toStdString() << ": " << section;
        // The settings file as the window writes it at first: every field with its start text.
        EXPECT_TRUE(page.contains("[FormMain]"));
        for (const fm::ParameterField& field : fm::kParameterFields) {
            const std::string line = std::string(field.key) + '=' + std::string(field.startText) + '\n';
            EXPECT_TRUE(page.contains(QString::fromStdString(line))) << name.toStdString() << ": " << line;
        }
        EXPECT_TRUE(page.contains("CheckBoxRef=0\n"));
    }
}

TEST(ManPages, DescribeEveryOptionOfTheCommandLineAndItsExitCodes)
{
    const QString page = Page("farbmesser-cli.1");
    const std::set<QString> options = OptionsIn(QString::fromStdString(fm::CliHelpText()));
    EXPECT_GE(options.size(), 11u);
    for (const QString& option : options) {
        QString escaped = option;
        escaped.replace('-', "\\-");
        // Each option has an entry of its own (.TP, then the option in bold).
        EXPECT_TRUE(page.contains(
            QRegularExpression("\\.TP\\n\\.BI? " + QRegularExpression::escape(escaped) + "[ \\n]")))
            << option.toStdString();
    }
    // Exactly the parser's options have entries, a value shown in italics where the option takes one.
    std::set<QString> entries;
    const QRegularExpression entry(QStringLiteral("\\.TP\\n\\.(BI?) ((?:\\\\-|[a-z])+)[ \\n]"));
    std::map<QString, bool> takesValue;
    for (auto it = entry.globalMatch(page); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QString name = match.captured(2);
        name.replace("\\-", "-");
        if (!name.startsWith("--"))
            continue;
        entries.insert(name);
        takesValue[name] = match.captured(1) == "BI";
    }
    std::set<QString> table;
    for (const fm::CliOption& row : fm::CliOptionTable()) {
        const QString name = QString::fromStdString(row.name);
        table.insert(name);
        EXPECT_EQ(takesValue[name], fm::TakesValue(row)) << row.name;
    }
    EXPECT_EQ(entries, table);
    const qsizetype exitCodes = page.indexOf(".SH RÜCKGABEWERT");
    ASSERT_GE(exitCodes, 0);
    for (const char* code : {".B 0\n", ".B 1\n", ".B 2\n"})
        EXPECT_GT(page.indexOf(code, exitCodes), exitCodes) << code;
}

// A larger --jobs is refused; the help, the manual page and the README say where the limit lies.
TEST(ManPages, StateTheLimitOfJobsLikeTheHelpAndTheReadme)
{
    const QString range = QStringLiteral("1 bis %1").arg(fm::kMaxJobs);
    EXPECT_TRUE(QString::fromStdString(fm::CliHelpText()).contains(range));
    EXPECT_TRUE(Page("farbmesser-cli.1").contains(range));
    const QString readme = QString::fromUtf8(ReadFile(FARBMESSER_SOURCE_DIR "/README.md"));
    EXPECT_TRUE(readme.contains(QStringLiteral("N from 1 to %1").arg(fm::kMaxJobs)));
}

TEST(ManPages, InstalledCompressedWithoutNameOrTimeStamp)
{
    for (const QString& page : kPages) {
        const QByteArray packed = ReadFile(BuildPath("man/" + page + ".gz"));
        ASSERT_GT(packed.size(), 10) << page.toStdString();
        // RFC 1952: flags in byte 3 (0x08: a file name follows), modification time in bytes 4 to 7.
        EXPECT_EQ(packed[3] & 0x08, 0) << page.toStdString();
        EXPECT_EQ(packed.mid(4, 4), QByteArray(4, '\0')) << page.toStdString();
        const fmtest::Ran unpacked = RunProgram("gzip", {"-dc", BuildPath("man/" + page + ".gz")});
        EXPECT_EQ(unpacked.out, ReadFile(BuildPath("man/" + page)).toStdString()) << page.toStdString();
    }
}

} // namespace
