/*
 * Tests FieldTexts, which holds the texts of the twelve fields named in FieldTexts::Keys. It
 * checks their starting texts, which names SetText takes, and how LoadFieldTextsFromIni fills them
 * from the FormMain section of an ini file. Every expected vector is in Keys order and is indexed
 * by the same position as Keys.
 */
#include "cli/ConfigFields.h"

#include "cli/support/CliFixtures.h"

#include <gtest/gtest.h>

namespace fm {
namespace {

TEST(FieldTexts, StartsWithTheWindowsTexts)
{
    const FieldTexts fields;
    const std::vector<std::string> expected = {"100", "100", "200", "50",  "500", "EditFileName",
                                               "400", "800", "0.5", "0.2", "0.3", "10"};
    for (size_t i = 0; i < FieldTexts::Keys.size(); ++i)
        EXPECT_EQ(fields.Text(FieldTexts::Keys[i]), expected[i]) << FieldTexts::Keys[i];

    // MeasureTexts hands out the same texts by field, so R is the "0.3" at Keys position 10 and G
    // the "0.5" at position 8.
    const MeasureFieldTexts texts = fields.MeasureTexts();
    EXPECT_EQ(texts.XS, "100");
    EXPECT_EQ(texts.YE, "200");
    EXPECT_EQ(texts.Width, "50");
    EXPECT_EQ(texts.R, "0.3");
    EXPECT_EQ(texts.G, "0.5");
    EXPECT_EQ(texts.B, "0.2");
}

TEST(FieldTexts, SetTextTakesOnlyTheTwelveKeysAsWritten)
{
    FieldTexts fields;
    // The text is stored unparsed, with its spaces and its decimal comma.
    EXPECT_TRUE(fields.SetText("EditR", " 1,5 "));
    EXPECT_EQ(fields.MeasureTexts().R, " 1,5 ");
    // Names match case-sensitively, and CheckBoxRef, though it sits in the ini section, is not one
    // of the twelve keys.
    EXPECT_FALSE(fields.SetText("editr", "2"));
    EXPECT_FALSE(fields.SetText("CheckBoxRef", "1"));
    EXPECT_EQ(fields.Text("EditR"), " 1,5 ");
}

TEST(FieldTexts, LoadsLikeTheFormStore)
{
    test::Scratch scratch;
    struct Case {
        const char* name;
        std::string ini;
        std::vector<std::string> expected; // in the order of Keys
    };
    // A key missing from the section becomes "0", not its starting text. The section and key names
    // match in any case, keys outside FormMain are ignored, and a file without the section sets
    // all twelve keys to "0".
    const std::vector<Case> cases = {
        {"full section",
         "[FormMain]\r\nEditXS=1\r\nEditYS=2\r\nEditYE=3\r\nEditWidth=4\r\nEditXE=5\r\nEditFileName=C:\\a."
         "jpg\r\n"
         "EditLS=6\r\nEditLE=7\r\nEditG=0,8\r\nEditB=9\r\nEditR=10\r\nCheckBoxRef=1\r\nEditLim=11\r\n",
         {"1", "2", "3", "4", "5", "C:\\a.jpg", "6", "7", "0,8", "9", "10", "11"}},
        {"missing keys give 0, names match in any case, empty values stay empty",
         "[Other]\nEditXS=9\n[formmain]\neditxs=12\nEditLE=\nEDITLIM=3\n",
         {"12", "0", "0", "0", "0", "0", "0", "", "0", "0", "0", "3"}},
        {"no section", "[Other]\nEditXS=9\n", std::vector<std::string>(12, "0")},
        {"empty file", "", std::vector<std::string>(12, "0")},
    };
    for (const Case& c : cases) {
        // A fresh FieldTexts each time shows that loading overwrites every key rather than keeping
        // the starting texts.
        FieldTexts fields;
        LoadFieldTextsFromIni(fields, scratch.WriteText("f.ini", c.ini));
        for (size_t i = 0; i < FieldTexts::Keys.size(); ++i)
            EXPECT_EQ(fields.Text(FieldTexts::Keys[i]), c.expected[i])
                << c.name << ": " << FieldTexts::Keys[i];
    }
}

} // namespace
} // namespace fm
