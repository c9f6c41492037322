#include "support/WindowFixture.h"

#include "app/TImage32View.h"
#include "app/ViewOverlay.h"

#include <QLineEdit>
#include <QPainter>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace fmtest;

namespace {

// A horizontal line across a 2400 x 1600 picture, shown at about a quarter of its size in the 692 x 414
// view: the line at picture row 800, the strip 400 wide, wavelengths 400 to 800 nm from x 200 to 2200.
void setLine(fm::TFormMain& w, int y)
{
    w.EditXS->setText("200");
    w.EditYS->setText(QString::number(y));
    w.EditXE->setText("2200");
    w.EditYE->setText(QString::number(y));
    w.EditWidth->setText("400");
    QTest::keyClick(w.EditWidth, Qt::Key_Return);
}

double viewScale(fm::TFormMain& w)
{
    return std::min(w.Image322->width() / 2400.0, w.Image322->height() / 1600.0);
}

bool isWhite(QRgb p)
{
    return (p & 0xFFFFFF) == 0xFFFFFF;
}

bool isBlack(QRgb p)
{
    return (p & 0xFFFFFF) == 0;
}

// Along the scan from `from` to `to` (one pixel a step, across the drawn line): a white pixel between black
// ones, i.e. the line at full contrast and at least one view pixel wide, whatever the picture behind it.
bool crossesAContrastingLine(const QImage& shot, QPoint from, QPoint to)
{
    const QPoint step((to.x() > from.x()) - (to.x() < from.x()), (to.y() > from.y()) - (to.y() < from.y()));
    bool dark = false;
    bool light = false;
    for (QPoint p = from; p != to + step; p += step) {
        const QRgb pixel = shot.pixel(p);
        if (isBlack(pixel)) {
            if (light)
                return true;
            dark = true;
        } else if (isWhite(pixel) && dark) {
            light = true;
        } else {
            light = false;
            dark = isBlack(pixel);
        }
    }
    return false;
}

TEST(ViewOverlay, LineOutlineAndTicksStayVisibleOnAShrunkPicture)
{
    for (const QColor background : {QColor(Qt::white), QColor(Qt::black), QColor(128, 128, 128)}) {
        SCOPED_TRACE(background.name().toStdString());
        WindowFixture f;
        fm::TFormMain& w = f.Create();
        f.Open(f.WritePicture("gross.png", UniformPicture(2400, 1600, background)));
        setLine(w, 800);
        const double s = viewScale(w);
        ASSERT_LT(s, 0.3);
        const QImage shot = w.Image322->grab().toImage();
        const auto view = [&](double picture) { return static_cast<int>((picture + 0.5) * s); };

        // The line, crossed at picture x 1500 (no tick there).
        EXPECT_TRUE(crossesAContrastingLine(shot, {view(1500), view(800) - 6}, {view(1500), view(800) + 6}));
        // The strip's upper and lower edges, 200 pixels off the line.
        EXPECT_TRUE(crossesAContrastingLine(shot, {view(1500), view(600) - 6}, {view(1500), view(600) + 6}));
        EXPECT_TRUE(
            crossesAContrastingLine(shot, {view(1500), view(1000) - 6}, {view(1500), view(1000) + 6}));
        // The tick at 546 nm, at x 930, reaches 600 pixels off the line; crossed 350 above it.
        EXPECT_TRUE(crossesAContrastingLine(shot, {view(930) - 6, view(450)}, {view(930) + 6, view(450)}));
        // Away from the overlay the picture is as it was.
        EXPECT_EQ(QColor(shot.pixel(view(1500), view(300))), background);

        // The display bitmap keeps its own overlay: white lines, no halo.
        const fm::Bitmap32& display = w.Image322->Bitmap();
        EXPECT_EQ(display.Pixel(1500, 800), 0xFFFFFFFFu);
        EXPECT_EQ(display.Pixel(1500, 795), QColor(background).rgb() | 0xFF000000u);
        EXPECT_TRUE(f.errors->messages.isEmpty()) << f.Shown();
    }
}

TEST(ViewOverlay, APictureAtNaturalSizeShowsJustTheBitmap)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    f.Open(f.WritePicture("klein.png", UniformPicture(600, 300, Qt::black)));
    EXPECT_EQ(w.Image322->grab().toImage().convertToFormat(QImage::Format_RGB32), w.Image322->Render());
}

TEST(ViewOverlay, AnUpdateThatFailsBeforeTheOverlayShowsNone)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    f.Open(f.WritePicture("gross.png", UniformPicture(2400, 1600, Qt::white)));
    setLine(w, 800);
    // An overflowing field ends the update before the overlay: the view shows the clean picture.
    w.EditXE->setText("1e39");
    QTest::keyClick(w.EditXE, Qt::Key_Return);
    ASSERT_EQ(f.errors->messages.size(), 1);
    const QImage shot = w.Image322->grab().toImage();
    const double s = viewScale(w);
    for (int y = 0; y < static_cast<int>(1600 * s); ++y)
        ASSERT_TRUE(isWhite(shot.pixel(static_cast<int>(1500.5 * s), y))) << y;
}

// What the view repaints when the overlay moves covers every pixel the overlay paints, halo included.
TEST(ViewOverlay, TheRepaintedRegionCoversEveryPaintedPixel)
{
    const std::vector<fm::OverlaySegment> segments = {
        {{10, 10}, {390, 10}}, {{0, 0}, {399, 299}}, {{200, 290}, {220, -50}}, {{-1e30f, 5}, {1e30f, 200}}};
    const std::vector<QLineF> lines =
        fm::ViewOverlayLines(segments, QSizeF(0.7, 0.7), QRectF(0, 0, 280, 210));
    ASSERT_EQ(lines.size(), 4u);
    QImage painted(300, 230, QImage::Format_ARGB32);
    painted.fill(Qt::transparent);
    QPainter painter(&painted);
    fm::PaintViewOverlay(painter, lines);
    painter.end();
    const QRegion region = fm::ViewOverlayRegion(lines);
    int count = 0;
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x)
            if (qAlpha(painted.pixel(x, y)) != 0) {
                ++count;
                ASSERT_TRUE(region.contains(QPoint(x, y))) << x << ',' << y;
            }
    EXPECT_GT(count, 1000);
    // Long lines do not ask for the whole view: a chain of small rectangles along each.
    int area = 0;
    for (const QRect& r : region)
        area += r.width() * r.height();
    EXPECT_LT(area, 300 * 230 / 4);
}

} // namespace
