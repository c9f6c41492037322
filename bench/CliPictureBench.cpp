#include "ToolProcess.h"

#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// The command line measuring one strip of a 24-megapixel photo, beside libjpeg-turbo's djpeg decoding the
// same JPEG whole (one row at a time, written to /dev/null). Each process's peak memory is the counter
// peak_MiB.

namespace {

enum Format { Jpeg, Png };
enum Line { Horizontal, Diagonal };

class Photos {
public:
    Photos()
    {
        const QImage photo = fmbench::SpectrumPhoto(6000, 4000);
        m_ok = photo.save(path(Jpeg), "JPG", 92) && photo.save(path(Png), "PNG");
    }

    bool ok() const { return m_ok; }
    QString path(Format format) const
    {
        return m_dir.filePath(format == Jpeg ? "spektrum.jpg" : "spektrum.png");
    }
    std::string output() const { return m_dir.filePath("spektrum.csv").toStdString(); }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
};

const Photos& TestPhotos()
{
    static const Photos photos;
    return photos;
}

void RunProcess(benchmark::State& state, const std::vector<std::string>& arguments)
{
    for (auto _ : state) {
        if (!fmbench::RunTool(arguments)) {
            state.SkipWithError((arguments.front() + " failed").c_str());
            return;
        }
    }
    state.counters["peak_MiB"] = static_cast<double>(fmbench::PeakKiBOfRun(arguments)) / 1024.0;
}

} // namespace

// Arguments: format (0 JPEG, 1 PNG), line (0 horizontal through the band, 1 diagonal corner to corner);
// strip 51 pixels wide, no overlay.
static void BM_CliPicture(benchmark::State& state)
{
    const Photos& photos = TestPhotos();
    if (!photos.ok()) {
        state.SkipWithError("could not write the photos");
        return;
    }
    const bool diagonal = state.range(1) == Diagonal;
    RunProcess(state,
               {FARBMESSER_CLI_PATH, "--set", diagonal ? "EditXS=10" : "EditXS=100", "--set",
                diagonal ? "EditYS=10" : "EditYS=2000", "--set", diagonal ? "EditXE=5990" : "EditXE=5900",
                "--set", diagonal ? "EditYE=3990" : "EditYE=2000", "--set", "EditWidth=51", "--output",
                photos.output(), photos.path(static_cast<Format>(state.range(0))).toStdString()});
}
BENCHMARK(BM_CliPicture)
    ->Args({Jpeg, Horizontal})
    ->Args({Jpeg, Diagonal})
    ->Args({Png, Horizontal})
    ->Args({Png, Diagonal})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

static void BM_Djpeg(benchmark::State& state)
{
    const Photos& photos = TestPhotos();
    if (!photos.ok()) {
        state.SkipWithError("could not write the photos");
        return;
    }
    RunProcess(state, {"/usr/bin/djpeg", "-outfile", "/dev/null", photos.path(Jpeg).toStdString()});
}
BENCHMARK(BM_Djpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
