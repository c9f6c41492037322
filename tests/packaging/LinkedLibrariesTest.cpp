// The metafile libraries are GPL-2 only: the helper is the one program that may link them, so that the
// window and the command line stay under GPL-2 or later. And the command line starts without Qt Gui, whose
// libraries took most of its start-up time: its module brings it along when a picture needs it.
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

using fmtest::BuildPath;
using fmtest::RunProgram;

// The NEEDED entries of a program's dynamic section, as objdump prints them.
std::string NeededLibraries(const QString& program)
{
    const fmtest::Ran ran = RunProgram(QStringLiteral("objdump"), {QStringLiteral("-p"), program});
    EXPECT_EQ(ran.code, 0) << ran.err;
    std::string needed;
    for (const QString& line : QString::fromStdString(ran.out).split('\n')) {
        if (line.trimmed().startsWith(QStringLiteral("NEEDED")))
            needed += line.trimmed().section(' ', -1).toStdString() + '\n';
    }
    return needed;
}

struct LinkCase {
    const char* program;
    bool metafileLibraries;
    bool qtGui;
};

class LinkedLibraries : public testing::TestWithParam<LinkCase> {};

TEST_P(LinkedLibraries, OnlyTheHelperLinksTheMetafileLibrariesAndTheCommandLineNoQtGui)
{
    const std::string needed = NeededLibraries(BuildPath(QString::fromLatin1(GetParam().program)));
    ASSERT_NE(needed.find("libQt6Core"), std::string::npos) << needed;
    EXPECT_EQ(needed.find("libQt6Gui") != std::string::npos, GetParam().qtGui) << needed;
    for (const char* library : {"libwmf", "libemf2svg"})
        EXPECT_EQ(needed.find(library) != std::string::npos, GetParam().metafileLibraries)
            << GetParam().program << " and " << library << ":\n"
            << needed;
}

// LibRaw is not trusted with damaged files: only its helper links it, and the helper needs no Qt at all.
TEST(LinkedLibraries, OnlyTheRawHelperLinksLibRaw)
{
    const std::string helper = NeededLibraries(BuildPath(QStringLiteral("farbmesser-raw")));
    EXPECT_NE(helper.find("libraw"), std::string::npos) << helper;
    EXPECT_EQ(helper.find("libQt6"), std::string::npos) << helper;
    for (const char* program :
         {"farbmesser", "farbmesser-cli", "farbmesser-qtimage.so", "farbmesser-metafile"}) {
        const std::string needed = NeededLibraries(BuildPath(QString::fromLatin1(program)));
        EXPECT_EQ(needed.find("libraw"), std::string::npos) << program << ":\n" << needed;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, LinkedLibraries,
                         testing::Values(LinkCase{"farbmesser", false, true},
                                         LinkCase{"farbmesser-cli", false, false},
                                         LinkCase{"farbmesser-qtimage.so", false, true},
                                         LinkCase{"farbmesser-metafile", true, true}));

} // namespace
