// Metafiles drawn in the helper program: the same pictures as in process, and whatever goes wrong in the
// helper (a crash, a hang, a wrong answer) ends as "Metadatei ist ungültig" in the caller.
#include "picture/MetafileProcess.h"
#include "picture/Metafile.h"

#include "common/FileContents.h"
#include "common/UserError.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <chrono>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEST_ASAN 1
#endif
#endif

namespace {

using namespace std::chrono_literals;

// A placeable WMF of 20 x 10 pixels at 96 dpi with a red rectangle over its left half.
QByteArray SmallWmf()
{
    const quint16 words[] = {
        0xCDD7, 0x9AC6, 0,      0,  0,      20,     10, 96, 0, 0, 0, // placeable header, checksum set below
        1,      9,      0x0300, 0,  0,      2,      8,  0,  0,       // header; size set below
        7,      0,      0x02FC, 0,  0x00FF, 0x0000, 0,               // CreateBrushIndirect: solid red
        4,      0,      0x012D, 0,                                   // SelectObject 0
        8,      0,      0x02FA, 5,  0,      0,      0,  0,           // CreatePenIndirect: null pen
        4,      0,      0x012D, 1,                                   // SelectObject 1
        7,      0,      0x041B, 10, 10,     0,      0,               // Rectangle 0, 0, 10, 10
        3,      0,      0,                                           // end
    };
    QByteArray bytes(reinterpret_cast<const char*>(words), sizeof words);
    auto* w = reinterpret_cast<quint16*>(bytes.data());
    for (int i = 0; i < 10; ++i)
        w[10] ^= w[i];
    w[14] = quint16((bytes.size() - 22) / 2);
    return bytes;
}

class MetafileProcessTest : public testing::Test {
protected:
    // A stand-in helper: a shell script with the given body.
    QString FakeHelper(const QString& body)
    {
        const QString path = m_dir.filePath(QStringLiteral("helper%1").arg(++m_helpers));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body.toUtf8() + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    static std::string ErrorOf(const QString& helper, const QByteArray& data,
                               std::chrono::milliseconds time = 10s)
    {
        try {
            fm::MetafileProcessLimits limits;
            limits.time = time;
            fm::RenderMetafileInHelper(helper, data, limits);
        } catch (const fm::UserError& error) {
            return error.what();
        }
        return "no error";
    }

    QTemporaryDir m_dir;
    int m_helpers = 0;
};

// A program finds the helper beside itself (the build tree) or where the install puts it, and takes
// nothing that is not an executable file.
TEST(MetafileHelperPathTest, BesideTheProgramOrInTheInstalledHelperFolder)
{
    QTemporaryDir prefix;
    const QString bin = prefix.filePath("bin");
    const QString helpers = prefix.filePath("libexec/farbmesser");
    ASSERT_TRUE(QDir().mkpath(bin) && QDir().mkpath(helpers));
    const auto place = [](const QString& path, bool executable) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        file.setPermissions(executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                       : QFile::ReadOwner | QFile::WriteOwner);
    };
    EXPECT_EQ(fm::MetafileHelperPathFrom(bin), QString());
    place(helpers + "/farbmesser-metafile", false);
    EXPECT_EQ(fm::MetafileHelperPathFrom(bin), QString());
    place(helpers + "/farbmesser-metafile", true);
    EXPECT_EQ(fm::MetafileHelperPathFrom(bin), QDir(helpers).absoluteFilePath("farbmesser-metafile"));
    QDir().mkpath(bin + "/farbmesser-metafile"); // a folder of that name is no helper
    EXPECT_EQ(fm::MetafileHelperPathFrom(bin), QDir(helpers).absoluteFilePath("farbmesser-metafile"));
    QDir(bin).rmdir("farbmesser-metafile");
    place(bin + "/farbmesser-metafile", true);
    EXPECT_EQ(fm::MetafileHelperPathFrom(bin), QDir(bin).absoluteFilePath("farbmesser-metafile"));
}

TEST_F(MetafileProcessTest, TheHelperIsFoundAndDrawsWhatTheProcessDraws)
{
    const QString helper = fm::MetafileHelperPath();
    ASSERT_FALSE(helper.isEmpty());
    const QByteArray wmf = SmallWmf();
    const QImage here = fm::RenderMetafileInProcess(wmf);
    ASSERT_EQ(here.size(), QSize(20, 10));
    EXPECT_EQ(here.pixel(2, 5), 0xFFFF0000u);
    EXPECT_EQ(here.pixel(15, 5), 0xFFFFFFFFu);
    const QImage there = fm::RenderMetafileInHelper(helper, wmf);
    EXPECT_EQ(there.format(), QImage::Format_RGB32);
    EXPECT_EQ(there, here);
    EXPECT_EQ(fm::RenderMetafile(wmf), here);

    EXPECT_EQ(ErrorOf(helper, "keine Zeichnung"), "Metadatei ist ungültig");
    EXPECT_EQ(ErrorOf(helper, QByteArray()), "Metadatei ist ungültig");
}

// Inputs that crash or hang the metafile libraries, found by fuzzing: the helper dies or is stopped, the
// caller goes on.
TEST_F(MetafileProcessTest, FilesThatBreakTheLibrariesAreContained)
{
    const QDir contained(QStringLiteral(FARBMESSER_CONTAINED_DIR));
    const QStringList names = contained.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(ErrorOf(fm::MetafileHelperPath(), fmtest::ReadAll(contained.filePath(name)), 2s),
                  "Metadatei ist ungültig");
    }
}

TEST_F(MetafileProcessTest, EveryFailureOfTheHelperIsAnInvalidMetafile)
{
    const struct {
        const char* what;
        QString script;
    } cases[] = {
        {"crash", "kill -SEGV $$"},
        {"abort after half the picture",
         "printf 'FMMF\\002\\000\\000\\000\\001\\000\\000\\000\\377\\000'; kill -ABRT $$"},
        {"exit status", "printf 'FMMF\\001\\000\\000\\000\\001\\000\\000\\000\\377\\000\\000\\377'; exit 3"},
        {"refusal", "exit 1"},
        {"silence", "exit 0"},
        {"wrong magic", "printf 'PNG!\\001\\000\\000\\000\\001\\000\\000\\000\\377\\000\\000\\377'"},
        {"zero width", "printf 'FMMF\\000\\000\\000\\000\\001\\000\\000\\000'"},
        {"absurd size", "printf 'FMMF\\377\\377\\377\\177\\377\\377\\377\\177'"},
        {"too much", "printf 'FMMF\\001\\000\\000\\000\\001\\000\\000\\000\\377\\000\\000\\377\\377'"},
        {"hang", "exec sleep 60"},
        {"hang after the picture",
         "printf 'FMMF\\001\\000\\000\\000\\001\\000\\000\\000\\377\\000\\000\\377'; exec sleep 60"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(ErrorOf(FakeHelper(c.script), SmallWmf(), 1s), "Metadatei ist ungültig");
        EXPECT_LT(timer.elapsed(), 30000) << "the time limit did not stop the helper";
    }
}

TEST_F(MetafileProcessTest, AnswerAndLimitsOfTheHelper)
{
    const QString limits = m_dir.filePath("limits");
    // Reads its input like the helper, reports its limits, answers with one orange pixel.
    const QString helper =
        FakeHelper("cat > /dev/null; { ulimit -t; ulimit -c; ulimit -v; } > '" + limits +
                   "'; printf 'FMMF\\001\\000\\000\\000\\001\\000\\000\\000\\000\\200\\377\\377'");
    fm::MetafileProcessLimits given;
    given.time = 5s;
    given.memoryBytes = qint64(1) << 30;
    const QImage image = fm::RenderMetafileInHelper(helper, QByteArray(1 << 20, 'x'), given);
    ASSERT_EQ(image.size(), QSize(1, 1));
    EXPECT_EQ(image.pixel(0, 0), 0xFFFF8000u);
    const QStringList reported = QString::fromUtf8(fmtest::ReadAll(limits)).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(reported.size(), 3);
    EXPECT_EQ(reported[0], "6");
    EXPECT_EQ(reported[1], "0");
#ifndef TEST_ASAN
    EXPECT_EQ(reported[2], "1048576");
#endif
}

// No drawing at all: RenderMetafile then says that the helper is missing (the programs draw nowhere else).
TEST_F(MetafileProcessTest, AMissingHelperGivesNoDrawing)
{
    EXPECT_TRUE(fm::RenderMetafileInHelper(m_dir.filePath("fehlt"), SmallWmf()).isNull());
}

} // namespace
