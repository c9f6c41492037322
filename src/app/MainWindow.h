#pragma once

#include "app/TFormMain.h"

#include <QMainWindow>

class QAction;
class QMenu;

namespace fm {

class RecentPictures;

// The frame around the window's client area: the menu bar above TFormMain, which keeps its controls, their
// places and its size. The menus only add ways to the window's own commands.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(FormMainServices services = {}, QWidget* parent = nullptr);

    TFormMain& Form() const { return *m_form; }

    // A menu of a feature of its own, placed before "Hilfe".
    QMenu* AddMenu(const QString& title);
    // A menu that lives elsewhere too (e.g. in a context menu), placed before "Hilfe".
    void AddMenu(QMenu* menu);
    QMenu* FileMenu() const { return m_fileMenu; }
    QMenu* HelpMenu() const { return m_helpMenu; }

    // "Zuletzt geöffnet" in "Datei".
    RecentPictures* Recent() const { return m_recent; }
    // Shows the frame where it was at the last close, else maximised.
    void ShowAsLastTime();

    void ShowOperatingHelp();
    void ShowAbout();

protected:
    // Closing the frame closes the client area, which saves the settings; a close it refuses keeps both open.
    void closeEvent(QCloseEvent* event) override;

private:
    void createFileMenu();
    void createHelpMenu();
    QAction* addAction(QMenu* menu, const char* name, const QString& text);
    void showText(const char* name, const QString& title, const QString& text);
    // "<picture> – Farbmesser" while a picture is shown.
    void showTitle();

    TFormMain* m_form;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_helpMenu = nullptr;
    RecentPictures* m_recent = nullptr;
    // Where the frame opens without a stored placement: a close there writes none.
    QRect m_startGeometry;
};

} // namespace fm
