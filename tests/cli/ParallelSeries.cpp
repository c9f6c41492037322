// A series measured on several threads reports exactly what one measured picture after the other reports.
#include "cli/ParallelSeries.h"
#include "cli/RunCli.h"
#include "support/CliFixtures.h"

#include "BadPictureFiles.h"

#include <gtest/gtest.h>

#include <QDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fm {
namespace {

using namespace std::chrono_literals;

// What a series reported, in the order reported.
struct Reports {
    std::vector<std::string> lines;
    std::set<std::thread::id> measuringThreads;
    std::mutex mutex;
};

SeriesSteps RecordingSteps(Reports& reports, const std::function<void(size_t)>& work)
{
    SeriesSteps steps;
    steps.measure = [&reports, work](size_t i) {
        {
            const std::lock_guard lock(reports.mutex);
            reports.measuringThreads.insert(std::this_thread::get_id());
        }
        work(i);
    };
    steps.started = [&reports](size_t i) { reports.lines.push_back("start " + std::to_string(i)); };
    steps.failed = [&reports](size_t i, std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            reports.lines.push_back("failed " + std::to_string(i) + ": " + e.what());
        }
    };
    return steps;
}

TEST(RunSeries, ReportsInPictureOrderWhateverOrderThePicturesFinishIn)
{
    // Early pictures take longest, so later ones finish first; every third fails.
    const auto work = [](size_t i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2 * (12 - i)));
        if (i % 3 == 0)
            throw std::runtime_error("Bild " + std::to_string(i) + " misslang");
    };
    Reports sequential;
    RunSeries(12, 1, RecordingSteps(sequential, work));
    EXPECT_EQ(sequential.measuringThreads, std::set{std::this_thread::get_id()});
    ASSERT_EQ(sequential.lines.size(), 16u);
    EXPECT_EQ(sequential.lines[0], "start 0");
    EXPECT_EQ(sequential.lines[1], "failed 0: Bild 0 misslang");
    EXPECT_EQ(sequential.lines[2], "start 1");

    for (const int jobs : {2, 4, 12, 50}) {
        Reports parallel;
        RunSeries(12, jobs, RecordingSteps(parallel, work));
        EXPECT_EQ(parallel.lines, sequential.lines) << jobs << " jobs";
        EXPECT_FALSE(parallel.measuringThreads.contains(std::this_thread::get_id())) << jobs << " jobs";
    }
}

TEST(RunSeries, MeasuresAtMostJobsPicturesAtOnce)
{
    for (const int jobs : {2, 3}) {
        std::mutex mutex;
        std::condition_variable changed;
        const int total = 4 * jobs;
        int running = 0;
        int finished = 0;
        int most = 0;
        bool timedOut = false;
        Reports reports;
        // Each picture waits until `jobs` pictures run, which they can only when the series runs that many;
        // near the end, until all that are left run (a slow machine may leave the last one alone).
        RunSeries(
            static_cast<size_t>(total), jobs, RecordingSteps(reports, [&](size_t) {
                std::unique_lock lock(mutex);
                most = std::max(most, ++running);
                changed.notify_all();
                if (!changed.wait_for(lock, 5s, [&] { return running >= std::min(jobs, total - finished); }))
                    timedOut = true;
                lock.unlock();
                std::this_thread::sleep_for(1ms);
                lock.lock();
                --running;
                ++finished;
                changed.notify_all();
            }));
        EXPECT_FALSE(timedOut) << jobs << " jobs";
        EXPECT_EQ(most, jobs);
        EXPECT_EQ(reports.lines.size(), static_cast<size_t>(4 * jobs));
    }
}

TEST(RunSeries, AReportThatThrowsEndsTheSeriesOnlyWhenNoPictureIsUnderWay)
{
    std::atomic<int> measured = 0;
    std::atomic<bool> returned = false;
    std::atomic<bool> measuredAfterReturn = false;
    SeriesSteps steps;
    steps.measure = [&](size_t i) {
        std::this_thread::sleep_for(i < 3 ? 1ms : 20ms);
        ++measured;
        if (returned)
            measuredAfterReturn = true;
    };
    steps.started = [](size_t i) {
        if (i == 2)
            throw std::runtime_error("Standardfehlerausgabe geschlossen");
    };
    steps.failed = [](size_t, std::exception_ptr) {};
    EXPECT_THROW(RunSeries(100, 3, steps), std::runtime_error);
    returned = true;
    const int atReturn = measured;
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(measuredAfterReturn);
    EXPECT_EQ(measured, atReturn);
    // The workers took no new picture once the report had failed.
    EXPECT_LT(atReturn, 50);
}

// A series of good and bad pictures through the whole tool, each named so that every CSV has a name of its
// own.
class MixedSeries {
public:
    MixedSeries()
    {
        for (int i = 0; i < 6; ++i) {
            QImage picture = test::HorizontalGradient(500 + 37 * i, 260);
            picture.setPixelColor(100 + i, 100, QColor(255, 40 * i, 0));
            m_pictures.push_back(m_scratch.SavePng("gut" + std::to_string(i) + ".png", picture));
        }
        const QString folder = QString::fromStdString(m_scratch.Path("bad"));
        QDir().mkpath(folder);
        size_t at = 1;
        for (fmtest::BadPictureFile file : fmtest::BadPictureFiles()) {
            // Root reads every file, and the large picture takes a second on its own.
            if (file.kind == fmtest::BadPictureFile::Kind::Unreadable || file.label == "LargePicture")
                continue;
            file.fileName = QString::fromStdString(file.label) + '-' + file.fileName;
            m_pictures.insert(m_pictures.begin() +
                                  static_cast<std::ptrdiff_t>(std::min(at, m_pictures.size())),
                              fmtest::CreateBadPictureFile(folder, file).toStdString());
            at += 2;
        }
        m_pictures.push_back(m_scratch.Path("fehlt.png"));
        // A CSV that cannot be written: a folder holds its place.
        std::filesystem::create_directories(m_scratch.Path("csv/gut3.csv"));
    }

    struct Outcome {
        int code = -1;
        std::string out;
        std::string err;
        std::map<std::string, std::string> files;
    };

    // Runs the tool with the extra arguments and takes what it wrote; the CSV files are removed afterwards.
    Outcome Run(const std::vector<std::string>& extra, bool errIsTerminal)
    {
        std::vector<std::string> args = {
            "--set",        "EditXS=0",           "--set", "EditXE=499", "--saturation",
            "--output-dir", m_scratch.Path("csv")};
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), m_pictures.begin(), m_pictures.end());
        std::ostringstream out;
        std::ostringstream err;
        Outcome outcome;
        outcome.code = RunCli(args, out, err, errIsTerminal);
        outcome.out = out.str();
        outcome.err = err.str();
        for (const auto& entry : std::filesystem::directory_iterator(m_scratch.Path("csv"))) {
            if (!entry.is_regular_file())
                continue;
            outcome.files[entry.path().filename().string()] = test::ReadText(entry.path().string());
            std::filesystem::remove(entry.path());
        }
        return outcome;
    }

    size_t Count() const { return m_pictures.size(); }

private:
    test::Scratch m_scratch;
    std::vector<std::string> m_pictures;
};

TEST(CliJobs, GiveTheOutputsMessagesProgressAndStatusOfOnePictureAfterTheOther)
{
    MixedSeries series;
    for (const bool terminal : {false, true}) {
        const MixedSeries::Outcome sequential = series.Run({"--jobs", "1"}, terminal);
        EXPECT_EQ(sequential.code, 1);
        EXPECT_EQ(sequential.out, "");
        // Six good pictures (one of them unwritable) and two bad ones that still give a picture.
        EXPECT_EQ(sequential.files.size(), 7u);
        EXPECT_NE(sequential.err.find("Metadatei ist ungültig"), std::string::npos) << sequential.err;
        EXPECT_NE(sequential.err.find("gut3.csv kann nicht geschrieben werden"), std::string::npos);
        EXPECT_EQ(sequential.err.find("Bild 1 von"), terminal ? 4u : std::string::npos) << sequential.err;

        for (const char* jobs : {"2", "4", "64"}) {
            const MixedSeries::Outcome parallel = series.Run({"--jobs", jobs}, terminal);
            EXPECT_EQ(parallel.code, sequential.code) << jobs;
            EXPECT_EQ(parallel.out, sequential.out) << jobs;
            EXPECT_EQ(parallel.err, sequential.err) << jobs;
            EXPECT_EQ(parallel.files, sequential.files) << jobs;
        }
        // The default uses every core, with the same result.
        const MixedSeries::Outcome cores = series.Run({}, terminal);
        EXPECT_EQ(cores.err, sequential.err);
        EXPECT_EQ(cores.files, sequential.files);
    }
}

} // namespace
} // namespace fm
