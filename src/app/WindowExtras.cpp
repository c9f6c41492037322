#include "app/WindowExtras.h"

#include "app/ChartMenu.h"
#include "app/ChartReadout.h"
#include "app/PictureReadout.h"
#include "app/SpectrumChart.h"
#include "app/TFormMain.h"
#include "app/TSourceHolder.h"
#include "app/WindowFieldTexts.h"
#include "measure/Saturation.h"

namespace fm {

WindowExtras::WindowExtras(TFormMain& window, std::shared_ptr<FileDialogs> dialogs)
    : QObject(&window), m_window(window)
{
    setObjectName(QStringLiteral("WindowExtras"));
    m_menu = new ChartMenu(window, std::move(dialogs));
    m_chartReadout = new ChartReadout(window.Chart1);
    m_pictureReadout = new PictureReadout(window);
    connect(window.Chart1, &SpectrumChart::ProfileShown, this, [this] { markSaturation(); });
}

// Runs inside the update, right after the profile: the fields are those it has just read, and the source
// bitmap holds what its clean copy sampled.
void WindowExtras::markSaturation()
{
    SaturationMarks marks;
    try {
        marks = ComputeSaturation(m_window.Image321->Bitmap(), ReadMeasureParams(WindowFieldTexts(m_window)));
    } catch (...) {
        // The marks are an aid; without them the chart still shows the measurement.
        marks.clear();
    }
    m_window.Chart1->ShowSaturation(m_window.Profile(), std::move(marks));
}

} // namespace fm
