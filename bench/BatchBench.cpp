#include "ToolProcess.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// A series of 12-megapixel photos of a spectrum (JPEG, quality 90), written once per run.
class PhotoSeries {
public:
    explicit PhotoSeries(int count)
    {
        const QString first = m_dir.filePath("probe00.jpg");
        m_ok = fmbench::SpectrumPhoto(4000, 3000).save(first, "JPG", 90);
        m_paths.push_back(first.toStdString());
        for (int i = 1; i < count && m_ok; ++i) {
            const QString path =
                m_dir.filePath(QStringLiteral("probe%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
            m_ok = QFile::copy(first, path);
            m_paths.push_back(path.toStdString());
        }
    }

    bool ok() const { return m_ok; }
    const std::vector<std::string>& paths() const { return m_paths; }
    std::string output() const { return m_dir.filePath("csv").toStdString(); }

private:
    QTemporaryDir m_dir;
    std::vector<std::string> m_paths;
    bool m_ok = false;
};

} // namespace

// A series through farbmesser-cli as a whole process: every picture decoded and measured along a line across
// it, one CSV each; --jobs 1 against --jobs 2 in the same run.
static void BM_Batch(benchmark::State& state)
{
    static const PhotoSeries series(20);
    if (!series.ok() || static_cast<size_t>(state.range(0)) > series.paths().size()) {
        state.SkipWithError("could not write the JPEGs");
        return;
    }
    std::vector<std::string> arguments = {FARBMESSER_CLI_PATH,
                                          "--jobs",
                                          std::to_string(state.range(1)),
                                          "--set",
                                          "EditXS=400",
                                          "--set",
                                          "EditYS=1350",
                                          "--set",
                                          "EditXE=3600",
                                          "--set",
                                          "EditYE=1650",
                                          "--output-dir",
                                          series.output()};
    arguments.insert(arguments.end(), series.paths().begin(), series.paths().begin() + state.range(0));
    for (auto _ : state) {
        if (!fmbench::RunTool(arguments)) {
            state.SkipWithError("farbmesser-cli failed");
            return;
        }
    }
    state.counters["pictures"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                    benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Batch)
    ->Args({20, 1})
    ->Args({20, 2})
    ->ArgNames({"", "jobs"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
