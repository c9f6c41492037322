#include "measure/profile/MosaicProfile.h"

#include "measure/profile/Profile.h"
#include "measure/profile/ProfileThreads.h"

#include <cmath>
#include <vector>

namespace fm {

namespace {

struct ColorSums {
    double channel[3] = {0, 0, 0};
    uint8_t saturated = 0;
};

constexpr uint8_t kSaturatedBit[3] = {SaturatedRed, SaturatedGreen, SaturatedBlue};

// One position of the colour filter pattern: the lattice of its photosites across the picture.
struct Lattice {
    int64_t x0 = 0, y0 = 0;        // its first photosite
    int64_t columns = 0, rows = 0; // photosites per row and per column
    int color = 0;
    float black = 0;
    double scale = 0; // to the 0-255 scale, divided among the lattices of the colour
};

// Where a coordinate falls between two lattice lines: the lower index and the weight of the upper one,
// held at the nearest line beyond the lattice's ends.
struct Between {
    int64_t low = 0;
    int64_t high = 0;
    double weight = 0;
};

Between between(double coordinate, int64_t origin, int64_t spacing, int64_t count)
{
    const double u = (coordinate - static_cast<double>(origin)) / static_cast<double>(spacing);
    const double floor = std::floor(u);
    if (floor < 0)
        return {0, 0, 0};
    const auto low = static_cast<int64_t>(floor);
    if (low >= count - 1)
        return {count - 1, count - 1, 0};
    return {low, low + 1, u - floor};
}

class MosaicKernel {
public:
    MosaicKernel(const Mosaic& mosaic, const TMeasureParams& params, bool marks)
        : m_mosaic(mosaic), m_params(params), m_marks(marks), m_white(mosaic.Layout().white)
    {
        const MosaicLayout& layout = mosaic.Layout();
        const int count = layout.patternWidth * layout.patternHeight;
        int perColor[3] = {0, 0, 0};
        for (int i = 0; i < count; ++i)
            ++perColor[static_cast<int>(layout.colors[static_cast<size_t>(i)])];
        for (int i = 0; i < count; ++i) {
            Lattice lattice;
            lattice.x0 = i % layout.patternWidth;
            lattice.y0 = i / layout.patternWidth;
            lattice.columns = (mosaic.Width() - lattice.x0 + layout.patternWidth - 1) / layout.patternWidth;
            lattice.rows = (mosaic.Height() - lattice.y0 + layout.patternHeight - 1) / layout.patternHeight;
            if (lattice.columns < 1 || lattice.rows < 1)
                continue;
            lattice.color = static_cast<int>(layout.colors[static_cast<size_t>(i)]);
            lattice.black = layout.black[static_cast<size_t>(i)];
            lattice.scale =
                255.0 / (static_cast<double>(layout.white) - lattice.black) / perColor[lattice.color];
            m_lattices.push_back(lattice);
        }
    }

    void sums(int64_t first, int64_t last, ColorSums* out) const
    {
        for (int64_t i = first; i < last; ++i)
            out[i - first] = position(i);
    }

private:
    ColorSums position(int64_t i) const
    {
        ColorSums sums;
        const int64_t n = m_params.StepCount;
        const float stepX = StepValue(m_params.XS, m_params.XE, i, n);
        const float stepY = StepValue(m_params.YS, m_params.YE, i, n);
        // The sample points of ComputeProfile's exact path.
        for (int64_t k = -m_params.HalfWidth; k <= m_params.HalfWidth; ++k) {
            const long double offset = static_cast<long double>(k);
            const float x = static_cast<float>(stepX + offset * m_params.NormalX);
            const float y = static_cast<float>(stepY + offset * m_params.NormalY);
            if (x >= 0 && y >= 0 && x <= static_cast<float>(m_mosaic.Width() - 1) &&
                y <= static_cast<float>(m_mosaic.Height() - 1))
                sample(x, y, sums);
        }
        return sums;
    }

    void sample(double x, double y, ColorSums& sums) const
    {
        const MosaicLayout& layout = m_mosaic.Layout();
        for (const Lattice& lattice : m_lattices) {
            const Between across = between(x, lattice.x0, layout.patternWidth, lattice.columns);
            const Between down = between(y, lattice.y0, layout.patternHeight, lattice.rows);
            const int64_t left = lattice.x0 + across.low * layout.patternWidth;
            const int64_t right = lattice.x0 + across.high * layout.patternWidth;
            const uint16_t* top = m_mosaic.Row(lattice.y0 + down.low * layout.patternHeight);
            const uint16_t* bottom = m_mosaic.Row(lattice.y0 + down.high * layout.patternHeight);
            const double upper = top[left] + across.weight * (double(top[right]) - top[left]);
            const double lower = bottom[left] + across.weight * (double(bottom[right]) - bottom[left]);
            const double value = upper + down.weight * (lower - upper);
            sums.channel[lattice.color] += (value - lattice.black) * lattice.scale;
            if (m_marks &&
                clipped(top[left], top[right], bottom[left], bottom[right], across.weight, down.weight))
                sums.saturated |= kSaturatedBit[lattice.color];
        }
    }

    // Whether a photosite that the interpolation weighs reached the white level.
    bool clipped(uint16_t topLeft, uint16_t topRight, uint16_t bottomLeft, uint16_t bottomRight, double wx,
                 double wy) const
    {
        const auto full = [this](uint16_t value) { return static_cast<float>(value) >= m_white; };
        return (wy < 1 && ((wx < 1 && full(topLeft)) || (wx > 0 && full(topRight)))) ||
               (wy > 0 && ((wx < 1 && full(bottomLeft)) || (wx > 0 && full(bottomRight))));
    }

    const Mosaic& m_mosaic;
    const TMeasureParams& m_params;
    bool m_marks;
    float m_white;
    std::vector<Lattice> m_lattices;
};

} // namespace

MeasureResult ComputeMosaicProfile(const Mosaic& mosaic, const TMeasureParams& params, int threads,
                                   bool saturation)
{
    const int64_t n = params.StepCount;
    const int64_t d = 2 * static_cast<int64_t>(params.HalfWidth) + 1;
    CheckProfileWork(n, d);
    const int64_t count = n >= 0 ? n + 1 : 0;
    std::vector<ColorSums> sums(static_cast<size_t>(count));
    const MosaicKernel kernel(mosaic, params, saturation);
    ForEachPositionBatch(count, ProfileThreadCount(threads, count, d),
                         [&](int64_t first, int64_t last) { kernel.sums(first, last, sums.data() + first); });

    MeasureResult result;
    ProfileSeries& out = result.curves;
    for (Series* series : {&out.R, &out.G, &out.B, &out.All})
        series->Reserve(static_cast<size_t>(count));
    if (saturation)
        result.saturation.resize(static_cast<size_t>(count));
    // A negative strip width samples nothing: every value -0, as in ComputeProfile.
    const double divisor = static_cast<double>(d);
    for (int64_t i = 0; i < count; ++i) {
        const ColorSums& s = sums[static_cast<size_t>(i)];
        const double wavelength = StepValue(params.LS, params.LE, i, n);
        const double weighted =
            params.FactorR * s.channel[0] + params.FactorG * s.channel[1] + params.FactorB * s.channel[2];
        out.R.AddXY(wavelength, s.channel[0] / divisor);
        out.G.AddXY(wavelength, s.channel[1] / divisor);
        out.B.AddXY(wavelength, s.channel[2] / divisor);
        out.All.AddXY(wavelength, weighted / divisor);
        if (saturation)
            result.saturation[static_cast<size_t>(i)] = s.saturated;
    }
    return result;
}

} // namespace fm
