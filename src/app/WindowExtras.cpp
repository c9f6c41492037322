#include "app/WindowExtras.h"

#include "app/ChartMenu.h"
#include "app/ChartReadout.h"
#include "app/PictureReadout.h"
#include "app/SpectrumChart.h"
#include "app/TFormMain.h"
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

// Runs inside the update, right after the profile has been taken together with its marks.
void WindowExtras::markSaturation()
{
    m_window.Chart1->ShowSaturation(m_window.Profile(), m_window.Saturation());
}

} // namespace fm
