#include "measure/photometry/LinearProfile.h"
#include "measure/profile/Profile.h"

#include <benchmark/benchmark.h>

namespace {

// A 6100 x 800 picture and a 6000-step line across it with a strip of `width` samples.
struct ProfileSetup {
    explicit ProfileSetup(int width)
    {
        bitmap.SetSize(6100, 800);
        for (int y = 0; y < bitmap.Height(); ++y)
            for (int x = 0; x < bitmap.Width(); ++x)
                bitmap.SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>((x * 7 + y * 13) & 0xFFFFFF));
        fm::MeasureFieldTexts texts;
        texts.XS = "50";
        texts.YS = "400";
        texts.XE = "6050";
        texts.YE = "410";
        texts.Width = std::to_string(width);
        params = fm::ReadMeasureParams(texts);
    }
    int64_t samples() const
    {
        return static_cast<int64_t>(params.StepCount + 1) * (2 * params.HalfWidth + 1);
    }

    fm::Bitmap32 bitmap;
    fm::TMeasureParams params;
};

} // namespace

static void runProfile(benchmark::State& state, int threads)
{
    const ProfileSetup setup(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const fm::MeasureResult result = fm::ComputeProfile(setup.bitmap, setup.params, {.threads = threads});
        benchmark::DoNotOptimize(result.curves.All.Points().data());
    }
    state.SetItemsProcessed(state.iterations() * setup.samples());
}
static void BM_Profile(benchmark::State& state)
{
    runProfile(state, 1);
}
BENCHMARK(BM_Profile)->Arg(51)->Arg(201)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same profile in linear light: every pixel decoded through a table before it is interpolated.
static void BM_ProfileLinear(benchmark::State& state)
{
    const ProfileSetup setup(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const fm::MeasureResult result = fm::ComputeLinearProfile(setup.bitmap, setup.params, {.threads = 1});
        benchmark::DoNotOptimize(result.curves.All.Points().data());
    }
    state.SetItemsProcessed(state.iterations() * setup.samples());
}
BENCHMARK(BM_ProfileLinear)->Arg(51)->Arg(201)->Unit(benchmark::kMicrosecond)->UseRealTime();

static void BM_ProfileThreads(benchmark::State& state)
{
    runProfile(state, 2);
}
BENCHMARK(BM_ProfileThreads)->Arg(51)->Arg(201)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The profile with saturation marks, as the window takes it.
static void BM_ProfileMarks(benchmark::State& state)
{
    const ProfileSetup setup(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const fm::MeasureResult result =
            fm::ComputeProfile(setup.bitmap, setup.params, {.saturation = true, .threads = 1});
        benchmark::DoNotOptimize(result.saturation.data());
    }
    state.SetItemsProcessed(state.iterations() * setup.samples());
}
BENCHMARK(BM_ProfileMarks)->Arg(51)->Arg(201)->Unit(benchmark::kMicrosecond)->UseRealTime();
