#include "app/MainWindow.h"

#include "app/ChartMenu.h"
#include "app/HelpTexts.h"
#include "app/RecentPictures.h"
#include "app/WindowPlacement.h"
#include "formstore/TAutoIni.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace fm {

namespace {

// A message box grows with its text and has no scroll bar: the help would reach below a screen of 1366 × 768.
// Its text goes into a scroll area no larger than a part of the available screen; the box keeps its own text
// for whoever reads it.
void ScrollText(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    // Qt's own name for the box's text.
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    const QScreen* screen = box.screen();
    if (!grid || !label || !screen)
        return;
    auto* text = new QLabel(box.text());
    text->setObjectName(QStringLiteral("ScrolledText"));
    text->setTextFormat(box.textFormat());
    text->setTextInteractionFlags(label->textInteractionFlags());
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Room between the words and the scroll bar.
    text->setContentsMargins(0, 0, text->fontMetrics().averageCharWidth(), 0);
    auto* scroll = new QScrollArea(&box);
    scroll->setObjectName(QStringLiteral("ScrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    delete grid->replaceWidget(label, scroll);
    label->hide();
    scroll->setWidget(text);
    // About 70 characters a line; the rest of the screen is left for the frame, the button and the window.
    const QRect available = screen->availableGeometry();
    const int width = std::min(70 * text->fontMetrics().averageCharWidth(), available.width() / 2);
    const int height = std::min(text->heightForWidth(width), available.height() * 3 / 5);
    scroll->setFixedSize(width + scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent), height);
}

// Qt centres the box over the window, which may reach beyond the screen's edge.
void KeepOnScreen(QWidget& box)
{
    if (const QScreen* screen = box.screen())
        box.move(FitIntoScreen(box.frameGeometry(), screen->availableGeometry()).topLeft());
}

} // namespace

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
    m_startGeometry = QRect(pos(), size());
    m_recent->Load(m_form->AutoIni1->LoadPath(), m_form->EditFileName->text());
    connect(m_form, &TFormMain::PictureLoaded, this, [this](const QString& path, bool readable) {
        if (readable)
            m_recent->Add(path);
        showTitle();
    });
    showTitle();
}

void MainWindow::showTitle()
{
    const bool shown = m_form->Session().Source().Width() > 0;
    setWindowTitle(shown
                       ? QFileInfo(m_form->EditFileName->text()).fileName() + QStringLiteral(" – Farbmesser")
                       : QStringLiteral("Farbmesser"));
}

void MainWindow::ShowAsLastTime()
{
    const std::optional<WindowPlacement> placement = LoadWindowPlacement(m_form->AutoIni1->LoadPath());
    if (!placement) {
        showMaximized();
        return;
    }
    const QScreen* screen = QGuiApplication::screenAt(placement->normal.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    setGeometry(screen ? FitIntoScreen(placement->normal, screen->availableGeometry()) : placement->normal);
    if (placement->maximized)
        showMaximized();
    else
        show();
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
    auto* recent = new QMenu(QStringLiteral("&Zuletzt geöffnet"), m_fileMenu);
    recent->setObjectName(QStringLiteral("MenuRecent"));
    m_fileMenu->addMenu(recent);
    m_recent = new RecentPictures(
        recent, [this](const QString& path) { m_form->RunHandler([&] { m_form->OpenPicture(path); }); });
    m_fileMenu->addSeparator();
    connect(addAction(m_fileMenu, "ActionLoadConfig", QStringLiteral("&Konfiguration laden…")),
            &QAction::triggered, m_form->ButtonLoadConfig, &QPushButton::click);
    connect(addAction(m_fileMenu, "ActionSaveConfig", QStringLiteral("Konfiguration &speichern…")),
            &QAction::triggered, m_form->ButtonSaveConfig, &QPushButton::click);
    m_fileMenu->addSeparator();
    // The chart's own exports, the same actions as in its context menu.
    if (const auto* chartMenu = m_form->findChild<ChartMenu*>()) {
        m_fileMenu->addAction(chartMenu->SaveCurvesAction());
        m_fileMenu->addAction(chartMenu->SaveSpreadsheetAction());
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
    ScrollText(*box);
    box->show();
    KeepOnScreen(*box);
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
    if (!formClose.isAccepted())
        return;
    // Beside the form's settings, in sections of their own; a failure is shown as the form shows its own.
    m_form->RunHandler([this] {
        const QString path = m_form->AutoIni1->SavePath();
        m_recent->Save(path);
        const WindowPlacement placement{normalGeometry(), isMaximized()};
        // The frame's own corner: the client rectangle lies inside the window manager's frame.
        const bool moved = QRect(pos(), size()) != m_startGeometry;
        SaveWindowPlacement(path, placement, placement.maximized || !moved);
    });
}

} // namespace fm
