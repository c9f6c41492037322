#pragma once

#include "app/HandlerRunner.h"
#include "measure/MeasureResult.h"
#include "measure/TMeasureParams.h"

#include <QObject>

#include <functional>
#include <memory>

namespace fm {

class ChartMenu;
class ChartReadout;
class FileDialogs;
class PictureReadout;
class SpectrumChart;
class TImage32View;

// What the window offers beyond its controls: the chart's context menu and the pointer readouts over chart
// and picture.
class WindowExtras : public QObject {
    Q_OBJECT
public:
    // `shown`: the result the chart shows; `run` runs a handler as the window does; `fieldTexts` reads the
    // window's parameter fields.
    WindowExtras(QObject* parent, SpectrumChart* chart, TImage32View* view, const MeasureResult& shown,
                 std::shared_ptr<FileDialogs> dialogs, HandlerRunner run,
                 std::function<MeasureFieldTexts()> fieldTexts);

    ChartMenu* Menu() const { return m_menu; }
    ChartReadout* ChartPointer() const { return m_chartReadout; }
    PictureReadout* PicturePointer() const { return m_pictureReadout; }

private:
    ChartMenu* m_menu;
    ChartReadout* m_chartReadout;
    PictureReadout* m_pictureReadout;
};

} // namespace fm
