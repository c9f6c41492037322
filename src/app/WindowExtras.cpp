#include "app/WindowExtras.h"

#include "app/ChartMenu.h"
#include "app/ChartReadout.h"
#include "app/PictureReadout.h"

namespace fm {

WindowExtras::WindowExtras(QObject* parent, SpectrumChart* chart, TImage32View* view,
                           const MeasureResult& shown, std::shared_ptr<FileDialogs> dialogs,
                           HandlerRunner run, std::function<MeasureFieldTexts()> fieldTexts)
    : QObject(parent)
{
    setObjectName(QStringLiteral("WindowExtras"));
    m_menu = new ChartMenu(chart, shown, std::move(dialogs), std::move(run));
    m_chartReadout = new ChartReadout(chart, shown);
    m_pictureReadout = new PictureReadout(view, std::move(fieldTexts));
}

} // namespace fm
