#include "measure/Profile.h"
#include "measure/Saturation.h"

#include <benchmark/benchmark.h>

static void runProfile(benchmark::State& state, int threads)
{
    const int width = static_cast<int>(state.range(0));
    fm::Bitmap32 bitmap;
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
    const fm::TMeasureParams params = fm::ReadMeasureParams(texts);
    fm::Series reference;
    fm::ProfileSeries out;
    for (auto _ : state) {
        fm::ComputeProfile(bitmap, params, false, reference, out, threads);
        benchmark::DoNotOptimize(out.All.Points().data());
    }
    const int64_t samples = static_cast<int64_t>(params.StepCount + 1) * (2 * params.HalfWidth + 1);
    state.SetItemsProcessed(state.iterations() * samples);
}
static void BM_Profile(benchmark::State& state)
{
    runProfile(state, 1);
}
BENCHMARK(BM_Profile)->Arg(51)->Arg(201)->Unit(benchmark::kMicrosecond)->UseRealTime();

static void BM_ProfileThreads(benchmark::State& state)
{
    runProfile(state, 2);
}
BENCHMARK(BM_ProfileThreads)->Arg(51)->Arg(201)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The saturation marks that the window computes beside each recalculated profile.
static void BM_Saturation(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    fm::Bitmap32 bitmap;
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
    const fm::TMeasureParams params = fm::ReadMeasureParams(texts);
    for (auto _ : state)
        benchmark::DoNotOptimize(fm::ComputeSaturation(bitmap, params).data());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(params.StepCount + 1) *
                            (2 * params.HalfWidth + 1));
}
BENCHMARK(BM_Saturation)->Arg(51)->Arg(201)->Unit(benchmark::kMicrosecond)->UseRealTime();
