#include "cli/ParallelSeries.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <sched.h>

namespace fm {

namespace {

void report(size_t index, std::exception_ptr error, const SeriesSteps& steps)
{
    if (error)
        steps.failed(index, std::move(error));
    else if (steps.succeeded)
        steps.succeeded(index);
}

void runInOrder(size_t count, const SeriesSteps& steps)
{
    for (size_t i = 0; i < count; ++i) {
        steps.started(i);
        std::exception_ptr error;
        try {
            steps.measure(i);
        } catch (...) {
            error = std::current_exception();
        }
        report(i, std::move(error), steps);
    }
}

// The outcomes of the pictures, filled by the workers, taken by the reporting thread in picture order.
class Outcomes {
public:
    explicit Outcomes(size_t count) : m_outcomes(count) {}

    void Set(size_t index, std::exception_ptr error)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_outcomes[index] = std::move(error);
        }
        m_changed.notify_all();
    }

    std::exception_ptr WaitFor(size_t index)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_outcomes[index].has_value(); });
        return *std::exchange(m_outcomes[index], std::exception_ptr());
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::optional<std::exception_ptr>> m_outcomes;
};

// Worker threads that take the next picture until none is left; the destructor makes them stop after their
// current picture and waits for them, also when a report throws.
class Workers {
public:
    Workers(size_t count, int jobs, const SeriesSteps& steps, Outcomes& outcomes) : m_count(count)
    {
        // Qt caches the program's path at its first use without a lock; the metafile decoder asks for it.
        if (QCoreApplication::instance())
            QCoreApplication::applicationFilePath();
        // QThread rather than std::thread: a metafile is drawn by a helper process, and QProcess wants a
        // thread with an event dispatcher for its notifiers.
        for (int j = 0; j < jobs; ++j) {
            m_threads.emplace_back(QThread::create([this, &steps, &outcomes] {
                for (size_t i; (i = m_next.fetch_add(1)) < m_count;) {
                    std::exception_ptr error;
                    try {
                        steps.measure(i);
                    } catch (...) {
                        error = std::current_exception();
                    }
                    outcomes.Set(i, std::move(error));
                }
            }));
            m_threads.back()->start();
        }
    }

    ~Workers()
    {
        m_next = m_count;
        for (const auto& thread : m_threads)
            thread->wait();
    }

    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

private:
    const size_t m_count;
    std::atomic<size_t> m_next{0};
    std::vector<std::unique_ptr<QThread>> m_threads;
};

} // namespace

void RunSeries(size_t count, int jobs, const SeriesSteps& steps)
{
    const auto threads = static_cast<int>(std::min<size_t>(count, static_cast<size_t>(std::max(jobs, 1))));
    if (threads <= 1) {
        runInOrder(count, steps);
        return;
    }
    Outcomes outcomes(count);
    const Workers workers(count, threads, steps, outcomes);
    for (size_t i = 0; i < count; ++i) {
        steps.started(i);
        report(i, outcomes.WaitFor(i), steps);
    }
}

int AvailableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1, QThread::idealThreadCount());
}

} // namespace fm
