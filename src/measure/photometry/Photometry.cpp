#include "measure/photometry/Photometry.h"

#include "common/UserError.h"
#include "measure/photometry/LinearProfile.h"
#include "measure/profile/MosaicProfile.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace fm {

namespace {

std::string sizeText(const Bitmap32& bitmap)
{
    return std::to_string(bitmap.Width()) + " × " + std::to_string(bitmap.Height()) + " Pixel";
}

bool sameSize(const Bitmap32& a, const Bitmap32& b)
{
    return a.Width() == b.Width() && a.Height() == b.Height();
}

void subtract(Series& curve, const Series& dark)
{
    Series result;
    result.Reserve(static_cast<size_t>(curve.Count()));
    for (int i = 0; i < curve.Count(); ++i)
        result.AddXY(curve.XValue(i), i < dark.Count() ? curve.YValue(i) - dark.YValue(i) : curve.YValue(i));
    curve = std::move(result);
}

Series average(const std::vector<ProfileSeries>& sets, Series ProfileSeries::*member)
{
    int count = (sets.front().*member).Count();
    for (const ProfileSeries& set : sets)
        count = std::min(count, (set.*member).Count());
    Series mean;
    mean.Reserve(static_cast<size_t>(count));
    const long double divisor = static_cast<long double>(sets.size());
    for (int i = 0; i < count; ++i) {
        long double sum = 0;
        for (const ProfileSeries& set : sets)
            sum += (set.*member).YValue(i);
        mean.AddXY((sets.front().*member).XValue(i), static_cast<double>(sum / divisor));
    }
    return mean;
}

bool isRaw(const Bitmap32& picture)
{
    return picture.RawMosaic() != nullptr;
}

// The absolute curves of one picture, with their saturation marks when asked for. A raw picture's are light
// from its photosites, linear or not.
MeasureResult absoluteCurves(const Bitmap32& picture, bool linear, const TMeasureParams& params,
                             const LinearProfileRequest& sampling)
{
    if (isRaw(picture))
        return ComputeMosaicProfile(*picture.RawMosaic(), params, sampling.threads, sampling.saturation);
    if (linear)
        return ComputeLinearProfile(picture, params, sampling);
    return ComputeProfile(picture, params, {.saturation = sampling.saturation, .threads = sampling.threads});
}

} // namespace

void CheckDarkSize(const Bitmap32& photo, const Bitmap32& dark)
{
    if (!sameSize(photo, dark))
        throw InputError("Das Dunkelbild ist " + sizeText(dark) + " groß, das Bild aber " + sizeText(photo) +
                         ": beide müssen gleich groß sein.");
}

void CheckDarkKind(const Bitmap32& photo, const Bitmap32& dark)
{
    if (isRaw(photo) != isRaw(dark))
        throw InputError(std::string(isRaw(dark) ? "Das Dunkelbild" : "Das Bild") + " ist eine Rohdatei, " +
                         (isRaw(dark) ? "das Bild" : "das Dunkelbild") +
                         " nicht: beide müssen von derselben Art sein.");
}

void CheckSameKinds(const std::vector<const Bitmap32*>& photos)
{
    for (size_t i = 1; i < photos.size(); ++i)
        if (isRaw(*photos[i]) != isRaw(*photos.front()))
            throw InputError("Die gemittelten Bilder müssen von derselben Art sein: Bild " +
                             std::to_string(i + 1) +
                             (isRaw(*photos[i]) ? " ist eine Rohdatei, Bild 1 nicht."
                                                : " ist keine Rohdatei, Bild 1 aber schon."));
}

void CheckSameSizes(const std::vector<const Bitmap32*>& photos)
{
    if (photos.empty())
        throw InputError("Es ist kein Bild zum Messen da.");
    for (size_t i = 1; i < photos.size(); ++i)
        if (!sameSize(*photos[i], *photos.front()))
            throw InputError("Die gemittelten Bilder müssen gleich groß sein: Bild " + std::to_string(i + 1) +
                             " ist " + sizeText(*photos[i]) + " groß, Bild 1 aber " +
                             sizeText(*photos.front()) + ".");
}

void SubtractDark(ProfileSeries& curves, const ProfileSeries& dark)
{
    subtract(curves.R, dark.R);
    subtract(curves.G, dark.G);
    subtract(curves.B, dark.B);
    subtract(curves.All, dark.All);
}

ProfileSeries AverageCurves(const std::vector<ProfileSeries>& sets)
{
    if (sets.empty())
        return {};
    return {average(sets, &ProfileSeries::R), average(sets, &ProfileSeries::G),
            average(sets, &ProfileSeries::B), average(sets, &ProfileSeries::All)};
}

void MergeSaturation(SaturationMarks& marks, const SaturationMarks& more)
{
    if (marks.size() < more.size())
        marks.resize(more.size(), 0);
    for (size_t i = 0; i < more.size(); ++i)
        marks[i] |= more[i];
}

void RelativeToReference(const Series& all, const Series& reference, Series& out)
{
    // Built aside: `out` may be the curve or the reference itself.
    Series relative;
    relative.Reserve(static_cast<size_t>(all.Count()));
    for (int i = 0; i < all.Count(); ++i) {
        // Without light in the reference (none there, none left after the dark picture) no ratio is true.
        double value = std::numeric_limits<double>::quiet_NaN();
        if (i < reference.Count() && reference.YValue(i) > 0)
            value = all.YValue(i) / reference.YValue(i) * 100;
        relative.AddXY(all.XValue(i), value);
    }
    out = std::move(relative);
}

std::vector<std::optional<double>> Absorbance(const Series& relative)
{
    std::vector<std::optional<double>> absorbance;
    absorbance.reserve(static_cast<size_t>(relative.Count()));
    for (const SeriesPoint& point : relative.Points()) {
        if (point.y > 0 && std::isfinite(point.y))
            absorbance.emplace_back(-std::log10(point.y / 100));
        else
            absorbance.emplace_back(std::nullopt);
    }
    return absorbance;
}

bool AnyPhotometry(const PhotometryOptions& options)
{
    return options.linear || options.dark != nullptr;
}

MeasureResult ComputePhotometricProfile(const std::vector<const Bitmap32*>& photos,
                                        const PhotometryOptions& options, const TMeasureParams& params,
                                        const ProfileRequest& request)
{
    CheckSameSizes(photos);
    CheckSameKinds(photos);
    if (options.dark) {
        CheckDarkSize(*photos.front(), *options.dark);
        CheckDarkKind(*photos.front(), *options.dark);
    }
    if (photos.size() == 1 && !AnyPhotometry(options) && !isRaw(*photos.front()))
        return ComputeProfile(*photos.front(), params, request);

    std::vector<ProfileSeries> sets(photos.size());
    SaturationMarks marks;
    for (size_t i = 0; i < photos.size(); ++i) {
        MeasureResult photo = absoluteCurves(*photos[i], options.linear, params,
                                             {.saturation = request.saturation, .threads = request.threads});
        sets[i] = std::move(photo.curves);
        MergeSaturation(marks, photo.saturation);
    }
    ProfileSeries curves = sets.size() == 1 ? std::move(sets.front()) : AverageCurves(sets);
    if (options.dark)
        SubtractDark(
            curves,
            absoluteCurves(*options.dark, options.linear, params, {.threads = request.threads}).curves);

    MeasureResult result;
    result.saturation = std::move(marks);
    result.relative = request.reference != nullptr;
    if (request.reference)
        RelativeToReference(curves.All, *request.reference, result.curves.All);
    else
        result.curves = std::move(curves);
    return result;
}

} // namespace fm
