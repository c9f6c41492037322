#pragma once

#include "measure/params/TMeasureParams.h"
#include "measure/profile/Profile.h"
#include "measure/profile/Series.h"
#include "measure/raster/Bitmap32.h"

#include <optional>
#include <vector>

namespace fm {

// How photos become curves beyond the plain profile. Everything off gives the plain profile bit for bit.
struct PhotometryOptions {
    // Each pixel decoded from sRGB before sampling (ComputeLinearProfile): curves of light, not of codes.
    bool linear = false;
    // A picture taken with the light off: its curves along the same line, with the same options, are
    // subtracted from the photos' curves (black level, stray light). Must have the photos' size.
    const Bitmap32* dark = nullptr;
};

// Throws UserError when the dark picture's size differs from the photo's.
void CheckDarkSize(const Bitmap32& photo, const Bitmap32& dark);
// Throws UserError when a photo's size differs from the first one's, or when there is none.
void CheckSameSizes(const std::vector<const Bitmap32*>& photos);
// Throws UserError when one of the two is a camera raw picture (Bitmap32::RawMosaic) and the other not: a
// dark frame's photosites cannot be subtracted from a photo's codes, nor the other way round.
void CheckDarkKind(const Bitmap32& photo, const Bitmap32& dark);
// The same for photos to be averaged.
void CheckSameKinds(const std::vector<const Bitmap32*>& photos);

// Subtracts the dark curves' y values from the curves', position by position (by index, as the reference
// pairs); the x values stay. Points beyond the dark curves' last one stay as they are.
void SubtractDark(ProfileSeries& curves, const ProfileSeries& dark);

// The mean of several curve sets, position by position (by index), in double precision; the x values of
// the first set. Positions that not every set has are left out.
ProfileSeries AverageCurves(const std::vector<ProfileSeries>& sets);

// Marks a position's channel when either side marks it.
void MergeSaturation(SaturationMarks& marks, const SaturationMarks& more);

// Relative mode on an absolute weighted curve: point i is all_i / reference_i x 100 where the reference has
// a point i above 0, otherwise no value (NaN); the x values of the curve.
void RelativeToReference(const Series& all, const Series& reference, Series& out);

// The absorbance -log10(relative / 100) of each point of a relative curve (in percent), in the curve's
// order; none (std::nullopt) where the relative value is not above 0 or not finite: no light came through,
// or the reference was 0, and no number would be true.
std::vector<std::optional<double>> Absorbance(const Series& relative);

// The profile of one or more photos of the same scene along the line: each photo profiled (in linear light
// when asked; raw pictures from their photosites, ComputeMosaicProfile), the curves averaged, the dark
// picture's curves subtracted. Absolute mode (no reference) fills R, G, B and All; relative mode only All, in
// percent of the reference, which is to be captured from this function's absolute All with the same options
// (so that it, too, is free of the dark picture). Saturation marks: any photo's, not the dark picture's.
// Throws UserError for pictures of unequal sizes and for unreasonable work, and for raw and other pictures
// mixed. With one photo that is no raw picture and every option off this is ComputeProfile, bit for bit.
MeasureResult ComputePhotometricProfile(const std::vector<const Bitmap32*>& photos,
                                        const PhotometryOptions& options, const TMeasureParams& params,
                                        const ProfileRequest& request = {});

// Whether any option asks for more than the plain profile of one photo.
bool AnyPhotometry(const PhotometryOptions& options);

} // namespace fm
