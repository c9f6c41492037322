#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

// The keys of the [Desktop Entry] group; fails the test on a line that is neither a key, a group nor a
// comment.
std::map<QString, QString> desktopEntry(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << path.toStdString();
    std::map<QString, QString> keys;
    QString group;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            if (group.isEmpty()) {
                EXPECT_EQ(line, "[Desktop Entry]");
            }
            group = line;
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        EXPECT_GT(equals, 0) << line.toStdString();
        if (group == "[Desktop Entry]" && equals > 0) {
            EXPECT_TRUE(keys.emplace(line.left(equals), line.mid(equals + 1)).second) << line.toStdString();
        }
    }
    return keys;
}

// Installs the build tree that holds this test into a temporary prefix.
TEST(Install, GivesProgramsDesktopEntryIconAndPictureTypes)
{
    const QDir build(QCoreApplication::applicationDirPath() + "/..");
    const QString cmake = QStandardPaths::findExecutable("cmake");
    if (cmake.isEmpty() || !build.exists("cmake_install.cmake") || !build.exists("farbmesser") ||
        !build.exists("farbmesser-cli"))
        GTEST_SKIP() << "needs cmake and the built programs beside the tests";
    QTemporaryDir prefix;
    QProcess install;
    install.start(cmake, {"--install", build.absolutePath(), "--prefix", prefix.path()});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();

    for (const char* program :
         {"bin/farbmesser", "bin/farbmesser-cli", "libexec/farbmesser/farbmesser-metafile",
          "libexec/farbmesser/farbmesser-raw"})
        EXPECT_TRUE(QFileInfo(prefix.filePath(program)).isExecutable()) << program;
    // The metafile helper is no command of its own.
    EXPECT_FALSE(QFileInfo::exists(prefix.filePath("bin/farbmesser-metafile")));
    EXPECT_FALSE(QFileInfo::exists(prefix.filePath("bin/farbmesser-raw")));

    std::map<QString, QString> entry = desktopEntry(prefix.filePath("share/applications/farbmesser.desktop"));
    EXPECT_EQ(entry["Type"], "Application");
    EXPECT_EQ(entry["Name"], "Farbmesser");
    EXPECT_FALSE(entry["Comment"].isEmpty());
    EXPECT_EQ(entry["Exec"], "farbmesser %f");
    EXPECT_EQ(entry["TryExec"], "farbmesser");
    EXPECT_EQ(entry["Icon"], "farbmesser");
    EXPECT_TRUE(entry["Categories"].endsWith(';'));

    // Every picture type offered is one the decoder reads: Qt's raster formats or the Windows metafiles.
    ASSERT_TRUE(entry["MimeType"].endsWith(';'));
    const QStringList types = entry["MimeType"].split(';', Qt::SkipEmptyParts);
    const QList<QByteArray> raster = QImageReader::supportedMimeTypes();
    for (const QString& type : types)
        EXPECT_TRUE(raster.contains(type.toLatin1()) ||
                    QStringList({"image/wmf", "image/x-wmf", "image/emf", "image/x-emf"}).contains(type))
            << type.toStdString();
    for (const char* type :
         {"image/png", "image/jpeg", "image/bmp", "image/gif", "image/tiff", "image/x-wmf", "image/x-emf"})
        EXPECT_TRUE(types.contains(type)) << type;

    QSvgRenderer icon(prefix.filePath("share/icons/hicolor/scalable/apps/farbmesser.svg"));
    ASSERT_TRUE(icon.isValid());
    EXPECT_EQ(icon.viewBox().width(), icon.viewBox().height());
}

} // namespace
