#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

// A 24-megapixel photo of a spectrum: a dark frame with a coloured band across it and sensor grain, as a
// JPEG of quality 90. Written once per run.
class SpectrumPhoto {
public:
    SpectrumPhoto()
    {
        QImage image(6000, 4000, QImage::Format_RGB32);
        uint32_t noise = 99;
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
            const int band = 255 - std::min(255, std::abs(y - 2000) / 4);
            for (int x = 0; x < image.width(); ++x) {
                noise = noise * 1664525u + 1013904223u;
                const int grain = static_cast<int>(noise >> 29);
                const int hue = x * 6 * 256 / image.width();
                const int r = std::clamp(band * std::max(0, 512 - std::abs(hue - 256)) / 512 + grain, 0, 255);
                const int g = std::clamp(band * std::max(0, 512 - std::abs(hue - 768)) / 512 + grain, 0, 255);
                const int b =
                    std::clamp(band * std::max(0, 512 - std::abs(hue - 1280)) / 512 + grain, 0, 255);
                row[x] = 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
            }
        }
        m_path = m_dir.filePath("spektrum.jpg");
        m_ok = image.save(m_path, "JPG", 90);
    }

    bool ok() const { return m_ok; }
    QString path() const { return m_path; }
    QString output() const { return m_dir.filePath("spektrum.csv"); }

private:
    QTemporaryDir m_dir;
    QString m_path;
    bool m_ok = false;
};

// Runs the command-line tool as a user would and waits for it; true when it succeeded.
bool runTool(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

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
        if (!runTool(arguments)) {
            state.SkipWithError("farbmesser-cli failed");
            return;
        }
    }
}
BENCHMARK(BM_LoadToChart)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();
