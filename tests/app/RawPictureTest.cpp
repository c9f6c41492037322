// A camera raw file in the window: its preview to place the line on, the overlay drawn on the preview, the
// curves from its photosites as light, a raw dark frame, and the file remembered like any picture.
#include "support/ExtrasFixture.h"

#include "DngWriter.h"
#include "app/PhotometryMenu.h"
#include "app/WindowExtras.h"
#include "measure/raster/Mosaic.h"

#include <QAction>
#include <QLabel>

#include <gtest/gtest.h>

using namespace fmtest;

namespace {

// 600 x 300 photosites: light rising to the right, the same in every colour, over a black level of 64.
QByteArray RisingDng(uint16_t offset = 0)
{
    DngPicture dng;
    dng.width = 600;
    dng.height = 300;
    for (int y = 0; y < dng.height; ++y)
        for (int x = 0; x < dng.width; ++x)
            dng.photosites.push_back(uint16_t(64 + offset + 5 * x));
    const std::string bytes = DngBytes(dng);
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

TEST(RawPicture, OpensWithAPreviewAndMeasuresItsPhotositesAsLight)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    const QString path = f.WriteFile(QStringLiteral("spektrum.dng"), RisingDng());
    f.Open(path);
    EXPECT_EQ(f.Shown(), "");
    const fm::MeasureSession& session = w.Session();
    ASSERT_TRUE(session.RawPicture());
    EXPECT_EQ(session.Source().Width(), 600);
    EXPECT_EQ(session.Source().Height(), 300);
    // The preview is light where the photosites are: darker on the left than on the right.
    const uint32_t left = session.Source().Pixel(20, 150);
    const uint32_t right = session.Source().Pixel(580, 150);
    EXPECT_LT(left & 0xFF00, right & 0xFF00);

    SetHorizontalLine(w, 150);
    const fm::MeasureResult& result = session.Result();
    ASSERT_GT(result.curves.R.Count(), 100);
    // The line runs from x = 0 to 400 in 400 steps: step 100 lies at x = 100, whose light is 5 x.
    EXPECT_NEAR(result.curves.R.YValue(100), 255.0 * 5 * 100 / (4095 - 64), 1e-3);
    EXPECT_NEAR(result.curves.G.YValue(100), result.curves.R.YValue(100), 1e-9);

    fm::PhotometryMenu& menu = fmtest::PhotometryOf(w);
    EXPECT_EQ(menu.ActiveText(), "Rohdaten, linear");
    EXPECT_TRUE(menu.LinearAction()->isChecked());
    EXPECT_FALSE(menu.LinearAction()->isEnabled());
    EXPECT_FALSE(session.LinearLight()) << "the setting is kept as the user left it";

    // The overlay lies on the preview: the display differs from the picture along the line only.
    const fm::Bitmap32& display = session.Display();
    EXPECT_NE(display.Pixel(300, 150), session.Source().Pixel(300, 150));
    EXPECT_EQ(display.Pixel(300, 20), session.Source().Pixel(300, 20));
}

TEST(RawPicture, TakesARawDarkFrameAndIsRememberedLikeAnyPicture)
{
    WindowFixture f;
    fm::TFormMain& w = f.Create();
    f.Open(f.WriteFile(QStringLiteral("probe.dng"), RisingDng(200)));
    SetHorizontalLine(w, 150);
    const double before = w.Session().Result().curves.R.YValue(50);
    f.dialogs->answers << f.WriteFile(QStringLiteral("dunkel.dng"), RisingDng(0));
    fmtest::PhotometryOf(w).LoadDarkAction()->trigger();
    EXPECT_EQ(f.Shown(), "");
    ASSERT_TRUE(w.Session().DarkPicture());
    EXPECT_NEAR(w.Session().Result().curves.R.YValue(50), 255.0 * 200 / (4095 - 64), 1e-3);
    EXPECT_GT(before, w.Session().Result().curves.R.YValue(50));

    // A PNG cannot go with a raw dark frame: it is switched off, with a word over the chart.
    f.Open(f.WritePicture(QStringLiteral("probe.png"), UniformPicture(600, 300, QColor(90, 90, 90))));
    EXPECT_FALSE(w.Session().DarkPicture());
    EXPECT_EQ(fmtest::PhotometryOf(w).ActiveLabel()->text(),
              "Dunkelbild ausgeschaltet: es ist eine Rohdatei, das Bild nicht");
    EXPECT_TRUE(fmtest::PhotometryOf(w).LinearAction()->isEnabled());

    f.Open(f.WriteFile(QStringLiteral("wieder.dng"), RisingDng(10)));
    f.Restart();
    EXPECT_TRUE(f.Window().Session().RawPicture()) << "the raw file opens again at the next start";
}

} // namespace
