// A 24-megapixel camera raw file (DNG, 6000 x 4000 photosites of 14 bits, uncompressed) measured along a
// horizontal line 51 pixels wide as the command line measures it (only the strip's region asked for, LibRaw
// in the raw helper, the photosites' profile), beside LibRaw's own open and unpack() of the same file in this
// process. The counter cpu_ms is the CPU time per iteration of this process and the helpers it waited for:
// the machine's wall clock drifts while other work runs.
#include "DngWriter.h"
#include "loading/PictureFiles.h"
#include "measure/profile/StripRegion.h"
#include "measure/session/MeasureSession.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <libraw/libraw.h>

#include <fstream>
#include <memory>
#include <string>
#include <sys/resource.h>

namespace {

class RawPhoto {
public:
    RawPhoto()
    {
        fmtest::DngPicture dng;
        dng.width = 6000;
        dng.height = 4000;
        dng.black = {512, 512, 512, 512};
        dng.white = 16383;
        dng.photosites.resize(size_t(dng.width) * size_t(dng.height));
        // Sensor grain over a band of light across the middle.
        uint32_t state = 1;
        for (int y = 0; y < dng.height; ++y)
            for (int x = 0; x < dng.width; ++x) {
                state = state * 1664525u + 1013904223u;
                const int band = (y > 1700 && y < 2300) ? 6000 + x : 0;
                dng.photosites[size_t(y) * size_t(dng.width) + size_t(x)] =
                    uint16_t(std::min(16383u, 512u + uint32_t(band) + (state >> 24)));
            }
        m_path = m_dir.filePath(QStringLiteral("spektrum.dng")).toStdString();
        std::ofstream(m_path, std::ios::binary) << fmtest::DngBytes(dng);
    }
    const std::string& path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    std::string m_path;
};

const RawPhoto& TestRaw()
{
    static const RawPhoto photo;
    return photo;
}

double CpuSeconds()
{
    double seconds = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        getrusage(who, &usage);
        seconds += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    }
    return seconds;
}

void ReportCpu(benchmark::State& state, double start)
{
    state.counters["cpu_ms"] = (CpuSeconds() - start) * 1000 / double(state.iterations());
}

} // namespace

static void BM_RawMeasure(benchmark::State& state)
{
    const std::string& path = TestRaw().path();
    fm::UpdateRequest request;
    request.texts = {.XS = "100", .YS = "2000", .XE = "5900", .YE = "2000", .Width = "51"};
    request.overlay = false;
    const fm::PictureRegion region = fm::StripRegion(fm::ReadMeasureParams(request.texts));
    const double start = CpuSeconds();
    for (auto _ : state) {
        fm::MeasureSession session;
        session.SetSource(fm::LoadPictureFile(path, fm::PictureRole::Picture, region));
        const fm::SessionUpdate update = session.Update(request);
        if (update.error || !session.RawPicture()) {
            state.SkipWithError("the raw file was not measured");
            return;
        }
        benchmark::DoNotOptimize(session.Result().curves.All.YValue(2900));
    }
    ReportCpu(state, start);
}
BENCHMARK(BM_RawMeasure)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_LibRawUnpack(benchmark::State& state)
{
    const std::string& path = TestRaw().path();
    const double start = CpuSeconds();
    for (auto _ : state) {
        auto raw = std::make_unique<LibRaw>();
        if (raw->open_file(path.c_str()) != LIBRAW_SUCCESS || raw->unpack() != LIBRAW_SUCCESS) {
            state.SkipWithError("LibRaw did not unpack the file");
            return;
        }
        benchmark::DoNotOptimize(raw->imgdata.rawdata.raw_image[2000 * 6000 + 3000]);
    }
    ReportCpu(state, start);
}
BENCHMARK(BM_LibRawUnpack)->Unit(benchmark::kMillisecond)->UseRealTime();
