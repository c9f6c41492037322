// Bad text in the fields and in the settings file: a megabyte, NUL bytes, invalid UTF-8, 100,000 lines,
// a 10 MB line, duplicate sections and keys. The window starts, shows what the Windows reading rules give,
// and saves without losing the file's other lines.
#include "support/WindowFixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace fmtest;

TEST(BadText, ASettingsFileWithBadTextStartsTheWindowAndKeepsItsOtherLines)
{
    WindowFixture f;
    QByteArray junk;
    for (int i = 0; i < 100000; ++i)
        junk += "Zeile" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\r\n";
    const QByteArray tenMegabytes(10 * 1024 * 1024, 'z');
    // Lines with NUL bytes are spelled with their lengths: a C string would end at the NUL.
    const QByteArray file = "[Vorher]\r\n" + junk + "[FormMain]\r\n" +
                            QByteArray("EditXS=12\0"
                                       "34\r\n",
                                       14) + // a NUL byte ends the value
                            "EditYS=4\xFC"
                            "2\r\n"         // not UTF-8: read as Windows-1252
                            "EditXS=99\r\n" // a later duplicate key is never read
                            "EditLS=" +
                            QByteArray(1024 * 1024, '9') + "\r\n" + // cut to 2047 characters
                            "editwidth=7\r\n"                       // names match without regard to case
                            "CheckBoxRef=1\r\n"
                            "[Lang]\r\nZeile=" +
                            tenMegabytes + "\r\n" +
                            "[FormMain]\r\nEditXE=333\r\nEditYE=444\r\n"; // a later duplicate section neither
    f.WriteFile("Farbmesser.ini", file);

    fm::TFormMain& w = f.Create();
    EXPECT_EQ(w.EditXS->text(), "12");
    EXPECT_EQ(w.EditYS->text(), QString::fromUtf8("4ü2"));
    EXPECT_EQ(w.EditLS->text(), QString(2047, u'9'));
    EXPECT_EQ(w.EditWidth->text(), "7");
    EXPECT_TRUE(w.CheckBoxRef->isChecked());
    EXPECT_EQ(w.EditXE->text(), "0") << "only the first section of a name is read";
    EXPECT_EQ(w.EditYE->text(), "0");
    // The restored nines overflow a 32-bit float: the update that the restored check box starts says so,
    // which ends the start (as any error during the restore does); Enter says it again.
    EXPECT_EQ(f.Shown(), std::string("Gleitkommaüberlauf."));
    f.errors->messages.clear();
    QTest::keyClick(w.EditLS, Qt::Key_Return);
    EXPECT_EQ(f.Shown(), std::string("Gleitkommaüberlauf."));

    w.EditLS->setText("400");
    w.close();
    const QByteArray saved = ReadAll(f.SettingsPath());
    EXPECT_TRUE(saved.startsWith("[Vorher]\r\n" + junk +
                                 "[FormMain]\r\nEditXS=12\r\nEditYS=4\xC3\xBC"
                                 "2\r\n"));
    EXPECT_TRUE(saved.contains("\r\nEditXS=99\r\nEditLS=400\r\n"));
    EXPECT_TRUE(saved.contains("[Lang]\r\nZeile=" + tenMegabytes + "\r\n"));
    EXPECT_TRUE(saved.endsWith("[FormMain]\r\nEditXE=333\r\nEditYE=444\r\n"));
    EXPECT_TRUE(f.errors->messages.size() == 1) << "closing reports nothing";
}

TEST(BadText, FieldsWithBadTextComeBackAsTheReadingRulesGiveThem)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    const QString megabyte(1024 * 1024, u'1');
    w.EditXS->setText(megabyte);
    w.EditYS->setText(QStringLiteral("5") + QChar(0) + QStringLiteral("6"));
    w.EditR->setText(QStringLiteral("0,3") + QChar(0xD800) + QStringLiteral("x")); // a lone surrogate
    w.EditFileName->setText(QStringLiteral("/kein\nBild.png"));
    // A field holds at most 32767 characters, as a Windows edit field by default.
    EXPECT_EQ(w.EditXS->text().size(), 32767);
    QTest::keyClick(w.EditXS, Qt::Key_Return);
    EXPECT_EQ(f.Shown(), std::string("Gleitkommaüberlauf."));

    f.Restart();
    fm::TFormMain& again = f.Window();
    EXPECT_EQ(again.EditXS->text(), QString(2047, u'1'));
    EXPECT_EQ(again.EditYS->text(), "5");
    EXPECT_EQ(again.EditR->text(), "0,3?x") << "Qt writes a lone surrogate as a question mark";
    EXPECT_EQ(again.EditFileName->text(), "/kein") << "a line break ends the value when it is written";
    EXPECT_EQ(again.StrToValue(again.EditR->text()), 3);
}
