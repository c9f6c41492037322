#include "measure/session/MeasureSession.h"
#include "common/MeasureFixtures.h"
#include "measure/calibration/Calibration.h"
#include "measure/photometry/Photometry.h"
#include "measure/profile/Profile.h"
#include "measure/profile/ReferenceCapture.h"
#include "measure/raster/Overlay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

using fm::Bitmap32;
using fm::MeasureSession;

using namespace fmtest;

namespace {

void expectSameResult(const fm::MeasureResult& actual, const fm::MeasureResult& expected)
{
    EXPECT_EQ(actual.relative, expected.relative);
    ExpectSameSeries(actual.curves.R, expected.curves.R, "R");
    ExpectSameSeries(actual.curves.G, expected.curves.G, "G");
    ExpectSameSeries(actual.curves.B, expected.curves.B, "B");
    ExpectSameSeries(actual.curves.All, expected.curves.All, "All");
    EXPECT_EQ(actual.saturation, expected.saturation);
}

std::string number(int value)
{
    return std::to_string(value);
}

// The plain computation of an update: a whole clean copy, the profile, the overlay.
struct PlainUpdate {
    Bitmap32 display;
    fm::MeasureResult result;
};

PlainUpdate plainUpdate(const Bitmap32& source, int width, int height, const fm::MeasureFieldTexts& texts,
                        bool recalculate, const fm::MeasureResult& previous, const fm::Series* reference)
{
    PlainUpdate plain;
    plain.display.CleanCopy(source, width, height);
    const fm::TMeasureParams params = fm::ReadMeasureParams(texts);
    plain.result =
        recalculate ? fm::ComputeProfile(plain.display, params, {.reference = reference, .saturation = true})
                    : previous;
    fm::DrawOverlay(plain.display, params);
    return plain;
}

// Every pixel that differs between the displays before and after lies in the damage.
void expectDamageCovers(const fm::Damage& damage, const Bitmap32& before, const Bitmap32& after)
{
    if (damage.All())
        return;
    ASSERT_EQ(before.Width(), after.Width());
    ASSERT_EQ(before.Height(), after.Height());
    std::set<std::pair<uint32_t, uint32_t>> listed;
    for (const fm::PixelPos p : damage.Pixels())
        listed.insert({p.x, p.y});
    for (int y = 0; y < after.Height(); ++y)
        for (int x = 0; x < after.Width(); ++x) {
            if (before.Pixel(x, y) != after.Pixel(x, y)) {
                ASSERT_TRUE(listed.count({static_cast<uint32_t>(x), static_cast<uint32_t>(y)}))
                    << x << ", " << y;
            }
        }
}

} // namespace

// A drag through the session alone, as the window's updates run it, with pictures, sizes, widths and the
// reference changing between the frames: curves, display and damage agree with the plain computation.
TEST(MeasureSession, DragsGiveWhatThePlainComputationGives)
{
    MeasureSession session;
    session.SetSaturationMarks(true);
    session.SetSourceSize(105, 105);
    Random random(11);
    Bitmap32 source;
    fm::MeasureResult previous;
    fm::MeasureFieldTexts texts;
    bool relative = false;
    const std::vector<std::pair<const char*, std::function<void()>>> between = {
        {"nothing", [] {}},
        {"a picture", [&] { session.SetSource(source = RandomBitmap(90, 60, random.Next(), kOpaque)); }},
        {"nothing", [] {}},
        {"a wider strip", [&] { texts.Width = "31"; }},
        {"a negative strip", [&] { texts.Width = "-4"; }},
        {"a smaller picture",
         [&] { session.SetSource(source = RandomBitmap(40, 30, random.Next(), kOpaque)); }},
        {"a reference",
         [&] {
             session.CaptureReference(0.1f);
             relative = true;
         }},
        {"the wavelengths collapse", [&] { texts.LE = texts.LS; }},
        {"an empty picture", [&] { session.SetSource(source = Bitmap32()); }},
        {"a picture again",
         [&] { session.SetSource(source = RandomBitmap(90, 60, random.Next(), kOpaque)); }},
    };
    Bitmap32 shown; // what a viewer shows after taking every damage
    for (int frame = 0; frame < 200; ++frame) {
        const auto& [what, change] = between[static_cast<size_t>(frame / 5) % between.size()];
        SCOPED_TRACE(testing::Message() << "frame " << frame << " after: " << what);
        if (frame % 5 == 0)
            change();
        texts.XS = number(random.Between(-40, 130));
        texts.YS = number(random.Between(-30, 90));
        texts.XE = number(random.Between(-10, 100));
        texts.YE = number(random.Between(-10, 70));
        const bool recalculate = frame % 3 == 0;
        const fm::Series reference = session.Reference();
        const PlainUpdate plain = plainUpdate(source, session.SourceWidth(), session.SourceHeight(), texts,
                                              recalculate, previous, relative ? &reference : nullptr);

        const Bitmap32 before = session.Display();
        const fm::SessionUpdate update =
            session.Update({texts, recalculate ? fm::UpdateScope::Profile : fm::UpdateScope::Overlay,
                            relative ? fm::ValueMode::Relative : fm::ValueMode::Absolute});
        ASSERT_FALSE(update.error);
        EXPECT_EQ(update.recalculated, recalculate);
        ExpectSameBitmap(session.Display(), plain.display);
        expectSameResult(session.Result(), plain.result);
        ASSERT_TRUE(update.axisMaximum);
        EXPECT_EQ(*update.axisMaximum, fm::AxisMaximum(plain.result.curves.All));
        if (before.Width() == session.Display().Width() && before.Height() == session.Display().Height())
            expectDamageCovers(update.damage, before, session.Display());
        else
            EXPECT_TRUE(update.damage.All()) << "a new size damages everything";
        previous = session.Result();
    }
}

TEST(MeasureSession, AnErrorEndsTheUpdateAfterTheCleanCopy)
{
    MeasureSession session;
    session.SetSource(RandomBitmap(50, 40, 3, kOpaque));
    fm::MeasureFieldTexts texts{.XS = "5", .YS = "20", .XE = "45", .YE = "20"};
    session.Update({texts}).ThrowIfFailed();
    const fm::MeasureResult before = session.Result();

    // The clean copy gave back what the overlay covered; the error left the result as it was.
    const fm::Damage restored = session.CleanCopy();
    EXPECT_FALSE(restored.All());
    EXPECT_FALSE(restored.None());
    ExpectSameBitmap(session.Display(), session.Source());
    texts.XS = "1e39";
    EXPECT_THROW(fm::ReadMeasureParams(texts), fm::UserError);
    EXPECT_THROW(session.Update({texts}).ThrowIfFailed(), fm::UserError);
    expectSameResult(session.Result(), before);
    ExpectSameBitmap(session.Display(), session.Source());
}

TEST(MeasureSession, ManyOverlayPixelsFallBackToAWholeCopy)
{
    MeasureSession session;
    session.SetSource(RandomBitmap(300, 300, 7, kOpaque));
    // About 600 pixels a line: far more than are worth putting back one by one.
    for (int i = 0; i < 400; ++i)
        session.DrawOverlay(
            LineParams(0, static_cast<float>(i % 300), 299, static_cast<float>(299 - i % 300), 40));
    const fm::Damage damage = session.CleanCopy();
    EXPECT_TRUE(damage.All());
    ExpectSameBitmap(session.Display(), session.Source());
}

TEST(MeasureSession, ReferenceIsTheWeightedCurveRaisedToTheFloor)
{
    MeasureSession session;
    session.SetSource(RandomBitmap(60, 20, 5, kOpaque));
    const fm::MeasureFieldTexts texts{.XS = "0", .YS = "10", .XE = "59", .YE = "10", .Width = "3"};
    session.Update({texts}).ThrowIfFailed();
    session.CaptureReference(0.5f);
    const fm::Series& all = session.Result().curves.All;
    const double floor = fm::ReferenceFloor(fm::ReferencePeak(all), 0.5f);
    ASSERT_EQ(session.Reference().Count(), all.Count());
    for (int i = 0; i < all.Count(); ++i)
        EXPECT_EQ(session.Reference().YValue(i), std::max(all.YValue(i), floor));

    session.Update({texts, fm::UpdateScope::Profile, fm::ValueMode::Relative}).ThrowIfFailed();
    EXPECT_TRUE(session.Result().relative);
    EXPECT_EQ(session.Result().curves.R.Count(), 0);
    session.ClearReference();
    EXPECT_EQ(session.Reference().Count(), 0);
}

// The session's photometry: off is the plain profile; each option on is the photometric chain's result.
TEST(MeasureSession, PhotometryOptionsTakeThePhotometricProfile)
{
    const Bitmap32 source = RandomBitmap(60, 20, 9, kOpaque);
    const Bitmap32 dark = RandomBitmap(60, 20, 10, kOpaque);
    const Bitmap32 second = RandomBitmap(60, 20, 11, kOpaque);
    const fm::MeasureFieldTexts texts{.XS = "0", .YS = "10", .XE = "59", .YE = "10", .Width = "3"};
    const fm::TMeasureParams params = fm::ReadMeasureParams(texts);
    struct Case {
        const char* title;
        bool linear;
        bool withDark;
        bool averaged;
    };
    const Case cases[] = {{"off", false, false, false},
                          {"linear", true, false, false},
                          {"dark", false, true, false},
                          {"averaged", false, false, true},
                          {"all", true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        MeasureSession session;
        session.SetSaturationMarks(true);
        session.SetSource(source);
        session.SetLinearLight(c.linear);
        if (c.withDark)
            session.SetDarkPicture(dark);
        if (c.averaged)
            session.SetAveragedPictures({second});
        session.Update({texts}).ThrowIfFailed();
        fm::PhotometryOptions options;
        options.linear = c.linear;
        options.dark = c.withDark ? &dark : nullptr;
        std::vector<const Bitmap32*> photos = {&source};
        if (c.averaged)
            photos.push_back(&second);
        expectSameResult(session.Result(),
                         fm::ComputePhotometricProfile(photos, options, params, {.saturation = true}));
        EXPECT_TRUE(session.Result().absorbance.empty());

        // The reference from the same chain's absolute curve: the photo against itself is 100 % where the
        // reference is above its floor.
        session.CaptureReference(0.0f);
        session.SetAbsorbance(true);
        session.Update({texts, fm::UpdateScope::Profile, fm::ValueMode::Relative}).ThrowIfFailed();
        const fm::MeasureResult& relative = session.Result();
        ASSERT_EQ(relative.absorbance.size(), static_cast<size_t>(relative.curves.All.Count()));
        for (int i = 0; i < relative.curves.All.Count(); ++i) {
            const double value = relative.curves.All.YValue(i);
            if (value > 0)
                EXPECT_NEAR(*relative.absorbance[i], -std::log10(value / 100), 1e-12);
            else
                EXPECT_FALSE(relative.absorbance[i]);
        }
    }
}

TEST(MeasureSession, DarkPictureSizeAndAxisBelowZero)
{
    MeasureSession session;
    session.SetSource(FilledBitmap(40, 9, 0xFF101010u));
    const fm::MeasureFieldTexts texts{.XS = "0", .YS = "4", .XE = "39", .YE = "4", .Width = "1"};

    // Refused at once, with the picture loaded.
    EXPECT_THROW(session.SetDarkPicture(FilledBitmap(40, 10, 0xFF202020u)), fm::UserError);
    EXPECT_FALSE(session.DarkPicture());

    // Darker than the dark picture everywhere: every point below 0, and the axis starts empty at 0.
    session.SetDarkPicture(FilledBitmap(40, 9, 0xFF202020u));
    const fm::SessionUpdate update = session.Update({texts});
    update.ThrowIfFailed();
    EXPECT_LT(session.Result().curves.All.YValue(0), 0);
    EXPECT_EQ(update.axisMaximum, 0.0);
}

// The session keeps its photometry consistent with its picture: wrong sizes are refused while a picture is
// loaded and leave what was in use; a new picture ends the averaging; a dark picture that no longer fits can
// be dropped with a notice.
TEST(MeasureSession, PhotometryPicturesFollowThePicturesSize)
{
    MeasureSession session;
    // Before a picture, nothing to compare with: taken, and checked at the profile.
    session.SetDarkPicture(FilledBitmap(30, 9, 0xFF010101u), "/tmp/early.png");
    EXPECT_EQ(session.DarkPicturePath(), "/tmp/early.png");
    session.SetSource(FilledBitmap(40, 9, 0xFF808080u));
    EXPECT_NE(ThrownMessage([&] {
                  session.Update({{.XS = "0", .YS = "4", .XE = "39", .YE = "4"}}).ThrowIfFailed();
              }).find("Dunkelbild"),
              std::string::npos);
    EXPECT_EQ(session.DropDarkPictureOfOtherSize(),
              "Dunkelbild ausgeschaltet: es ist 30 × 9 Pixel groß, das Bild 40 × 9");
    EXPECT_FALSE(session.DarkPicture());
    EXPECT_EQ(session.DarkPicturePath(), "");
    EXPECT_EQ(session.DropDarkPictureOfOtherSize(), "");

    session.SetDarkPicture(FilledBitmap(40, 9, 0xFF010101u), "d.png");
    EXPECT_NE(
        ThrownMessage([&] { session.SetDarkPicture(FilledBitmap(40, 10), "wrong.png"); }).find("40 × 10"),
        std::string::npos);
    ASSERT_TRUE(session.DarkPicture());
    EXPECT_EQ(session.DarkPicture()->Height(), 9);
    EXPECT_EQ(session.DarkPicturePath(), "d.png");
    EXPECT_EQ(session.DropDarkPictureOfOtherSize(), "");

    std::vector<Bitmap32> photos;
    photos.push_back(FilledBitmap(40, 9, 0xFF707070u));
    session.SetAveragedPictures(std::move(photos));
    std::vector<Bitmap32> wrong;
    wrong.push_back(FilledBitmap(41, 9));
    EXPECT_NE(ThrownMessage([&] { session.SetAveragedPictures(std::move(wrong)); }).find("gleich groß"),
              std::string::npos);
    EXPECT_EQ(session.AveragedPictures().size(), 1u);

    session.SetSource(FilledBitmap(40, 9, 0xFF909090u));
    EXPECT_TRUE(session.AveragedPictures().empty());
    EXPECT_TRUE(session.DarkPicture()); // the same size: still in use
}

// Relative values against a reference less its dark picture: where the dark picture takes all of the
// reference's light there is no value and the notice counts those positions; the picture against itself is
// 100 % wherever light is left. Without photometry the plain 0 stays, and the notice counts it too.
TEST(MeasureSession, RelativeValuesOnlyWhereTheReferenceHasLight)
{
    const fm::MeasureFieldTexts texts{.XS = "0", .YS = "4", .XE = "39", .YE = "4", .Width = "1"};
    // The left half bright, the right half as dark as the dark picture: no light there after subtraction.
    Bitmap32 picture = FilledBitmap(40, 9, 0xFF202020u);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 20; ++x)
            picture.SetPixel(x, y, 0xFFA0A0A0u);
    MeasureSession session;
    session.SetSource(picture);
    session.SetDarkPicture(FilledBitmap(40, 9, 0xFF202020u));
    session.Update({texts}).ThrowIfFailed();
    session.CaptureReference(0.1f);
    const fm::SessionUpdate update =
        session.Update({texts, fm::UpdateScope::Profile, fm::ValueMode::Relative});
    update.ThrowIfFailed();
    const fm::Series& relative = session.Result().curves.All;
    int withValue = 0;
    for (const fm::SeriesPoint& point : relative.Points()) {
        if (!std::isnan(point.y)) {
            EXPECT_NEAR(point.y, 100, 1e-9) << point.x;
            ++withValue;
        }
    }
    EXPECT_GT(withValue, 15);
    EXPECT_EQ(session.Result().positionsWithoutReference, relative.Count() - withValue);
    EXPECT_EQ(update.notice, "Referenz ohne Licht an " + std::to_string(relative.Count() - withValue) +
                                 " von " + std::to_string(relative.Count()) + " Stellen: dort kein Wert");

    // A dark picture brighter than the reference everywhere: no value anywhere, never thousands of percent.
    session.SetDarkPicture(FilledBitmap(40, 9, 0xFFF0F0F0u));
    session.Update({texts}).ThrowIfFailed();
    session.CaptureReference(0.1f);
    session.Update({texts, fm::UpdateScope::Profile, fm::ValueMode::Relative}).ThrowIfFailed();
    for (const fm::SeriesPoint& point : session.Result().curves.All.Points())
        EXPECT_TRUE(std::isnan(point.y)) << point.y;
    EXPECT_EQ(session.Result().positionsWithoutReference, session.Result().curves.All.Count());

    // Plain relative mode against a black reference with the limit at 0: 0 %, as ever, and said.
    MeasureSession plain;
    plain.SetSource(FilledBitmap(40, 9, 0xFF000000u));
    const fm::MeasureFieldTexts noLimit{.XS = "0", .YS = "4", .XE = "39", .YE = "4", .Width = "1"};
    plain.Update({noLimit}).ThrowIfFailed();
    plain.CaptureReference(0);
    const fm::SessionUpdate black =
        plain.Update({noLimit, fm::UpdateScope::Profile, fm::ValueMode::Relative});
    black.ThrowIfFailed();
    for (const fm::SeriesPoint& point : plain.Result().curves.All.Points())
        EXPECT_EQ(point.y, 0);
    EXPECT_NE(black.notice.find(": dort 0 %"), std::string::npos) << black.notice;
}

// The axis rules under a dark picture: below 0 counts as 0 for either rule, so the axis never ends below its
// start (and no error says it would), in every mode: codes or linear light, one photo or several, absolute
// or relative to a reference taken less the same dark picture. Above 0 each rule takes its own curves.
TEST(MeasureSession, AxisRulesClampBelowADarkPicture)
{
    const fm::MeasureFieldTexts texts{.XS = "0", .YS = "4", .XE = "39", .YE = "4", .Width = "1"};
    struct Case {
        const char* name;
        uint32_t picture;
        uint32_t dark; // 0: none
        fm::AxisRule rule;
        double expected;        // 1.05 times the highest value of the rule's curves, or 0
        uint32_t reference = 0; // relative to the reference taken from a picture of this colour; 0: absolute
        bool linear = false;
        bool averaged = false; // with a second photo of the picture's colour
    };
    // Weighted curve of grey g is g; of (r,g,b) it is 0.299r + 0.587g + 0.114b (as the profile computes it).
    // In linear light a code c stands for 255 times its sRGB-decoded light.
    const auto light = [](double code) {
        const double c = code / 255;
        return 255 * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    };
    const Case cases[] = {
        {"all below, weighted", 0xFF101010u, 0xFF202020u, fm::AxisRule::WeightedCurve, 0},
        {"all below, all curves", 0xFF101010u, 0xFF202020u, fm::AxisRule::AllCurves, 0},
        {"red above, all curves", 0xFF401010u, 0xFF202020u, fm::AxisRule::AllCurves, 0x20 * 1.05},
        {"no dark, all curves", 0xFF401010u, 0, fm::AxisRule::AllCurves, 0x40 * 1.05},
        {"above, weighted", 0xFF404040u, 0xFF202020u, fm::AxisRule::WeightedCurve, 0x20 * 1.05},
        {"all below, linear", 0xFF101010u, 0xFF202020u, fm::AxisRule::AllCurves, 0, 0, true},
        {"above, linear", 0xFF808080u, 0xFF202020u, fm::AxisRule::WeightedCurve,
         (light(0x80) - light(0x20)) * 1.05, 0, true},
        {"all below, averaged", 0xFF101010u, 0xFF202020u, fm::AxisRule::WeightedCurve, 0, 0, false, true},
        {"all below, relative", 0xFF101010u, 0xFF202020u, fm::AxisRule::WeightedCurve, 0, 0xFF808080u},
        {"all below, relative, all curves", 0xFF101010u, 0xFF202020u, fm::AxisRule::AllCurves, 0,
         0xFF808080u},
        {"reference below too, relative", 0xFF101010u, 0xFFF0F0F0u, fm::AxisRule::WeightedCurve, 0,
         0xFF404040u},
        {"all below, relative, linear", 0xFF101010u, 0xFF202020u, fm::AxisRule::WeightedCurve, 0, 0xFF808080u,
         true},
        {"above, relative", 0xFF505050u, 0xFF202020u, fm::AxisRule::WeightedCurve,
         (0x50 - 0x20) * 100.0 / (0x80 - 0x20) * 1.05, 0xFF808080u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeasureSession session;
        session.SetLinearLight(c.linear);
        if (c.reference) {
            session.SetSource(FilledBitmap(40, 9, c.reference));
            if (c.dark)
                session.SetDarkPicture(FilledBitmap(40, 9, c.dark));
            session.Update({texts}).ThrowIfFailed();
            session.CaptureReference(0.1f);
        }
        session.SetSource(FilledBitmap(40, 9, c.picture));
        if (c.dark && !c.reference)
            session.SetDarkPicture(FilledBitmap(40, 9, c.dark));
        if (c.averaged)
            session.SetAveragedPictures({FilledBitmap(40, 9, c.picture)});
        const fm::ValueMode mode = c.reference ? fm::ValueMode::Relative : fm::ValueMode::Absolute;
        const fm::SessionUpdate update = session.Update({texts, fm::UpdateScope::Profile, mode, c.rule});
        ASSERT_FALSE(update.error);
        ASSERT_TRUE(update.axisMaximum);
        EXPECT_GE(*update.axisMaximum, 0);
        EXPECT_NEAR(*update.axisMaximum, c.expected, 1e-4);
        ASSERT_TRUE(update.params);
        EXPECT_EQ(update.params->XE, 39.0f);
    }
}

// Relative values without a reference are all 0; the update says why, and says nothing otherwise.
TEST(MeasureSession, RelativeWithoutReferenceCarriesANotice)
{
    MeasureSession session;
    session.SetSource(FilledBitmap(40, 9, 0xFF808080u));
    const fm::MeasureFieldTexts texts{.XS = "0", .YS = "4", .XE = "39", .YE = "4", .Width = "1"};
    EXPECT_EQ(session.Update({texts, fm::UpdateScope::Profile, fm::ValueMode::Relative}).notice,
              "Keine Referenz festgelegt");
    EXPECT_EQ(session.Update({texts}).notice, "");
    session.CaptureReference(0.1f);
    EXPECT_EQ(session.Update({texts, fm::UpdateScope::Profile, fm::ValueMode::Relative}).notice, "");
    EXPECT_FALSE(session.Update({texts, fm::UpdateScope::Overlay}).recalculated);
}

// A calibration on the line (0,10)-(59,10) whose scale is 400 nm + 2 nm per pixel: curves, ticks and the
// reference follow it; switched off, the session measures as without it; a line across the band is refused
// and leaves the last result.
TEST(MeasureSession, CalibrationGivesEveryWavelength)
{
    const Bitmap32 source = RandomBitmap(60, 20, 21, kOpaque);
    const fm::MeasureFieldTexts texts{.XS = "0", .YS = "10", .XE = "59", .YE = "10", .Width = "3"};
    const fm::TMeasureParams params = fm::ReadMeasureParams(texts);
    const fm::Calibration calibration =
        fm::FitCalibration({{10, 10, 420}, {30, 10, 460}, {50, 10, 500}}, params);

    MeasureSession session;
    session.SetSource(source);
    session.SetCalibration(calibration);
    session.Update({texts}).ThrowIfFailed();
    Bitmap32 clean;
    clean.CleanCopy(source, 60, 20);
    const fm::MeasureResult plain = fm::ComputeProfile(clean, params);
    const fm::MeasureResult& calibrated = session.Result();
    ASSERT_EQ(calibrated.curves.All.Count(), plain.curves.All.Count());
    for (int i = 0; i < calibrated.curves.All.Count(); ++i) {
        // Light from where the samples look: within 0.172 pixel of the step's nominal point, positions held
        // to 1/256 pixel.
        EXPECT_NEAR(calibrated.curves.All.XValue(i), 400 + 2.0 * fm::StepPoint(params, i).X, 0.36) << i;
        EXPECT_EQ(calibrated.curves.R.XValue(i), calibrated.curves.All.XValue(i));
        EXPECT_EQ(calibrated.curves.All.YValue(i), plain.curves.All.YValue(i));
        EXPECT_EQ(calibrated.curves.B.YValue(i), plain.curves.B.YValue(i));
    }

    // 405 nm at x = 2.5 and 436 nm at x = 18; 546 and 692 nm lie beyond the line's end.
    const auto ticks = session.Ticks(params);
    ASSERT_TRUE(ticks);
    ASSERT_EQ(ticks->size(), 2u);
    EXPECT_NEAR((*ticks)[0] * 59, 2.5, 1e-3);
    EXPECT_NEAR((*ticks)[1] * 59, 18, 1e-3);
    const uint32_t white = fm::kOverlayColor;
    EXPECT_EQ(session.Display().Pixel(18, 3), white);
    EXPECT_NE(session.Display().Pixel(43, 3), white); // where the end fields' scale puts 692 nm

    session.CaptureReference(0.1f);
    EXPECT_EQ(session.Reference().XValue(7), calibrated.curves.All.XValue(7));
    session.Update({texts, fm::UpdateScope::Profile, fm::ValueMode::Relative}).ThrowIfFailed();
    const int last = session.Result().curves.All.Count() - 1;
    EXPECT_NEAR(session.Result().curves.All.XValue(last), 518, 0.36);

    const fm::MeasureFieldTexts across{.XS = "30", .YS = "0", .XE = "30", .YE = "19", .Width = "3"};
    const fm::MeasureResult before = session.Result();
    EXPECT_NE(ThrownMessage([&] {
                  session.Update({across, fm::UpdateScope::Profile, fm::ValueMode::Relative}).ThrowIfFailed();
              }).find("quer"),
              std::string::npos);
    expectSameResult(session.Result(), before);
    EXPECT_TRUE(session.Ticks(fm::ReadMeasureParams(across))->empty());

    session.SetCalibration(std::nullopt);
    session.Update({texts}).ThrowIfFailed();
    expectSameResult(session.Result(), plain);
    EXPECT_FALSE(session.Ticks(params));
    Bitmap32 plainDisplay;
    plainDisplay.CleanCopy(source, 60, 20);
    fm::DrawOverlay(plainDisplay, params);
    ExpectSameBitmap(session.Display(), plainDisplay);
}
