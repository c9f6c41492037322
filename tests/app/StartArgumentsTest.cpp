#include "support/WindowFixture.h"

#include "app/StartArguments.h"
#include "app/TSourceHolder.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace fmtest;

namespace {

// Runs in another current folder and goes back afterwards.
struct CurrentFolder {
    explicit CurrentFolder(const QString& folder) : previous(QDir::currentPath())
    {
        QDir::setCurrent(folder);
    }
    ~CurrentFolder() { QDir::setCurrent(previous); }
    QString previous;
};

TEST(StartArguments, ARelativePictureIsRememberedByItsAbsolutePath)
{
    WindowFixture f;
    QDir(f.dir.path()).mkpath("bilder");
    QDir(f.dir.path()).mkpath("anderswo");
    const QString picture = f.WritePicture("bilder/lampe.png", UniformPicture(60, 40, Qt::yellow));
    {
        CurrentFolder here(f.dir.path());
        fm::TFormMain& w = f.Create();
        fm::OpenStartArguments(w, {"bilder/lampe.png"});
        EXPECT_EQ(w.EditFileName->text(), picture);
        EXPECT_EQ(w.Image321->size(), QSize(60, 40));
        w.close();
        f.window.reset();
    }
    // The next start, from another folder, finds the picture again.
    CurrentFolder elsewhere(f.dir.filePath("anderswo"));
    fm::TFormMain& again = f.Create();
    EXPECT_EQ(again.Image321->size(), QSize(60, 40));
    EXPECT_EQ(again.LabelFileName->text(), "lampe");
    EXPECT_TRUE(f.errors->messages.isEmpty()) << f.Shown();
}

TEST(StartArguments, OfSeveralPicturesTheFirstOpensAndAMessageSaysSo)
{
    WindowFixture f;
    const QString first = f.WritePicture("eins.png", UniformPicture(60, 40, Qt::red));
    const QString second = f.WritePicture("zwei.png", UniformPicture(30, 20, Qt::green));
    const QString third = f.WritePicture("drei.png", UniformPicture(20, 10, Qt::blue));
    fm::TFormMain& w = f.Create();

    fm::OpenStartArguments(w, {first, second});
    EXPECT_EQ(w.EditFileName->text(), first);
    EXPECT_EQ(w.Image321->size(), QSize(60, 40));
    EXPECT_EQ(f.errors->messages, QStringList({"Es wird nur ein Bild gezeigt: " + first +
                                               ". Die andere Datei bleibt ungeöffnet."}));

    f.errors->messages.clear();
    fm::OpenStartArguments(w, {second, third, first});
    EXPECT_EQ(w.Image321->size(), QSize(30, 20));
    EXPECT_EQ(f.errors->messages, QStringList({"Es wird nur ein Bild gezeigt: " + second +
                                               ". Die anderen 2 Dateien bleiben ungeöffnet."}));

    f.errors->messages.clear();
    fm::OpenStartArguments(w, {});
    EXPECT_EQ(w.EditFileName->text(), second);
    EXPECT_TRUE(f.errors->messages.isEmpty());
}

} // namespace
