#include "app/PhotometryMenu.h"

#include "app/SpectrumChart.h"

#include "app/FileDialogs.h"
#include "app/NamedAction.h"
#include "common/UserError.h"
#include "light/MeasuredSpectrum.h"
#include "light/ReferenceLight.h"
#include "loading/PictureFiles.h"
#include "loading/SessionOptions.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QStringList>

namespace fm {

namespace {

QFileDialog* createOpenDialog(QWidget* parent, const char* name, QFileDialog::FileMode mode)
{
    auto* dialog = new QFileDialog(parent);
    dialog->setObjectName(name);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(mode);
    return dialog;
}

// The lamp as the line over the chart names it.
QString lampText(const std::string& lampName, const ReferenceLight& light)
{
    const QString name = QString::fromStdString(light.Name());
    const QString lower = name.toLower();
    if (lower == QLatin1String("a"))
        return QStringLiteral("Normlicht A");
    if (lower == QLatin1String("d65"))
        return QStringLiteral("D65");
    if (lower.startsWith(QLatin1String("planck:")))
        return QStringLiteral("Schwarzer Strahler %1 K").arg(name.mid(7));
    if (lower.startsWith(QLatin1String("daylight:")))
        return QStringLiteral("Tageslicht %1 K").arg(name.mid(9));
    return QStringLiteral("Lampe ") + QFileInfo(QString::fromStdString(lampName)).fileName();
}

std::optional<double> askWithDialog(QWidget* parent, const QString& title, double minimum, double maximum,
                                    double value)
{
    bool ok = false;
    const double kelvin = QInputDialog::getDouble(parent, title, QStringLiteral("Temperatur in Kelvin:"),
                                                  value, minimum, maximum, 0, &ok);
    return ok ? std::optional(kelvin) : std::nullopt;
}

} // namespace

PhotometryMenu::PhotometryMenu(SpectrumChart* chart, MeasureSession& session,
                               std::shared_ptr<FileDialogs> dialogs, HandlerRunner run,
                               std::function<void()> changed)
    : QObject(chart), m_chart(chart), m_session(session), m_dialogs(std::move(dialogs)),
      m_run(std::move(run)), m_changed(std::move(changed))
{
    setObjectName(QStringLiteral("PhotometryMenu"));
    m_menu = new QMenu(QStringLiteral("&Messung"), chart);
    m_menu->setObjectName(QStringLiteral("MenuMessung"));
    m_linear = AddNamedAction(m_menu, QStringLiteral("Lineares Licht"), "ActionLinear", true);
    m_menu->addSeparator();
    m_loadDark = AddNamedAction(m_menu, QStringLiteral("Dunkelbild laden…"), "ActionLoadDark");
    m_removeDark = AddNamedAction(m_menu, QStringLiteral("Dunkelbild entfernen"), "ActionRemoveDark");
    m_menu->addSeparator();
    m_absorbance = AddNamedAction(m_menu, QStringLiteral("Absorbanz anzeigen"), "ActionAbsorbance", true);
    m_menu->addSeparator();
    m_average = AddNamedAction(m_menu, QStringLiteral("Mehrere Bilder mitteln…"), "ActionAverage");
    m_endAverage = AddNamedAction(m_menu, QStringLiteral("Mittelung beenden"), "ActionEndAverage");
    m_menu->addSeparator();
    m_lampMenu = m_menu->addMenu(QStringLiteral("Lampe der Referenz"));
    m_lampMenu->setObjectName(QStringLiteral("MenuReferenceLamp"));
    m_lampA = AddNamedAction(m_lampMenu, QStringLiteral("Halogenlampe (Normlicht A)"), "ActionLampA", true);
    m_lampPlanck =
        AddNamedAction(m_lampMenu, QStringLiteral("Schwarzer Strahler…"), "ActionLampPlanck", true);
    m_lampDaylight = AddNamedAction(m_lampMenu, QStringLiteral("Tageslicht…"), "ActionLampDaylight", true);
    m_lampFile = AddNamedAction(m_lampMenu, QStringLiteral("aus Datei…"), "ActionLampFile", true);
    m_lampOff = AddNamedAction(m_lampMenu, QStringLiteral("aus"), "ActionLampOff", true);
    auto* lamps = new QActionGroup(m_lampMenu);
    for (QAction* action : {m_lampA, m_lampPlanck, m_lampDaylight, m_lampFile, m_lampOff})
        lamps->addAction(action);
    m_lightColor = AddNamedAction(m_menu, QStringLiteral("Lichtfarbe…"), "ActionLightColor");

    QWidget* window = chart->window();
    m_darkDialog = createOpenDialog(window, "OpenDialogDark", QFileDialog::ExistingFile);
    m_darkDialog->setWindowTitle(QStringLiteral("Dunkelbild laden"));
    m_averageDialog = createOpenDialog(window, "OpenDialogAverage", QFileDialog::ExistingFiles);
    m_averageDialog->setWindowTitle(QStringLiteral("Weitere Bilder derselben Szene zum Mitteln"));
    m_lampDialog = createOpenDialog(window, "OpenDialogLampSpectrum", QFileDialog::ExistingFile);
    m_lampDialog->setWindowTitle(QStringLiteral("Spektrum der Lampe der Referenz laden"));
    m_lampDialog->setNameFilters(
        {QStringLiteral("CSV-Datei Wellenlänge,Leistung (*.csv)"), QStringLiteral("alle Dateien (*)")});
    m_askTemperature = [window](const QString& title, double minimum, double maximum, double value) {
        return askWithDialog(window, title, minimum, maximum, value);
    };

    m_label = new QLabel(chart);
    chart->AddCornerLabel(m_label);
    m_label->setObjectName(QStringLiteral("LabelPhotometry"));
    m_label->setStyleSheet(QStringLiteral("color: #404040; background: white;"));
    m_label->hide();
    chart->installEventFilter(this);

    connect(m_linear, &QAction::triggered, this, [this](bool on) { m_run([this, on] { SetLinear(on); }); });
    connect(m_loadDark, &QAction::triggered, this, [this] { m_run([this] { LoadDark(); }); });
    connect(m_removeDark, &QAction::triggered, this, [this] { m_run([this] { RemoveDark(); }); });
    connect(m_absorbance, &QAction::triggered, this,
            [this](bool on) { m_run([this, on] { SetAbsorbance(on); }); });
    connect(m_average, &QAction::triggered, this, [this] { m_run([this] { Average(); }); });
    connect(m_endAverage, &QAction::triggered, this, [this] { m_run([this] { EndAverage(); }); });
    // The checks follow the session, not the click: a cancelled question leaves the lamp in use checked.
    connect(m_lampA, &QAction::triggered, this, [this] {
        m_run([this] { SetReferenceLamp("A"); });
        showState();
    });
    connect(m_lampPlanck, &QAction::triggered, this, [this] {
        m_run([this] { AskPlanckLamp(); });
        showState();
    });
    connect(m_lampDaylight, &QAction::triggered, this, [this] {
        m_run([this] { AskDaylightLamp(); });
        showState();
    });
    connect(m_lampFile, &QAction::triggered, this, [this] {
        m_run([this] { LoadLampFile(); });
        showState();
    });
    connect(m_lampOff, &QAction::triggered, this, [this] {
        m_run([this] { ClearReferenceLamp(); });
        showState();
    });
    showState();
}

QString PhotometryMenu::ActiveText() const
{
    QStringList active;
    // A raw picture's photosites are light whatever the setting says.
    if (m_session.RawPicture())
        active << QStringLiteral("Rohdaten, linear");
    else if (m_session.LinearLight())
        active << QStringLiteral("linear");
    if (m_session.DarkPicture())
        active << QStringLiteral("Dunkelbild");
    if (m_session.Absorbance())
        active << QStringLiteral("Absorbanz");
    if (!m_session.AveragedPictures().empty())
        active << QStringLiteral("%1 Bilder gemittelt").arg(m_session.AveragedPictures().size() + 1);
    if (!m_lampName.empty())
        active << m_lampText;
    return active.join(QStringLiteral(" · "));
}

void PhotometryMenu::SetLinear(bool on)
{
    m_session.SetLinearLight(on);
    changed();
}

void PhotometryMenu::LoadDark()
{
    const QString path = m_dialogs->Execute(*m_darkDialog);
    if (path.isEmpty())
        return;
    m_session.SetDarkPicture(LoadPictureFile(path.toStdString(), PictureRole::DarkPicture),
                             path.toStdString());
    changed();
}

void PhotometryMenu::RemoveDark()
{
    m_session.ClearDarkPicture();
    changed();
}

void PhotometryMenu::SetAbsorbance(bool on)
{
    m_session.SetAbsorbance(on);
    changed();
}

void PhotometryMenu::Average()
{
    if (m_session.Source().Width() == 0)
        throw InputError("Zuerst ein Bild laden: die gewählten Bilder werden mit ihm gemittelt");
    QStringList paths = m_dialogs->ExecuteMany(*m_averageDialog);
    if (paths.isEmpty())
        return;
    std::vector<Bitmap32> pictures;
    for (const QString& path : paths)
        pictures.push_back(LoadPictureFile(path.toStdString(), PictureRole::Picture));
    m_session.SetAveragedPictures(std::move(pictures));
    changed();
}

void PhotometryMenu::EndAverage()
{
    m_session.SetAveragedPictures({});
    changed();
}

void PhotometryMenu::PictureChanged()
{
    // Measuring on with a dark picture that cannot fit would leave an empty chart: it goes, and the line
    // says so until the next change.
    m_notice = QString::fromUtf8(m_session.DropDarkPictureOfOtherSize());
    showState();
}

void PhotometryMenu::SetReferenceLamp(const std::string& lampName)
{
    const ReferenceLight light = ReferenceLight::Parse(lampName);
    m_session.SetReferenceSpectrum(ToReferenceSpectrum(light));
    m_lampName = lampName;
    m_lampText = lampText(lampName, light);
    changed();
}

void PhotometryMenu::ClearReferenceLamp()
{
    m_session.SetReferenceSpectrum(std::nullopt);
    m_lampName.clear();
    m_lampText.clear();
    changed();
}

void PhotometryMenu::AskPlanckLamp()
{
    const std::optional<double> kelvin =
        m_askTemperature(QStringLiteral("Schwarzer Strahler"), 1000, 25000, 2856);
    if (kelvin)
        SetReferenceLamp("planck:" + QString::number(*kelvin, 'g', 10).toStdString());
}

void PhotometryMenu::AskDaylightLamp()
{
    const std::optional<double> kelvin = m_askTemperature(QStringLiteral("Tageslicht"), 4000, 25000, 6504);
    if (kelvin)
        SetReferenceLamp("daylight:" + QString::number(*kelvin, 'g', 10).toStdString());
}

void PhotometryMenu::LoadLampFile()
{
    const QString path = m_dialogs->Execute(*m_lampDialog);
    if (!path.isEmpty())
        SetReferenceLamp(path.toStdString());
}

QString PhotometryMenu::ApplyLight(const LightMeasurementSettings& settings)
{
    QString message;
    m_session.SetReferenceSpectrum(std::nullopt);
    m_lampName.clear();
    m_lampText.clear();
    if (!settings.referenceSpectrum.empty()) {
        try {
            const ReferenceLight light = ReferenceLight::Parse(settings.referenceSpectrum);
            m_session.SetReferenceSpectrum(ToReferenceSpectrum(light));
            m_lampName = settings.referenceSpectrum;
            m_lampText = lampText(m_lampName, light);
        } catch (const std::exception& e) {
            message = QString::fromUtf8(e.what()) +
                      QStringLiteral(": gemessen wird ohne Spektrum der Lampe, bis eines gewählt wird");
        }
    }
    showState();
    return message;
}

PhotometrySettings PhotometryMenu::Settings() const
{
    return PhotometrySettingsOf(m_session);
}

QString PhotometryMenu::Apply(const PhotometrySettings& settings)
{
    QString message;
    try {
        ApplyPhotometrySettings(m_session, settings);
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what()) +
                  QStringLiteral(": gemessen wird ohne Dunkelbild, bis eines geladen wird");
    }
    showState();
    return message;
}

bool PhotometryMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_chart && event->type() == QEvent::Resize)
        showState();
    return QObject::eventFilter(watched, event);
}

void PhotometryMenu::changed()
{
    m_notice.clear();
    showState();
    m_changed();
}

void PhotometryMenu::showState()
{
    m_linear->setChecked(m_session.LinearInEffect());
    m_linear->setEnabled(!m_session.RawPicture());
    m_absorbance->setChecked(m_session.Absorbance());
    m_removeDark->setEnabled(m_session.DarkPicture().has_value());
    m_endAverage->setEnabled(!m_session.AveragedPictures().empty());
    const QString lamp = QString::fromStdString(m_lampName).toLower();
    m_lampA->setChecked(lamp == QLatin1String("a"));
    m_lampPlanck->setChecked(lamp.startsWith(QLatin1String("planck:")));
    m_lampDaylight->setChecked(lamp.startsWith(QLatin1String("daylight:")) || lamp == QLatin1String("d65"));
    m_lampOff->setChecked(lamp.isEmpty());
    m_lampFile->setChecked(!lamp.isEmpty() && !m_lampA->isChecked() && !m_lampPlanck->isChecked() &&
                           !m_lampDaylight->isChecked());
    QString text = ActiveText();
    if (!m_notice.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(" · ")) + m_notice;
    m_label->setText(text);
    m_label->adjustSize();
    m_label->move(std::max(0, m_chart->width() - m_label->width() - 8), 2);
    m_label->setVisible(!text.isEmpty());
    m_chart->PlaceCornerLabels();
}

} // namespace fm
