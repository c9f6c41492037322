// The Debian package that `make deb` builds, made here from the build tree with CPack and read back with
// dpkg-deb.
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <set>

namespace {

using fmtest::BuildPath;
using fmtest::RunProgram;

// The fields of the control file; continuation lines join their field.
std::map<std::string, std::string> ControlFields(const std::string& text)
{
    std::map<std::string, std::string> fields;
    std::string last;
    for (const QString& line : QString::fromStdString(text).split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(' ')) {
            fields[last] += '\n' + line.toStdString();
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        last = line.left(colon).toStdString();
        fields[last] = line.mid(colon + 1).trimmed().toStdString();
    }
    return fields;
}

// The package names in a Depends field, without versions.
std::set<std::string> DependencyNames(const std::string& depends)
{
    std::set<std::string> names;
    for (const QString& entry : QString::fromStdString(depends).split(',', Qt::SkipEmptyParts))
        names.insert(entry.trimmed().section(' ', 0, 0).toStdString());
    return names;
}

struct Entry {
    std::string mode;
    std::string owner;
};

// Path → mode and owner, as dpkg-deb lists the archive.
std::map<std::string, Entry> Contents(const std::string& listing)
{
    std::map<std::string, Entry> entries;
    for (const QString& line : QString::fromStdString(listing).split('\n', Qt::SkipEmptyParts)) {
        const QStringList columns = line.split(' ', Qt::SkipEmptyParts);
        if (columns.size() >= 6)
            entries[columns[5].toStdString()] = {columns[0].toStdString(), columns[1].toStdString()};
    }
    return entries;
}

void CheckControlFields(const QString& deb)
{
    const fmtest::Ran control = RunProgram("dpkg-deb", {"--field", deb});
    ASSERT_EQ(control.code, 0) << control.err;
    std::map<std::string, std::string> fields = ControlFields(control.out);
    EXPECT_EQ(fields["Package"], "farbmesser");
    EXPECT_EQ(fields["Version"], FARBMESSER_PROJECT_VERSION "-1");
    EXPECT_EQ(fields["Architecture"], "amd64");
    EXPECT_EQ(fields["Section"], "science");
    EXPECT_EQ(fields["Priority"], "optional");
    EXPECT_NE(fields["Maintainer"].find('<'), std::string::npos);
    EXPECT_FALSE(fields["Installed-Size"].empty());
    EXPECT_EQ(fields["Description"].rfind("reads a light spectrum off a photograph\n Farbmesser takes ", 0),
              0u)
        << fields["Description"];

    // dpkg-shlibdeps found the libraries the programs link; the plugins and translations are named by hand.
    const std::set<std::string> depends = DependencyNames(fields["Depends"]);
    for (const char* name : {"libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6",
                             "libqt6svg6", "libqcustomplot2.1-qt6", "libwmf-0.2-7", "libemf2svg1",
                             "qt6-qpa-plugins", "qt6-image-formats-plugins", "qt6-translations-l10n"})
        EXPECT_TRUE(depends.contains(name)) << name << " not in " << fields["Depends"];
}

void CheckFileList(const QString& deb)
{
    const fmtest::Ran listing = RunProgram("dpkg-deb", {"--contents", deb});
    ASSERT_EQ(listing.code, 0) << listing.err;
    const std::map<std::string, Entry> entries = Contents(listing.out);
    const std::set<std::string> programs = {"./usr/bin/farbmesser", "./usr/bin/farbmesser-cli",
                                            "./usr/libexec/farbmesser/farbmesser-metafile",
                                            "./usr/libexec/farbmesser/farbmesser-raw"};
    const std::set<std::string> data = {
        "./usr/share/applications/farbmesser.desktop",
        "./usr/share/icons/hicolor/scalable/apps/farbmesser.svg",
        "./usr/share/man/man1/farbmesser.1.gz",
        "./usr/share/man/man1/farbmesser-cli.1.gz",
        "./usr/share/bash-completion/completions/farbmesser-cli",
        "./usr/share/metainfo/" FARBMESSER_APPSTREAM_ID ".metainfo.xml",
        "./usr/share/doc/farbmesser/copyright",
        "./usr/share/doc/farbmesser/changelog.Debian.gz",
        "./usr/share/lintian/overrides/farbmesser",
        "./usr/libexec/farbmesser/farbmesser-qtimage.so", // a module: read, not run
    };
    std::set<std::string> files;
    for (const auto& [path, entry] : entries) {
        EXPECT_EQ(entry.owner, "root/root") << path;
        if (entry.mode.front() == 'd') {
            EXPECT_EQ(entry.mode, "drwxr-xr-x") << path;
            continue;
        }
        files.insert(path);
        EXPECT_EQ(entry.mode, programs.contains(path) ? "-rwxr-xr-x" : "-rw-r--r--") << path;
    }
    std::set<std::string> expected = programs;
    expected.insert(data.begin(), data.end());
    EXPECT_EQ(files, expected);
}

void CheckContents(const QString& deb)
{
    QTemporaryDir root;
    ASSERT_EQ(RunProgram("dpkg-deb", {"--extract", deb, root.path()}).code, 0);
    for (const char* program :
         {"usr/bin/farbmesser", "usr/bin/farbmesser-cli", "usr/libexec/farbmesser/farbmesser-metafile",
          "usr/libexec/farbmesser/farbmesser-raw", "usr/libexec/farbmesser/farbmesser-qtimage.so"}) {
        const fmtest::Ran sections =
            RunProgram("readelf", {"--section-headers", "--wide", root.filePath(program)});
        ASSERT_EQ(sections.code, 0) << program;
        EXPECT_EQ(sections.out.find(".symtab"), std::string::npos) << program << " is not stripped";
    }

    const fmtest::Ran changelog =
        RunProgram("gzip", {"-dc", root.filePath("usr/share/doc/farbmesser/changelog.Debian.gz")});
    EXPECT_EQ(changelog.out.rfind("farbmesser (" FARBMESSER_PROJECT_VERSION "-1) ", 0), 0u) << changelog.out;

    QFile copyright(root.filePath("usr/share/doc/farbmesser/copyright"));
    ASSERT_TRUE(copyright.open(QIODevice::ReadOnly));
    EXPECT_EQ(copyright.readLine(),
              "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n");
    // Each program says what it combines, and so under which licence it comes.
    const QByteArray terms = copyright.readAll();
    for (const char* combined :
         {"farbmesser-cli links Qt 6", "QCustomPlot", "farbmesser-metafile alone links",
          "libwmf and libemf2svg", "farbmesser-raw alone links LibRaw"})
        EXPECT_TRUE(terms.simplified().contains(combined)) << combined;
}

// One package for all checks: building it (dpkg-shlibdeps above all) takes seconds.
TEST(DebPackage, BuiltFromTheBuildTreeWithItsFilesAndControlFields)
{
    if (FARBMESSER_SANITIZE)
        GTEST_SKIP() << "no package from an instrumented build";
    QTemporaryDir dir;
    const fmtest::Ran cpack = RunProgram(
        "cpack", {"-G", "DEB", "--config", BuildPath("CPackConfig.cmake"), "-B", dir.path()}, BuildPath(""));
    ASSERT_EQ(cpack.code, 0) << cpack.out << cpack.err;
    const QString deb = dir.filePath("farbmesser_" FARBMESSER_PROJECT_VERSION "-1_amd64.deb");
    ASSERT_TRUE(QFile::exists(deb)) << QDir(dir.path()).entryList().join(' ').toStdString();
    {
        SCOPED_TRACE("control fields");
        CheckControlFields(deb);
    }
    {
        SCOPED_TRACE("file list");
        CheckFileList(deb);
    }
    {
        SCOPED_TRACE("contents");
        CheckContents(deb);
    }
}

} // namespace
