#pragma once

#include <exception>
#include <memory>
#include <qcoro/qcorotask.h>

namespace yvn::test {

// Whether a task started with `start` has ended, and its failure (kept, not thrown).
struct Run {
    bool done = false;
    std::exception_ptr error;
};

inline QCoro::Task<> runInto(QCoro::Task<> task, std::shared_ptr<Run> run) {
    try {
        co_await std::move(task);
    } catch (...) {
        run->error = std::current_exception();
    }
    run->done = true;
}

// Starts a task and tells when it has ended, so a test can wait on it with QTRY_VERIFY.
inline std::shared_ptr<Run> start(QCoro::Task<> task) {
    auto run = std::make_shared<Run>();
    runInto(std::move(task), run);
    return run;
}

} // namespace yvn::test
