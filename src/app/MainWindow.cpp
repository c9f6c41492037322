#include "app/MainWindow.h"

#include "app/ChartMenu.h"
#include "app/HelpTexts.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

namespace fm {

MainWindow::MainWindow(FormMainServices services, QWidget* parent)
    : QMainWindow(parent), m_form(new TFormMain(std::move(services), this))
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Farbmesser"));
    const QRect client = m_form->geometry();
    setCentralWidget(m_form);
    createFileMenu();
    createHelpMenu();
    // The client area keeps the size it was designed for; the menu bar comes on top of it.
    move(client.topLeft());
    resize(client.width(), client.height() + menuBar()->sizeHint().height());
}

QAction* MainWindow::addAction(QMenu* menu, const char* name, const QString& text)
{
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

void MainWindow::createFileMenu()
{
    m_fileMenu = menuBar()->addMenu(QStringLiteral("&Datei"));
    m_fileMenu->setObjectName(QStringLiteral("MenuFile"));
    // The window's own commands run through its buttons, so their handlers and error handling stay the only
    // ones. Strg+O is the window's own shortcut; the menu only names it.
    connect(addAction(m_fileMenu, "ActionOpenPicture", QStringLiteral("Bild &laden…\tStrg+O")),
            &QAction::triggered, m_form->SpeedButton1, &QToolButton::click);
    m_fileMenu->addSeparator();
    connect(addAction(m_fileMenu, "ActionLoadConfig", QStringLiteral("&Konfiguration laden…")),
            &QAction::triggered, m_form->ButtonLoadConfig, &QPushButton::click);
    connect(addAction(m_fileMenu, "ActionSaveConfig", QStringLiteral("Konfiguration &speichern…")),
            &QAction::triggered, m_form->ButtonSaveConfig, &QPushButton::click);
    m_fileMenu->addSeparator();
    // The chart's own exports, the same actions as in its context menu.
    if (const auto* chartMenu = m_form->findChild<ChartMenu*>()) {
        m_fileMenu->addAction(chartMenu->SaveCurvesAction());
        m_fileMenu->addAction(chartMenu->SaveChartAction());
        m_fileMenu->addSeparator();
    }
    QAction* quit = addAction(m_fileMenu, "ActionQuit", QStringLiteral("&Beenden"));
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, this, &QWidget::close);
}

void MainWindow::createHelpMenu()
{
    m_helpMenu = menuBar()->addMenu(QStringLiteral("&Hilfe"));
    m_helpMenu->setObjectName(QStringLiteral("MenuHelp"));
    QAction* help = addAction(m_helpMenu, "ActionOperatingHelp", QStringLiteral("&Bedienung"));
    help->setShortcut(QKeySequence::HelpContents);
    connect(help, &QAction::triggered, this, &MainWindow::ShowOperatingHelp);
    QAction* about = addAction(m_helpMenu, "ActionAbout", QStringLiteral("Ü&ber Farbmesser"));
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, &MainWindow::ShowAbout);
}

QMenu* MainWindow::AddMenu(const QString& title)
{
    auto* menu = new QMenu(title, menuBar());
    menuBar()->insertMenu(m_helpMenu->menuAction(), menu);
    return menu;
}

void MainWindow::AddMenu(QMenu* menu)
{
    menuBar()->insertMenu(m_helpMenu->menuAction(), menu);
}

void MainWindow::showText(const char* name, const QString& title, const QString& text)
{
    // Not modal to the application: the user may keep the help open beside the window.
    auto* box = new QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::Ok, this);
    box->setObjectName(QString::fromLatin1(name));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::RichText);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

void MainWindow::ShowOperatingHelp()
{
    showText("OperatingHelp", QStringLiteral("Bedienung"), OperatingHelpText());
}

void MainWindow::ShowAbout()
{
    showText("About", QStringLiteral("Über Farbmesser"), AboutText());
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    QCloseEvent formClose;
    QCoreApplication::sendEvent(m_form, &formClose);
    event->setAccepted(formClose.isAccepted());
}

} // namespace fm
