// The AppStream metainfo: valid, for the project's version, launching the installed desktop entry.
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QXmlStreamReader>

namespace {

const QString kMetainfo = QStringLiteral("metainfo/" FARBMESSER_APPSTREAM_ID ".metainfo.xml");

TEST(Metainfo, PassesAppstreamValidation)
{
    const fmtest::Ran ran = fmtest::RunProgram(
        "appstreamcli", {"validate", "--no-net", "--pedantic", fmtest::BuildPath(kMetainfo)});
    EXPECT_EQ(ran.code, 0) << ran.out << ran.err;
    EXPECT_NE(ran.out.find("Validation was successful"), std::string::npos) << ran.out;
    // Not even a pedantic remark.
    EXPECT_EQ(ran.out.find("\nP: "), std::string::npos) << ran.out;
    EXPECT_EQ(ran.out.rfind("P: ", 0), std::string::npos) << ran.out;
}

TEST(Metainfo, NamesTheProjectVersionItsIdAndTheDesktopEntry)
{
    QFile file(fmtest::BuildPath(kMetainfo));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QString id;
    QString launchable;
    QStringList releases;
    QStringList binaries;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"id")
            id = xml.readElementText();
        else if (xml.name() == u"launchable")
            launchable = xml.readElementText();
        else if (xml.name() == u"release")
            releases.append(xml.attributes().value("version").toString());
        else if (xml.name() == u"binary")
            binaries.append(xml.readElementText());
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(id, FARBMESSER_APPSTREAM_ID);
    EXPECT_EQ(releases.value(0), FARBMESSER_PROJECT_VERSION);
    EXPECT_EQ(binaries, QStringList({"farbmesser", "farbmesser-cli"}));
    EXPECT_EQ(launchable, "farbmesser.desktop");
    EXPECT_TRUE(QFile::exists(fmtest::SourcePath("data/" + launchable)));
}

} // namespace
