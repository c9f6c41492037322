#pragma once

#include <QObject>

#include <memory>

namespace fm {

class ChartMenu;
class ChartReadout;
class FileDialogs;
class PictureReadout;
class TFormMain;

// What the window offers beyond its controls: the chart's context menu and the pointer readouts over chart
// and picture.
class WindowExtras : public QObject {
    Q_OBJECT
public:
    WindowExtras(TFormMain& window, std::shared_ptr<FileDialogs> dialogs);

    ChartMenu* Menu() const { return m_menu; }
    ChartReadout* ChartPointer() const { return m_chartReadout; }
    PictureReadout* PicturePointer() const { return m_pictureReadout; }

private:
    ChartMenu* m_menu;
    ChartReadout* m_chartReadout;
    PictureReadout* m_pictureReadout;
};

} // namespace fm
