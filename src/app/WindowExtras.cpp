#include "app/WindowExtras.h"

#include "app/ChartMenu.h"
#include "app/ChartReadout.h"
#include "app/PictureReadout.h"
#include "app/TFormMain.h"

namespace fm {

WindowExtras::WindowExtras(TFormMain& window, std::shared_ptr<FileDialogs> dialogs)
    : QObject(&window)
{
    setObjectName(QStringLiteral("WindowExtras"));
    m_menu = new ChartMenu(window, std::move(dialogs));
    m_chartReadout = new ChartReadout(window.Chart1);
    m_pictureReadout = new PictureReadout(window);
}

} // namespace fm
