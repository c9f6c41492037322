// The bash completion of farbmesser-cli, driven as bash drives it: COMP_WORDS and COMP_CWORD set, the
// function called, COMPREPLY read.
#include "support/RunProgram.h"

#include "cli/CliOptionTable.h"
#include "cli/CliOptions.h"
#include "measure/calibration/LineLists.h"
#include "measure/params/ParameterFields.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <set>

namespace {

// The words offered when the cursor is at the end of the last word; run in `folder`.
std::set<std::string> Offered(const QStringList& words, const QString& folder)
{
    const QString script = QStringLiteral("source \"$0\" || exit 3\n"
                                          "COMP_WORDS=(\"$@\")\n"
                                          "COMP_CWORD=$(($# - 1))\n"
                                          "_farbmesser_cli || exit 4\n"
                                          "printf '%s\\n' \"${COMPREPLY[@]}\"\n");
    QStringList args = {
        "--norc",        "--noprofile", "-c", script, fmtest::SourcePath("data/completion/farbmesser-cli"),
        "farbmesser-cli"};
    args += words;
    const fmtest::Ran ran = fmtest::RunProgram("bash", args, folder);
    EXPECT_EQ(ran.code, 0) << ran.err;
    EXPECT_EQ(ran.err, "");
    std::set<std::string> offered;
    for (const QString& line : QString::fromStdString(ran.out).split('\n', Qt::SkipEmptyParts))
        offered.insert(line.toStdString());
    return offered;
}

class Completion : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath("serie");
        QDir(m_dir.path()).mkpath("sonne");
        for (const char* name : {"spektrum.png", "spektrum.jpg", "messung.ini", "-x.png"}) {
            QFile file(m_dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }

    std::set<std::string> Offered(const QStringList& words) const { return ::Offered(words, m_dir.path()); }

    QTemporaryDir m_dir;
};

TEST_F(Completion, OffersExactlyTheOptionsOfTheHelpText)
{
    std::set<std::string> options;
    const QRegularExpression option(QStringLiteral("(?:^|[\\s\\[|])(--[a-z][a-z-]*)"));
    for (auto it = option.globalMatch(QString::fromStdString(fm::CliHelpText())); it.hasNext();)
        options.insert(it.next().captured(1).toStdString());
    EXPECT_EQ(Offered({"-"}), options);
    EXPECT_EQ(Offered({"--"}), options);
    std::set<std::string> table;
    for (const fm::CliOption& row : fm::CliOptionTable())
        table.insert(row.name);
    EXPECT_EQ(options, table);
}

// Every option of the parser's table, completed as its row says: a new option that the completion does not
// know fails here.
TEST_F(Completion, CompletesEachOptionsValueAsTheOptionTableSays)
{
    using fm::CliArgument;
    using Words = std::set<std::string>;
    Words lamps;
    for (const fm::LineList& list : fm::BuiltInLineLists())
        lamps.insert(list.Key);
    Words models;
    for (const auto& [name, model] : fm::CalibrationModelNames())
        models.insert(name);
    const Words files = {"spektrum.png", "spektrum.jpg", "serie", "sonne"};
    for (const fm::CliOption& row : fm::CliOptionTable()) {
        SCOPED_TRACE(row.name);
        const QString name = QString::fromStdString(row.name);
        switch (row.argument) {
        case CliArgument::None:
        case CliArgument::Action:
            // The next word is a picture again.
            EXPECT_EQ(Offered({name, "s"}), files);
            break;
        case CliArgument::File:
            EXPECT_EQ(Offered({name, "s"}), files);
            EXPECT_EQ(Offered({name, "-"}), Words{"-x.png"});
            break;
        case CliArgument::Folder:
            EXPECT_EQ(Offered({name, "s"}), (Words{"serie", "sonne"}));
            break;
        case CliArgument::Field:
            EXPECT_EQ(Offered({name, "EditR"}), Words{"EditR="});
            break;
        case CliArgument::Lamp:
            EXPECT_EQ(Offered({name, ""}), lamps);
            break;
        case CliArgument::Model:
            EXPECT_EQ(Offered({name, ""}), models);
            EXPECT_EQ(Offered({name, "p"}), (Words{"physical", "poly1", "poly2", "poly3"}));
            break;
        case CliArgument::Spectrum:
            EXPECT_EQ(Offered({name, "D"}), Words{"D65"});
            EXPECT_EQ(Offered({name, "sp"}), (Words{"spektrum.png", "spektrum.jpg"}));
            break;
        case CliArgument::Text:
            EXPECT_EQ(Offered({name, ""}), Words{});
            break;
        }
    }
}

TEST_F(Completion, OffersEveryFieldKeyForSet)
{
    std::set<std::string> keys;
    for (const fm::ParameterField& field : fm::kParameterFields)
        keys.insert(std::string(field.key) + '=');
    EXPECT_EQ(Offered({"--set", ""}), keys);
    EXPECT_EQ(Offered({"--set", "Edit"}), keys);
}

TEST_F(Completion, CompletesWhatEachPlaceTakes)
{
    using Words = std::set<std::string>;
    const std::vector<std::pair<QStringList, Words>> cases = {
        {{"--o"}, {"--output", "--output-dir", "--overlay"}},
        {{"--sat"}, {"--saturation"}},
        // Pictures and files: every file and folder (folders to walk into).
        {{"sp"}, {"spektrum.png", "spektrum.jpg"}},
        {{"s"}, {"spektrum.png", "spektrum.jpg", "serie", "sonne"}},
        {{"--config", "m"}, {"messung.ini"}},
        {{"--reference", "spektrum.p"}, {"spektrum.png"}},
        {{"--output", "--jobs", "2", "s"}, {"spektrum.png", "spektrum.jpg", "serie", "sonne"}},
        // Folders only for the output folder, also written with "=" (one word, or three where "=" breaks
        // words).
        {{"--output-dir", "s"}, {"serie", "sonne"}},
        {{"--output-dir=se"}, {"--output-dir=serie"}},
        {{"--output-dir", "=", "se"}, {"serie"}},
        {{"--output-dir", "="}, {"serie", "sonne"}},
        // Field keys for --set; its text is free.
        {{"--set", "EditL"}, {"EditLS=", "EditLE=", "EditLim="}},
        {{"--set", "EditW"}, {"EditWidth="}},
        {{"--set", "EditXS", "=", ""}, {}},
        {{"--set", "EditXS", "=", "5", "spektrum.j"}, {"spektrum.jpg"}},
        // Lamp names.
        {{"--auto-calibrate", ""}, {"cfl", "hg", "sun", "h", "ne", "laser"}},
        {{"--auto-calibrate", "s"}, {"sun"}},
        {{"--auto-calibrate=h"}, {"--auto-calibrate=h", "--auto-calibrate=hg"}},
        // Numbers are not guessed.
        {{"--jobs", ""}, {}},
        {{"--resample", ""}, {}},
        {{"--calibrate", ""}, {}},
        {{"--peaks", "spektrum.j"}, {"spektrum.jpg"}},
        // After "--" everything is a picture, also a name that starts with "-".
        {{"--", "-"}, {"-x.png"}},
        {{"spektrum.png", "--", "--o"}, {}},
    };
    for (const auto& [words, expected] : cases)
        EXPECT_EQ(Offered(words), expected) << words.join(' ').toStdString();
}

} // namespace
