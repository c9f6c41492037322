#pragma once

#include <cstddef>
#include <exception>
#include <functional>

namespace fm {

// The steps of a series of pictures, numbered from 0. `measure` does a picture's whole work and throws when
// it fails; it runs on worker threads, so it touches nothing that another picture's run touches. `started`,
// `succeeded` and `failed` report, always on the calling thread and in picture order: started(i) before
// picture i's outcome is known, succeeded(i) (when given) right after it when measure(i) returned,
// failed(i, error) when it threw.
struct SeriesSteps {
    std::function<void(size_t)> measure;
    std::function<void(size_t)> started;
    std::function<void(size_t)> succeeded;
    std::function<void(size_t, std::exception_ptr)> failed;
};

// Runs the series with up to `jobs` pictures measured at once, so at most that many are held in memory.
// The reports come in the same order and with the same content as when the pictures are measured one after
// the other, which is what jobs <= 1 does, on the calling thread.
void RunSeries(size_t count, int jobs, const SeriesSteps& steps);

// The processors this process may run on.
int AvailableCores();

} // namespace fm
