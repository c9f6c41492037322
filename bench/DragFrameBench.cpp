#include "app/ErrorBox.h"
#include "app/FileDialogs.h"
#include "app/TFormMain.h"
#include "app/TImage32View.h"
#include "app/TSourceHolder.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

class CountingErrorBox : public fm::ErrorBox {
public:
    void Show(const QString&, const QString&) override { ++count; }
    void Warn(const QString&, const QString&) override { ++count; }
    int count = 0;
};

class NoDialogs : public fm::FileDialogs {
public:
    QString Execute(QFileDialog&) override { return {}; }
};

constexpr int kViewWidth = 1600;
constexpr int kViewHeight = 900;

// 4:3 pictures: 12, 24 and 48 megapixels.
QSize pictureSize(int megapixels)
{
    switch (megapixels) {
    case 12:
        return {4000, 3000};
    case 48:
        return {8000, 6000};
    default:
        return {6000, 4000};
    }
}

// The window as after loading a picture of the given size, the view 1600 x 900, shown offscreen.
class DragWindow {
public:
    DragWindow(QSize picture, bool incremental)
    {
        fm::FormMainServices services;
        services.errorBox = m_errors;
        services.dialogs = std::make_shared<NoDialogs>();
        services.programFilePath = m_dir.filePath("farbmesser");
        services.configDirectory = m_dir.filePath("config");
        m_window = std::make_unique<fm::TFormMain>(services);
        m_window->resize(kViewWidth + 129, kViewHeight + 250);
        m_window->show();
        // Offscreen windows are exposed through the event loop, and only exposed windows paint.
        for (int i = 0; i < 100 && !(m_window->windowHandle() && m_window->windowHandle()->isExposed()); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        m_plain = !incremental;

        // A photo-like picture: smooth colours with some grain, as the loading steps would leave it.
        m_window->Image321->resize(picture);
        fm::Bitmap32 source;
        source.SetSize(picture.width(), picture.height());
        uint32_t* bits = source.Bits();
        uint32_t noise = 12345;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                noise = noise * 1664525u + 1013904223u;
                const uint32_t grain = noise >> 28;
                const uint32_t r = ((x * 255 / picture.width()) + grain) & 0xFF;
                const uint32_t g = ((y * 255 / picture.height()) + grain) & 0xFF;
                const uint32_t b = (((x + y) >> 5) + grain) & 0xFF;
                bits[static_cast<size_t>(y) * picture.width() + x] = 0xFF000000u | (r << 16) | (g << 8) | b;
            }
        m_window->Session().SetSource(std::move(source));

        // A line across the band, about as a user lays it.
        m_window->EditXS->setText(QString::number(picture.width() / 10));
        m_window->EditYS->setText(QString::number(picture.height() * 45 / 100));
        m_window->EditXE->setText(QString::number(picture.width() * 9 / 10));
        m_window->EditYE->setText(QString::number(picture.height() * 55 / 100));
        m_window->UpdateSpectrum(true);
        settle();
        m_factor = static_cast<double>(picture.width()) / kViewWidth;
        if (picture.height() * kViewWidth > picture.width() * kViewHeight)
            m_factor = static_cast<double>(picture.height()) / kViewHeight;
        m_start = QPointF(picture.width() / 10 / m_factor, picture.height() * 45 / 100 / m_factor);
        send(QEvent::MouseButtonPress, m_start, Qt::LeftButton, Qt::LeftButton);
        settle();
    }

    ~DragWindow()
    {
        send(QEvent::MouseButtonRelease, m_start, Qt::LeftButton, Qt::NoButton);
        settle();
    }

    // One movement of the held left button: the start point moves by a few view pixels, the window updates,
    // and the view repaints what it must before the next movement.
    void move(int step)
    {
        const int k = step % 64;
        const QPointF at = m_start + QPointF(k < 32 ? k : 64 - k, (k < 32 ? k : 64 - k) / 2.0);
        if (m_plain)
            m_window->Session().InvalidateDisplay();
        send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
        settle();
    }

    int errors() const { return m_errors->count; }

private:
    void send(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QWidget* view = m_window->Image322;
        QMouseEvent event(type, at, view->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &event);
    }

    // Runs what the movement queued, and then the repaint that the window system would ask for next: the
    // window paints every region marked since into its backing store.
    void settle()
    {
        QCoreApplication::sendPostedEvents();
        QEvent updateRequest(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(m_window.get(), &updateRequest);
    }

    QTemporaryDir m_dir;
    std::shared_ptr<CountingErrorBox> m_errors = std::make_shared<CountingErrorBox>();
    std::unique_ptr<fm::TFormMain> m_window;
    double m_factor = 1;
    bool m_plain = false;
    QPointF m_start;
};

void runDrag(benchmark::State& state, bool incremental)
{
    DragWindow window(pictureSize(static_cast<int>(state.range(0))), incremental);
    int step = 0;
    for (auto _ : state)
        window.move(++step);
    if (window.errors() > 0)
        state.SkipWithError("the window showed an error");
}

} // namespace

// One mouse movement while dragging the start point: fields set, clean copy, axis, overlay, view repainted.
static void BM_DragFrame(benchmark::State& state)
{
    runDrag(state, true);
}
BENCHMARK(BM_DragFrame)->Arg(12)->Arg(24)->Arg(48)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with everything damaged at every movement: the whole picture copied, the whole view rendered.
static void BM_DragFrameNaive(benchmark::State& state)
{
    runDrag(state, false);
}
BENCHMARK(BM_DragFrameNaive)->Arg(12)->Arg(24)->Arg(48)->Unit(benchmark::kMillisecond)->UseRealTime();
