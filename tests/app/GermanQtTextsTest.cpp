// Qt's own dialogs and menus speak German like the rest of the window, whatever the locale.
#include "common/GermanQtTexts.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

namespace {

// Both programs install the texts at their start; here once for all tests of this program.
class GermanQtTexts : public testing::Test {
protected:
    static void SetUpTestSuite() { s_installed = fm::InstallGermanQtTexts(*QCoreApplication::instance()); }
    void SetUp() override { ASSERT_TRUE(s_installed) << "qtbase_de.qm missing (qt6-translations-l10n)"; }
    static bool s_installed;
};

bool GermanQtTexts::s_installed = false;

QStringList ActionTexts(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions())
        if (!action->isSeparator())
            texts.append(action->text().section('\t', 0, 0));
    return texts;
}

TEST_F(GermanQtTexts, FileDialogs)
{
    for (const auto mode : {QFileDialog::AcceptOpen, QFileDialog::AcceptSave}) {
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(mode);
        dialog.setNameFilters({"Konfiguration (*.ini)", "alle Dateien (*.*)"});
        const auto* lookIn = dialog.findChild<QLabel*>("lookInLabel");
        ASSERT_NE(lookIn, nullptr);
        EXPECT_EQ(lookIn->text(), "Suchen in:");
        EXPECT_EQ(dialog.findChild<QLabel*>("fileNameLabel")->text(), "Datei&name:");
        EXPECT_EQ(dialog.findChild<QLabel*>("fileTypeLabel")->text(), "Dateien des Typs:");
        const auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox");
        ASSERT_NE(buttons, nullptr);
        EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), "Abbrechen");
        const QDialogButtonBox::StandardButton accept =
            mode == QFileDialog::AcceptOpen ? QDialogButtonBox::Open : QDialogButtonBox::Save;
        EXPECT_EQ(buttons->button(accept)->text(),
                  mode == QFileDialog::AcceptOpen ? "&Öffnen" : "S&peichern");
    }
}

TEST_F(GermanQtTexts, MessageBoxesAndTheFieldsContextMenu)
{
    QMessageBox box(QMessageBox::Critical, "Farbmesser", "Metadatei ist ungültig.",
                    QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), "Abbrechen");
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), "&Ja");
    EXPECT_EQ(box.button(QMessageBox::No)->text(), "&Nein");

    QLineEdit edit("100");
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    EXPECT_EQ(ActionTexts(*menu), QStringList({"&Rückgängig", "Wieder&herstellen", "&Ausschneiden",
                                               "&Kopieren", "Einf&ügen", "Löschen", "Alles auswählen"}));
}

} // namespace
