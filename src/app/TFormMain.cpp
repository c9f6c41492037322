#include "app/TFormMain.h"

#include "app/CalibrationControl.h"
#include "app/ChartMenu.h"
#include "app/ChartSettings.h"
#include "app/ElidedLabel.h"
#include "app/ErrorBox.h"
#include "app/FileDialogs.h"
#include "app/PhotometryMenu.h"
#include "app/PictureReadout.h"
#include "app/SpectrumChart.h"
#include "app/TImage32View.h"
#include "app/TPictureHolder.h"
#include "app/TSourceHolder.h"
#include "app/ViewNotice.h"
#include "app/WindowExtras.h"
#include "common/UserError.h"
#include "formstore/FormRegistry.h"
#include "formstore/TAutoIni.h"
#include "loading/PictureFiles.h"
#include "measure/params/StrToValue.h"
#include "measure/params/TMeasureParams.h"
#include "measure/profile/ReferenceCapture.h"
#include "measure/raster/Overlay.h"
#include "measure/raster/OverlayGeometry.h"
#include "measure/raster/ViewMapping.h"
#include "picture/DecodePicture.h"
#include "settings/IniCalibration.h"
#include "settings/IniFile.h"
#include "settings/IniLightMeasurement.h"
#include "settings/IniPhotometry.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>

#include <new>

// Resources of a static library are only linked in when something asks for them.
static void initResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace fm {

namespace {

constexpr int kChartHeight = 250;
constexpr int kPanelWidth = 129;
// The panel's lowest control, EditLim, ends at 397; below it the chart begins.
constexpr int kPanelContentHeight = 400;
// Wide enough for the chart's axis titles and its legend in one row.
constexpr int kMinimumClientWidth = 520;
const char* const kConfigFilter = "Konfiguration (*.ini);;alle Dateien (*.*)";
const char* const kAllFilesFilter = "alle Dateien (*.*)";

QString errorMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Zu wenig Arbeitsspeicher");
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unbekannter Fehler");
    }
}

bool isInputError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const InputError&) {
        return true;
    } catch (...) {
        return false;
    }
}

QFileDialog* createConfigDialog(QWidget* parent, const char* name, QFileDialog::AcceptMode mode)
{
    auto* dialog = new QFileDialog(parent);
    dialog->setObjectName(name);
    dialog->setAcceptMode(mode);
    dialog->setNameFilters(QString::fromUtf8(kConfigFilter).split(QStringLiteral(";;")));
    dialog->setDefaultSuffix(QStringLiteral("ini"));
    // No question before replacing a file, as the platform's save dialog by default.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    ListEveryFileUnder(*dialog, QString::fromUtf8(kAllFilesFilter));
    return dialog;
}

} // namespace

TFormMain::TFormMain(FormMainServices services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services))
{
    if (!m_services.errorBox)
        m_services.errorBox = std::make_shared<MessageErrorBox>(this);
    if (!m_services.dialogs)
        m_services.dialogs = std::make_shared<ModalFileDialogs>();

    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("Farbmesser"));
    initResources();
    // The controls are laid out for a narrow 11-pixel font; a condensed face keeps the captions inside them.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    font.setStretch(QFont::Condensed);
    setFont(font);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    setAcceptDrops(true);
    setMinimumSize(kMinimumClientWidth, kPanelContentHeight + kChartHeight);
    move(334, 27);
    resize(821, 664);
    KeepFileDialogStateInMemory();
    FormRegistry::Application().Register(this);

    createComponents();
    setTabOrder();
    setToolTips();
    connectHandlers();
    layoutComponents();
    RunHandler([this] { FormCreate(); });
}

TFormMain::~TFormMain()
{
    FormRegistry::Application().Unregister(this);
}

QLabel* TFormMain::createLabel(const char* name, int left, int top, const QString& caption)
{
    auto* label = new QLabel(caption, Panel1);
    label->setObjectName(name);
    label->move(left, top);
    label->adjustSize();
    return label;
}

QLineEdit* TFormMain::createEdit(const char* name, QWidget* parent, int left, int top, int width)
{
    auto* edit = new QLineEdit(QString::fromUtf8(StartText(name).data(), StartText(name).size()), parent);
    edit->setObjectName(name);
    edit->setGeometry(left, top, width, 21);
    // A narrow field shows the start of its text, not the end where Qt leaves the cursor.
    edit->setCursorPosition(0);
    for (size_t i = 0; i < kParameterFields.size(); ++i)
        if (kParameterFields[i].key == name)
            m_fieldEdits[i] = edit;
    return edit;
}

FieldTexts TFormMain::Fields() const
{
    FieldTexts texts;
    for (size_t i = 0; i < kParameterFields.size(); ++i)
        texts.SetText(kParameterFields[i].key, m_fieldEdits[i]->text().toStdString());
    return texts;
}

void TFormMain::createComponents()
{
    Image322 = new TImage32View(this);
    Image322->setObjectName(QStringLiteral("Image322"));
    Image322->setGeometry(129, 0, 692, 414);

    Chart1 = new SpectrumChart(this);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setGeometry(0, 414, 821, 250);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, 129, 414);

    SpeedButton1 = new QToolButton(Panel1);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(8, 8, 113, 25);
    SpeedButton1->setText(QStringLiteral("Datei laden"));
    SpeedButton1->setIcon(QIcon(QStringLiteral(":/icons/folder-open.xpm")));
    SpeedButton1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setFocusPolicy(Qt::NoFocus);

    Image1 = new TPictureHolder(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(8, 400, 105, 49);
    Image1->hide();

    Label1 = createLabel("Label1", 8, 67, QStringLiteral("Start x/y"));
    Label2 = createLabel("Label2", 8, 123, QStringLiteral("Ende x/y"));
    // As wide as the buttons: a long name is shortened in the middle, the tooltip shows the whole path.
    LabelFileName = new ElidedLabel(QStringLiteral("LabelFileName"), Panel1);
    LabelFileName->setObjectName(QStringLiteral("LabelFileName"));
    LabelFileName->move(8, 40);
    LabelFileName->resize(113, LabelFileName->sizeHint().height());
    Breite = createLabel("Breite", 8, 179, QStringLiteral("Breite"));
    Label4 = createLabel("Label4", 8, 91, QStringLiteral("Wellenlänge"));
    Label3 = createLabel("Label3", 8, 147, QStringLiteral("Wellenlänge"));
    Label5 = createLabel("Label5", 8, 203, QStringLiteral("Faktor für rot"));
    Label6 = createLabel("Label6", 8, 227, QStringLiteral("Faktor für grün"));
    Label7 = createLabel("Label7", 8, 251, QStringLiteral("Faktor für blau"));
    Label9 = createLabel("Label9", 8, 379, QStringLiteral("Limit in %"));

    Image321 = new TSourceHolder(Panel1);
    Image321->setObjectName(QStringLiteral("Image321"));
    Image321->setGeometry(8, 256, 105, 105);
    Image321->hide();
    m_session.SetSourceSize(Image321->width(), Image321->height());
    m_session.SetSaturationMarks(true);
    Image322->SetBitmap(&m_session.Display());

    EditXS = createEdit("EditXS", Panel1, 56, 64, 33);
    EditYS = createEdit("EditYS", Panel1, 88, 64, 33);
    EditYE = createEdit("EditYE", Panel1, 88, 120, 33);
    EditWidth = createEdit("EditWidth", Panel1, 72, 176, 49);
    EditXE = createEdit("EditXE", Panel1, 56, 120, 33);
    EditFileName = createEdit("EditFileName", Panel1, 72, 32, 49);
    EditFileName->hide();
    EditLS = createEdit("EditLS", Panel1, 88, 88, 33);
    EditLE = createEdit("EditLE", Panel1, 88, 144, 33);
    EditG = createEdit("EditG", Panel1, 88, 224, 33);
    EditB = createEdit("EditB", Panel1, 88, 248, 33);
    EditR = createEdit("EditR", Panel1, 88, 200, 33);

    ButtonRef = new QPushButton(QStringLiteral("Referenz festlegen"), Panel1);
    ButtonRef->setObjectName(QStringLiteral("ButtonRef"));
    ButtonRef->setGeometry(8, 352, 113, 25);
    ButtonLoadConfig = new QPushButton(QStringLiteral("Konfiguration laden"), Panel1);
    ButtonLoadConfig->setObjectName(QStringLiteral("ButtonLoadConfig"));
    ButtonLoadConfig->setGeometry(8, 272, 113, 25);
    ButtonSaveConfig = new QPushButton(QStringLiteral("Konfiguration speichern"), Panel1);
    ButtonSaveConfig->setObjectName(QStringLiteral("ButtonSaveConfig"));
    ButtonSaveConfig->setGeometry(8, 296, 113, 25);
    CheckBoxRef = new QCheckBox(QStringLiteral("relativ zur Referenz"), Panel1);
    CheckBoxRef->setObjectName(QStringLiteral("CheckBoxRef"));
    CheckBoxRef->setGeometry(8, 336, 113, 17);

    // The limit field belongs to the window and lies over the panel.
    EditLim = createEdit("EditLim", this, 72, 376, 49);
    EditLim->raise();

    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setFileMode(QFileDialog::AnyFile);
    AutoIni1 = new TAutoIni(this);
    AutoIni1->setObjectName(QStringLiteral("AutoIni1"));
    AutoIni1->SetIniFilename(QStringLiteral("Farbmesser.ini"));
    AutoIni1->SetFileLocation(TStoreWhere::ApplicationDir);
    if (!m_services.programFilePath.isEmpty())
        AutoIni1->SetProgramFilePath(m_services.programFilePath);
    if (!m_services.configDirectory.isEmpty())
        AutoIni1->SetConfigDirectory(m_services.configDirectory);
    // A restored check box runs its handler inside the load; its error ends the load there.
    AutoIni1->SetAfterValueSet([this] { rethrowPendingError(); });
    XPManifest1 = new QObject(this);
    XPManifest1->setObjectName(QStringLiteral("XPManifest1"));
    OpenDialogConfig = createConfigDialog(this, "OpenDialogConfig", QFileDialog::AcceptOpen);
    OpenDialogConfig->setFileMode(QFileDialog::AnyFile);
    SaveDialogConfig = createConfigDialog(this, "SaveDialogConfig", QFileDialog::AcceptSave);
}

void TFormMain::setTabOrder()
{
    Image322->setFocusPolicy(Qt::StrongFocus);
    Chart1->setFocusPolicy(Qt::StrongFocus);
    const QList<QWidget*> order = {
        Image322, Chart1, EditXS, EditYS,    EditYE,           EditWidth,        EditXE,      EditLS, EditLE,
        EditG,    EditB,  EditR,  ButtonRef, ButtonLoadConfig, ButtonSaveConfig, CheckBoxRef, EditLim};
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void TFormMain::setToolTips()
{
    const std::pair<QWidget*, const char*> tips[] = {
        {SpeedButton1, "Bild laden (Strg+O); ein Bild lässt sich auch auf das Fenster ziehen"},
        {EditXS, "Startpunkt x in Pixeln (linke Maustaste im Bild)"},
        {EditYS, "Startpunkt y in Pixeln (linke Maustaste im Bild)"},
        {EditXE, "Endpunkt x in Pixeln (rechte Maustaste im Bild)"},
        {EditYE, "Endpunkt y in Pixeln (rechte Maustaste im Bild)"},
        {EditLS, "Wellenlänge am Startpunkt in nm"},
        {EditLE, "Wellenlänge am Endpunkt in nm"},
        {EditWidth, "Breite des Streifens quer zur Messlinie in Pixeln, über die gemittelt wird"},
        {EditR, "Gewicht des roten Kanals in der gewichteten Kurve"},
        {EditG, "Gewicht des grünen Kanals in der gewichteten Kurve"},
        {EditB, "Gewicht des blauen Kanals in der gewichteten Kurve"},
        {EditLim, "Untergrenze der Referenz in Prozent ihres Höchstwerts"},
        {ButtonRef, "Die gewichtete Kurve als Referenz übernehmen"},
        {CheckBoxRef, "Die gewichtete Kurve in Prozent der Referenz zeigen"},
        {ButtonLoadConfig, "Feldwerte und Einstellungen aus einer INI-Datei laden"},
        {ButtonSaveConfig, "Feldwerte und Einstellungen in einer INI-Datei speichern"},
    };
    for (const auto& [widget, text] : tips)
        widget->setToolTip(QString::fromUtf8(text) + (qobject_cast<QLineEdit*>(widget)
                                                          ? QStringLiteral(". Enter rechnet neu.")
                                                          : QString()));
}

void TFormMain::connectHandlers()
{
    connect(SpeedButton1, &QToolButton::clicked, this,
            [this] { RunHandler([this] { SpeedButton1Click(); }); });
    // The picture readout follows the pointer after the handler has moved the line.
    connect(Image322, &TImage32View::MouseDown, this, [this](Qt::MouseButton button, int x, int y) {
        RunHandler([&] { Image322MouseDown(button, x, y); });
        m_extras->PicturePointer()->PointAt(x, y);
    });
    connect(Image322, &TImage32View::MouseMove, this, [this](int x, int y) {
        RunHandler([&] { Image322MouseMove(x, y); });
        m_extras->PicturePointer()->PointAt(x, y);
    });
    connect(Image322, &TImage32View::MouseUp, this, [this](Qt::MouseButton button, int x, int y) {
        RunHandler([&] { Image322MouseUp(button, x, y); });
    });
    for (QLineEdit* edit :
         {EditXS, EditYS, EditXE, EditYE, EditLS, EditLE, EditWidth, EditR, EditG, EditB, EditLim})
        edit->installEventFilter(this);
    connect(ButtonRef, &QPushButton::clicked, this, [this] { RunHandler([this] { ButtonRefClick(); }); });
    // toggled fires on every change of state, by the user or the program, and never without one.
    connect(CheckBoxRef, &QCheckBox::toggled, this, [this] { RunHandler([this] { CheckBoxRefClick(); }); });
    connect(ButtonLoadConfig, &QPushButton::clicked, this,
            [this] { RunHandler([this] { ButtonLoadConfigClick(); }); });
    connect(ButtonSaveConfig, &QPushButton::clicked, this,
            [this] { RunHandler([this] { ButtonSaveConfigClick(); }); });

    auto* open = new QShortcut(QKeySequence::Open, this);
    connect(open, &QShortcut::activated, this, [this] { RunHandler([this] { SpeedButton1Click(); }); });

    // Chart menu and pointer readouts, in places the window's design leaves free.
    m_extras = new WindowExtras(
        this, Chart1, Image322, m_session, m_services.dialogs,
        [this](const std::function<void()>& handler) { RunHandler(handler); },
        [this] { return Fields().MeasureTexts(); }, [this] { UpdateSpectrum(true); }, EditLS, EditLE);
    m_extras->Menu()->SetPicturePath(
        [this] { return m_session.Source().Width() > 0 ? EditFileName->text() : QString(); });
    connect(m_extras->Menu(), &ChartMenu::AxisFitChanged, this,
            [this] { RunHandler([this] { UpdateSpectrum(false); }); });
}

void TFormMain::layoutComponents()
{
    const int w = width();
    const int h = height();
    const int top = std::max(0, h - kChartHeight);
    Chart1->setGeometry(0, top, w, kChartHeight);
    Panel1->setGeometry(0, 0, kPanelWidth, top);
    Image322->setGeometry(kPanelWidth, 0, std::max(0, w - kPanelWidth), top);
}

void TFormMain::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutComponents();
}

void TFormMain::reportError(std::exception_ptr error)
{
    if (m_handlerDepth > 0) {
        // A nested handler: the error ends the handler outside it too, which shows it.
        if (!m_pendingError)
            m_pendingError = error;
        return;
    }
    // The modal box takes the button's release, which the view then never sees: the drag ends here, or
    // every later movement would bring the box back.
    m_tracking = false;
    if (isInputError(error))
        m_services.errorBox->Warn(ErrorBoxCaption(), ErrorBoxText(errorMessage(error)));
    else
        m_services.errorBox->Show(ErrorBoxCaption(), ErrorBoxText(errorMessage(error)));
}

void TFormMain::rethrowPendingError()
{
    if (!m_pendingError)
        return;
    std::exception_ptr error = m_pendingError;
    m_pendingError = nullptr;
    std::rethrow_exception(error);
}

void TFormMain::setCheckBoxRef(bool checked)
{
    CheckBoxRef->setChecked(checked);
    rethrowPendingError();
}

double TFormMain::StrToValue(const QString& text) const
{
    return fm::StrToValue(text.toStdString());
}

void TFormMain::UpdateSpectrum(bool recalculate)
{
    Image322->SetLinearResampling(true);
    UpdateRequest request;
    request.texts = Fields().MeasureTexts();
    request.scope = recalculate ? UpdateScope::Profile : UpdateScope::Overlay;
    request.mode = CheckBoxRef->isChecked() ? ValueMode::Relative : ValueMode::Absolute;
    request.axis = Chart1->FitAxisToAllCurves() ? AxisRule::AllCurves : AxisRule::WeightedCurve;
    const SessionUpdate update = m_session.Update(request);
    // The view shows what the steps changed, also when an error ended them.
    if (update.recalculated) {
        Chart1->ShowResult(m_session.Result());
        Chart1->SetNotice(QString::fromUtf8(update.notice));
    }
    if (update.axisMaximum)
        Chart1->SetLeftMaximum(*update.axisMaximum);
    std::vector<OverlaySegment> overlay;
    if (!update.error) {
        const Bitmap32& display = m_session.Display();
        overlay = OverlaySegments(*update.params, display.Width(), display.Height(),
                                  update.ticks ? &*update.ticks : nullptr);
    }
    Image322->ShowDamage(update.damage);
    Image322->SetOverlay(std::move(overlay));
    update.ThrowIfFailed();
}

void TFormMain::FormCreate()
{
    AutoIni1->CollectControls();
    // Before the fields, whose restore may already recalculate.
    Chart1->SetFitAxisToAllCurves(LoadChartSettings(AutoIni1->LoadPath()).fitAxisToAllCurves);
    // Before the fields too: a restored "relativ zur Referenz" measures at once.
    const QString restored = m_referenceKeeper.Load(AutoIni1->LoadPath());
    AutoIni1->Load();
    loadPhotometry(AutoIni1->LoadPath());
    Image322->SetLinearResampling(false);
    showLabelFileName();
    const QFileInfo file(EditFileName->text());
    if (!EditFileName->text().isEmpty() && file.exists() && !file.isDir())
        LoadPicture();
    if (!restored.isEmpty())
        Chart1->Announce(restored);
}

void TFormMain::FormClose()
{
    AutoIni1->Save();
    SaveChartSettings(AutoIni1->SavePath(), ChartSettings{Chart1->FitAxisToAllCurves()});
    savePhotometry(AutoIni1->SavePath());
}

void TFormMain::loadPhotometry(const QString& path)
{
    for (const QString& message :
         {m_extras->Photometry()->Apply(ReadPhotometrySettings(IniFile(path.toStdString()))),
          m_extras->Photometry()->ApplyLight(ReadLightMeasurementSettings(IniFile(path.toStdString()))),
          m_extras->Calibration()->Load(path.toStdString())})
        if (!message.isEmpty())
            m_services.errorBox->Warn(ErrorBoxCaption(), ErrorBoxText(message));
}

void TFormMain::savePhotometry(const QString& path)
{
    IniFile ini(path.toStdString());
    WritePhotometrySettings(ini, m_extras->Photometry()->Settings());
    WriteLightMeasurementSettings(ini, m_extras->Photometry()->LightSettings());
    WriteCalibrationSettings(ini, m_extras->Calibration()->Settings());
    m_referenceKeeper.Write(ini);
    ini.Flush();
}

void TFormMain::closeEvent(QCloseEvent* event)
{
    // A failed save is shown, and the window closes anyway: the user is never trapped in it.
    RunHandler([this] { FormClose(); });
    event->accept();
}

void TFormMain::showLabelFileName()
{
    LabelFileName->setText(QString::fromStdString(BareFileName(EditFileName->text().toStdString())));
    LabelFileName->setToolTip(EditFileName->text());
}

void TFormMain::SpeedButton1Click()
{
    const QString fileName = m_services.dialogs->Execute(*OpenDialog1);
    if (fileName.isEmpty())
        return;
    OpenPicture(fileName);
}

void TFormMain::OpenPicture(const QString& fileName)
{
    EditFileName->setText(fileName);
    showLabelFileName();
    LoadPicture();
}

void TFormMain::LoadPicture()
{
    // Decoded once: the holder's picture shares the pixels of the source bitmap, which nothing writes to.
    Bitmap32 decoded;
    QImage picture;
    int missingFromRow = -1;
    const bool readable = DecodePictureInto(EditFileName->text(), decoded, &picture, &missingFromRow);
    // The view empties as before, and a cut picture shows as decoded; the line over it says why.
    const std::string path = EditFileName->text().toStdString();
    QString notice;
    if (!readable && !EditFileName->text().isEmpty())
        notice = QString::fromStdString(UnreadablePictureMessage(path, PictureRole::Picture));
    else if (readable && missingFromRow >= 0)
        notice = QString::fromStdString(IncompletePictureMessage(path, PictureRole::Picture, missingFromRow));
    m_extras->PictureNotice()->Show(notice);
    Image1->SetPicture(picture);
    Image321->resize(picture.width(), picture.height());
    m_session.SetSource(std::move(decoded));
    m_extras->Photometry()->PictureChanged();
    emit PictureLoaded(EditFileName->text(), readable);
    Image321->SetLinearResampling(true);
    UpdateSpectrum(true);
}

void TFormMain::Image322MouseDown(Qt::MouseButton button, int x, int y)
{
    m_tracking = true;
    m_trackButton = button;
    Image322MouseMove(x, y);
}

void TFormMain::Image322MouseMove(int x, int y)
{
    if (!m_tracking)
        return;
    const Bitmap32& display = m_session.Display();
    const float factor =
        ViewToPictureFactor(display.Width(), display.Height(), Image322->width(), Image322->height());
    const QString px = QString::number(MapViewToPicture(x, factor));
    const QString py = QString::number(MapViewToPicture(y, factor));
    const auto show = [](QLineEdit* edit, const QString& text) {
        edit->setText(text);
        edit->setCursorPosition(0);
    };
    if (m_trackButton == Qt::LeftButton) {
        show(EditXS, px);
        show(EditYS, py);
    } else if (m_trackButton == Qt::RightButton) {
        show(EditXE, px);
        show(EditYE, py);
    }
    UpdateSpectrum(false);
}

void TFormMain::Image322MouseUp(Qt::MouseButton, int, int)
{
    m_tracking = false;
    UpdateSpectrum(true);
}

void TFormMain::EditXSKeyPress(QLineEdit*, QChar key)
{
    UpdateSpectrum(key == QChar(13));
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* edit = qobject_cast<QLineEdit*>(watched);
    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    QChar key;
    switch (keyEvent->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        key = QChar(13);
        break;
    case Qt::Key_Backspace:
        key = QChar(8);
        break;
    case Qt::Key_Delete:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        break;
    default:
        if (!keyEvent->text().isEmpty())
            key = keyEvent->text().front();
    }
    if (!edit || key.isNull())
        return false;
    // Enter changes no text: reported before the field sees it, and the field then handles it as usual.
    if (key == QChar(13)) {
        RunHandler([&] { EditXSKeyPress(edit, key); });
        return false;
    }
    // Other keys change the text, and the overlay is to show the text after the key: the field acts on it
    // first (QObject::event skips the filters), then the handler runs.
    static_cast<QObject*>(edit)->event(event);
    RunHandler([&] { EditXSKeyPress(edit, key); });
    // A key the field ignored goes on to its parent as usual.
    return event->isAccepted();
}

void TFormMain::ButtonRefClick()
{
    m_session.ClearReference();
    const bool wasChecked = CheckBoxRef->isChecked();
    const float fraction = LimitFraction(EditLim->text().toStdString());
    if (wasChecked)
        setCheckBoxRef(false);
    m_session.CaptureReference(fraction);
    m_referenceKeeper.Captured(EditFileName->text());
    setCheckBoxRef(wasChecked);
    // The button changes nothing visible while the values are absolute: the chart says what it took.
    Chart1->Announce(QStringLiteral("Referenz festgelegt: %1").arg(LabelFileName->text()));
}

void TFormMain::CheckBoxRefClick()
{
    UpdateSpectrum(true);
}

template <typename Operation> void TFormMain::withConfigFile(const QString& path, Operation&& operation)
{
    const QString remembered = AutoIni1->IniFilename();
    struct Restore {
        TAutoIni* store;
        QString name;
        ~Restore()
        {
            store->SetIniFilename(name);
            store->SetFileLocation(TStoreWhere::ApplicationDir);
        }
    } restore{AutoIni1, remembered};
    AutoIni1->SetFileLocation(TStoreWhere::UserSelect);
    AutoIni1->SetIniFilename(path);
    operation();
}

void TFormMain::ButtonLoadConfigClick()
{
    const QString path = m_services.dialogs->Execute(*OpenDialogConfig);
    if (path.isEmpty())
        return;
    QString restored;
    withConfigFile(path, [this, &restored] {
        AutoIni1->Load();
        loadPhotometry(AutoIni1->LoadPath());
        restored = m_referenceKeeper.Load(AutoIni1->LoadPath());
    });
    UpdateSpectrum(true);
    if (!restored.isEmpty())
        Chart1->Announce(restored);
}

void TFormMain::ButtonSaveConfigClick()
{
    const QString path = m_services.dialogs->Execute(*SaveDialogConfig);
    if (path.isEmpty())
        return;
    withConfigFile(path, [this] {
        AutoIni1->Save();
        savePhotometry(AutoIni1->SavePath());
    });
    UpdateSpectrum(true);
}

void TFormMain::dragEnterEvent(QDragEnterEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() == 1 && urls.first().isLocalFile())
        event->acceptProposedAction();
}

void TFormMain::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return;
    event->acceptProposedAction();
    const QString fileName = urls.first().toLocalFile();
    RunHandler([&] { OpenPicture(fileName); });
}

} // namespace fm
