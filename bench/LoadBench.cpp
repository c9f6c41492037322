#include "ToolProcess.h"

#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// A 24-megapixel photo of a spectrum as a JPEG of quality 90. Written once per run.
class SpectrumPhoto {
public:
    SpectrumPhoto()
    {
        m_path = m_dir.filePath("spektrum.jpg");
        m_ok = fmbench::SpectrumPhoto(6000, 4000).save(m_path, "JPG", 90);
    }

    bool ok() const { return m_ok; }
    QString path() const { return m_path; }
    QString output() const { return m_dir.filePath("spektrum.csv"); }

private:
    QTemporaryDir m_dir;
    QString m_path;
    bool m_ok = false;
};

} // namespace

// From the 24-megapixel JPEG to the curves: the whole command-line process, decoding and measuring a line
// across the picture, CSV written.
static void BM_LoadToChart(benchmark::State& state)
{
    static const SpectrumPhoto photo;
    if (!photo.ok()) {
        state.SkipWithError("could not write the JPEG");
        return;
    }
    const std::vector<std::string> arguments = {FARBMESSER_CLI_PATH,
                                                "--set",
                                                "EditXS=600",
                                                "--set",
                                                "EditYS=1800",
                                                "--set",
                                                "EditXE=5400",
                                                "--set",
                                                "EditYE=2200",
                                                "--output",
                                                photo.output().toStdString(),
                                                photo.path().toStdString()};
    for (auto _ : state) {
        if (!fmbench::RunTool(arguments)) {
            state.SkipWithError("farbmesser-cli failed");
            return;
        }
    }
}
BENCHMARK(BM_LoadToChart)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();
