#include "measure/session/MeasureSession.h"

#include "measure/calibration/CalibratedTicks.h"
#include "measure/calibration/Peaks.h"
#include "measure/photometry/LinearFloor.h"
#include "measure/photometry/Photometry.h"
#include "measure/photometry/SpectralPower.h"
#include "measure/profile/AxisFit.h"
#include "measure/profile/LineWarning.h"
#include "measure/profile/Profile.h"
#include "measure/profile/ReferenceCapture.h"
#include "measure/raster/Overlay.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fm {

namespace {

// Beyond this many overlay pixels a whole copy is as cheap as putting them back one by one.
size_t restoreLimit(const Bitmap32& display)
{
    const size_t pixels = static_cast<size_t>(display.Width()) * static_cast<size_t>(display.Height());
    return std::max<size_t>(size_t(1) << 16, pixels / 8);
}

// Every curve's points take the wavelengths of their steps.
void SetWavelengths(ProfileSeries& curves, const std::vector<double>& wavelengths)
{
    for (Series* series : {&curves.R, &curves.G, &curves.B, &curves.All})
        series->SetXValues(wavelengths);
}

} // namespace

std::string NoLightNotice(const MeasureResult& result)
{
    const int count = result.positionsWithoutReference;
    if (count == 0)
        return {};
    const bool none = std::any_of(result.curves.All.Points().begin(), result.curves.All.Points().end(),
                                  [](const SeriesPoint& point) { return std::isnan(point.y); });
    return (result.referenceBelowLimit ? "Referenz unter dem Limit an " : "Referenz ohne Licht an ") +
           std::to_string(count) + " von " + std::to_string(result.curves.All.Count()) +
           (count == 1 ? " Stelle" : " Stellen") + (none ? ": dort kein Wert" : ": dort 0 %");
}

MeasureSession::MeasureSession()
{
    m_display.SetPenColor(kOverlayColor);
}

void MeasureSession::SetSourceSize(int width, int height)
{
    m_sourceWidth = std::max(width, 0);
    m_sourceHeight = std::max(height, 0);
}

void MeasureSession::SetSource(Bitmap32 picture)
{
    m_source = std::move(picture);
    SetSourceSize(m_source.Width(), m_source.Height());
    m_displayClean = false;
    m_averaged.clear();
}

void MeasureSession::SetDarkPicture(Bitmap32 dark, std::string path)
{
    // Checked at once, so that a wrong picture is refused before it replaces the one in use.
    if (m_source.Width() > 0) {
        CheckDarkSize(m_source, dark);
        CheckDarkKind(m_source, dark);
    }
    m_dark = std::move(dark);
    m_darkPath = std::move(path);
}

void MeasureSession::ClearDarkPicture()
{
    m_dark.reset();
    m_darkPath.clear();
}

std::string MeasureSession::DropDarkPictureOfOtherSize()
{
    if (m_dark && m_source.Width() > 0 && (m_dark->RawMosaic() != nullptr) != RawPicture() &&
        m_dark->Width() == m_source.Width() && m_dark->Height() == m_source.Height()) {
        ClearDarkPicture();
        return RawPicture() ? "Dunkelbild ausgeschaltet: es ist keine Rohdatei, das Bild aber schon"
                            : "Dunkelbild ausgeschaltet: es ist eine Rohdatei, das Bild nicht";
    }
    if (!m_dark || m_source.Width() == 0 ||
        (m_dark->Width() == m_source.Width() && m_dark->Height() == m_source.Height()))
        return {};
    std::string notice = "Dunkelbild ausgeschaltet: es ist " + std::to_string(m_dark->Width()) + " × " +
                         std::to_string(m_dark->Height()) + " Pixel groß, das Bild " +
                         std::to_string(m_source.Width()) + " × " + std::to_string(m_source.Height());
    ClearDarkPicture();
    return notice;
}

void MeasureSession::SetAveragedPictures(std::vector<Bitmap32> pictures)
{
    if (m_source.Width() > 0 && !pictures.empty()) {
        std::vector<const Bitmap32*> all = {&m_source};
        for (const Bitmap32& picture : pictures)
            all.push_back(&picture);
        CheckSameSizes(all);
        CheckSameKinds(all);
    }
    m_averaged = std::move(pictures);
}

Damage MeasureSession::CleanCopy()
{
    const bool sameSize = m_display.Width() == m_sourceWidth && m_display.Height() == m_sourceHeight;
    Damage changed;
    if (m_displayClean && sameSize && m_overlay.Pixels().size() <= restoreLimit(m_display)) {
        m_display.Restore(m_source, m_overlay);
        changed = std::move(m_overlay);
    } else {
        m_display.CleanCopy(m_source, m_sourceWidth, m_sourceHeight);
        changed = Damage::Everything();
    }
    m_overlay.Clear();
    m_displayClean = true;
    return changed;
}

const MeasureResult& MeasureSession::Recalculate(const TMeasureParams& params, ValueMode mode)
{
    ProfileRequest request;
    request.reference = mode == ValueMode::Relative ? &m_reference : nullptr;
    request.saturation = m_saturationMarks;
    MeasureResult result;
    if (PhotometricProfile()) {
        // A raw picture's photosites go with the picture; the display holds only its preview.
        std::vector<const Bitmap32*> photos = {RawPicture() ? &m_source : &m_display};
        for (const Bitmap32& picture : m_averaged)
            photos.push_back(&picture);
        PhotometryOptions options;
        options.linear = LinearInEffect();
        options.dark = m_dark ? &*m_dark : nullptr;
        result = ComputePhotometricProfile(photos, options, params, request);
    } else {
        result = ComputeProfile(m_display, params, request);
    }
    if (m_calibration)
        SetWavelengths(result.curves, CalibratedStepWavelengths(*m_calibration, params));
    if (m_absorbance && result.relative)
        result.absorbance = fm::Absorbance(result.curves.All);
    if (result.relative)
        for (int i = 0; i < result.curves.All.Count(); ++i)
            if (i >= m_reference.Count() || !(m_reference.YValue(i) > 0))
                ++result.positionsWithoutReference;
    result.referenceBelowLimit = result.relative && LinearInEffect() && PhotometricProfile();
    if (m_lamp && LinearInEffect() && result.relative && m_reference.Count() > 0)
        result.spectrum = SpectralPower(result.curves.All, *m_lamp);
    m_fullScale = WeightedCurveFullScale(params.FactorR, params.FactorG, params.FactorB);
    m_result = std::move(result);
    return m_result;
}

double MeasureSession::AxisMaximum(AxisRule rule) const
{
    const ProfileSeries& curves = m_result.curves;
    if (!(m_dark && PhotometricProfile()))
        return rule == AxisRule::AllCurves ? AxisMaximumOfAllCurves(curves) : fm::AxisMaximum(curves.All);
    // Points below 0 leave the axis as an all-black photo leaves it.
    ProfileSeries positive;
    for (auto [from, to] : {std::pair{&curves.R, &positive.R}, std::pair{&curves.G, &positive.G},
                            std::pair{&curves.B, &positive.B}, std::pair{&curves.All, &positive.All}})
        for (const SeriesPoint& point : from->Points())
            to->AddXY(point.x, std::max(point.y, 0.0));
    return rule == AxisRule::AllCurves ? AxisMaximumOfAllCurves(positive) : fm::AxisMaximum(positive.All);
}

std::optional<TickPositions> MeasureSession::Ticks(const TMeasureParams& params) const
{
    if (!m_calibration)
        return std::nullopt;
    return CalibratedTickPositions(*m_calibration, params);
}

Damage MeasureSession::DrawOverlay(const TMeasureParams& params)
{
    const std::optional<TickPositions> ticks = Ticks(params);
    Damage touched = fm::DrawOverlay(m_display, params, ticks ? &*ticks : nullptr);
    m_overlay.Add(touched);
    return touched;
}

SessionUpdate MeasureSession::Update(const UpdateRequest& request)
{
    SessionUpdate update;
    try {
        update.damage = CleanCopy();
        const TMeasureParams& params = update.params.emplace(ReadMeasureParams(request.texts));
        if (request.scope == UpdateScope::Profile) {
            const bool relative = request.mode == ValueMode::Relative;
            Recalculate(params, request.mode);
            update.recalculated = true;
            // Relative to nothing, every value is 0: say why.
            if (relative && m_reference.Count() == 0)
                update.notice = kNoReferenceNotice;
            else if (relative && m_result.positionsWithoutReference > 0)
                update.notice = NoLightNotice(m_result);
            for (std::string warning : {LineWarning(params, m_sourceWidth, m_sourceHeight),
                                        LineBeyondPictureNotice(params, m_sourceWidth, m_sourceHeight)})
                if (!warning.empty())
                    update.notice =
                        update.notice.empty() ? std::move(warning) : update.notice + " · " + warning;
        }
        update.axisMaximum = AxisMaximum(request.axis);
        update.ticks = Ticks(params);
        if (request.overlay)
            update.damage.Add(DrawOverlay(params));
    } catch (...) {
        update.error = std::current_exception();
    }
    return update;
}

void MeasureSession::CaptureReference(float limitFraction)
{
    const Series& all = m_result.curves.All;
    if (LinearInEffect() && PhotometricProfile()) {
        // Below the limit the light is too faint to divide by: no value, not a ratio to a made-up floor.
        const double floor = LinearReferenceFloor(ReferencePeak(all), limitFraction, m_fullScale);
        Series reference;
        reference.Reserve(all.Points().size());
        for (const SeriesPoint& point : all.Points())
            reference.AddXY(point.x, point.y > 0 && point.y >= floor
                                         ? point.y
                                         : std::numeric_limits<double>::quiet_NaN());
        m_reference = std::move(reference);
        return;
    }
    fm::CaptureReference(all, ReferenceFloor(ReferencePeak(all), limitFraction), m_reference);
    if (!PhotometricProfile())
        return;
    // Where the dark picture took all the light, the floor would make up a reference that was never there.
    Series reference;
    reference.Reserve(m_reference.Points().size());
    for (size_t i = 0; i < m_reference.Points().size(); ++i)
        reference.AddXY(m_reference.Points()[i].x, all.Points()[i].y > 0
                                                       ? m_reference.Points()[i].y
                                                       : std::numeric_limits<double>::quiet_NaN());
    m_reference = std::move(reference);
}

} // namespace fm
