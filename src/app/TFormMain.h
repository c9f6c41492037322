#pragma once

#include "app/ReferenceKeeper.h"
#include "measure/params/FieldTexts.h"
#include "measure/session/MeasureSession.h"

#include <QWidget>

#include <exception>
#include <memory>

class QCheckBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace fm {

class ErrorBox;
class FileDialogs;
class WindowExtras;
class SpectrumChart;
class TImage32View;
class TPictureHolder;
class TAutoIni;
class TSourceHolder;

// What the window needs from outside; tests replace the error box and the dialogs.
struct FormMainServices {
    std::shared_ptr<ErrorBox> errorBox;   // null: the modal message box
    std::shared_ptr<FileDialogs> dialogs; // null: the modal file dialogs
    QString programFilePath;              // empty: the running program's file
    QString configDirectory;              // empty: the user's configuration directory
};

class TFormMain : public QWidget {
    Q_OBJECT
public:
    explicit TFormMain(FormMainServices services = {}, QWidget* parent = nullptr);
    ~TFormMain() override;

    // Components, in the order the window creates them.
    TImage32View* Image322 = nullptr;
    SpectrumChart* Chart1 = nullptr;
    QWidget* Panel1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    TPictureHolder* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* LabelFileName = nullptr;
    QLabel* Breite = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label9 = nullptr;
    TSourceHolder* Image321 = nullptr;
    QLineEdit* EditXS = nullptr;
    QLineEdit* EditYS = nullptr;
    QLineEdit* EditYE = nullptr;
    QLineEdit* EditWidth = nullptr;
    QLineEdit* EditXE = nullptr;
    QLineEdit* EditFileName = nullptr;
    QLineEdit* EditLS = nullptr;
    QLineEdit* EditLE = nullptr;
    QLineEdit* EditG = nullptr;
    QLineEdit* EditB = nullptr;
    QLineEdit* EditR = nullptr;
    QPushButton* ButtonRef = nullptr;
    QPushButton* ButtonLoadConfig = nullptr;
    QPushButton* ButtonSaveConfig = nullptr;
    QCheckBox* CheckBoxRef = nullptr;
    QLineEdit* EditLim = nullptr;
    QFileDialog* OpenDialog1 = nullptr;
    TAutoIni* AutoIni1 = nullptr;
    QObject* XPManifest1 = nullptr;
    QFileDialog* OpenDialogConfig = nullptr;
    QFileDialog* SaveDialogConfig = nullptr;

    // The pictures, the reference and the result the window shows.
    const MeasureSession& Session() const { return m_session; }
    // The chart menu, the menu "Messung" and the readouts.
    WindowExtras& Extras() const { return *m_extras; }
    MeasureSession& Session() { return m_session; }
    bool Tracking() const { return m_tracking; }
    // The texts of the edit fields, the only copy of the field values.
    FieldTexts Fields() const;

    double StrToValue(const QString& text) const;
    void UpdateSpectrum(bool recalculate);

    // Handlers.
    void FormCreate();
    void FormClose();
    void SpeedButton1Click();
    void Image322MouseDown(Qt::MouseButton button, int x, int y);
    void Image322MouseMove(int x, int y);
    void Image322MouseUp(Qt::MouseButton button, int x, int y);
    void EditXSKeyPress(QLineEdit* sender, QChar key);
    void ButtonRefClick();
    void CheckBoxRefClick();
    void ButtonLoadConfigClick();
    void ButtonSaveConfigClick();

    // Loads the picture named by EditFileName and recalculates.
    void LoadPicture();
    // The picture command after its dialog: remember the name, show it, load it.
    void OpenPicture(const QString& fileName);

    // Runs a handler; an error ends it and is shown in the error box (or, in a nested handler, handed to the
    // handler outside it).
    template <typename Handler> void RunHandler(Handler&& handler);

signals:
    // The picture command loaded a file; `readable`: it gave a picture.
    void PictureLoaded(const QString& path, bool readable);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void createComponents();
    QLineEdit* createEdit(const char* name, QWidget* parent, int left, int top, int width);
    QLabel* createLabel(const char* name, int left, int top, const QString& caption);
    void setTabOrder();
    void setToolTips();
    void connectHandlers();
    void layoutComponents();
    void setCheckBoxRef(bool checked);
    void showLabelFileName();
    // The photometry options and the calibration from and into their own sections of the settings or
    // configuration file; saving also keeps the reference there.
    void loadPhotometry(const QString& path);
    void savePhotometry(const QString& path);
    template <typename Operation> void withConfigFile(const QString& path, Operation&& operation);
    void reportError(std::exception_ptr error);
    void rethrowPendingError();

    FormMainServices m_services;
    MeasureSession m_session;
    ReferenceKeeper m_referenceKeeper{m_session};
    std::array<QLineEdit*, kParameterFields.size()> m_fieldEdits{};
    WindowExtras* m_extras = nullptr;
    bool m_tracking = false;
    Qt::MouseButton m_trackButton = Qt::LeftButton;
    int m_handlerDepth = 0;
    std::exception_ptr m_pendingError;
};

template <typename Handler> void TFormMain::RunHandler(Handler&& handler)
{
    ++m_handlerDepth;
    try {
        handler();
    } catch (...) {
        --m_handlerDepth;
        reportError(std::current_exception());
        return;
    }
    --m_handlerDepth;
}

} // namespace fm
