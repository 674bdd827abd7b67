#pragma once

#include "app_export.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

namespace yvn {

// Signals once when a raced operation ends one way or the other.
class YVN_APP_EXPORT Settler : public QObject {
    Q_OBJECT
public:
    enum class Winner { None, Work, Clock };
    bool isSettled() const { return m_winner != Winner::None; }
    Winner winner() const { return m_winner; }
    void settle(Winner winner) {
        if (m_winner != Winner::None)
            return;
        m_winner = winner;
        emit settled();
    }

signals:
    void settled();

private:
    Winner m_winner = Winner::None;
};

struct TimeLimitExpired : std::exception {
    const char* what() const noexcept override { return "time limit expired"; }
};

namespace detail {

template <typename T> struct RaceOutcome {
    std::optional<T> value;
    std::exception_ptr error;
};

template <> struct RaceOutcome<void> {
    bool done = false;
    std::exception_ptr error;
};

template <typename T>
QCoro::Task<> runToOutcome(QCoro::Task<T> task, std::shared_ptr<RaceOutcome<T>> outcome,
                           std::shared_ptr<Settler> settler) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome->done = true;
        } else {
            outcome->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    settler->settle(Settler::Winner::Work);
}

} // namespace detail

// Waits for the task at most `limit`. On expiry `onExpire` runs (to abort the work) and
// TimeLimitExpired is thrown; the task itself runs on to its end and its outcome is dropped.
template <typename T>
QCoro::Task<T> withTimeLimit(QCoro::Task<T> task, std::chrono::milliseconds limit,
                             std::function<void()> onExpire) {
    auto settler = std::make_shared<Settler>();
    auto outcome = std::make_shared<detail::RaceOutcome<T>>();
    detail::runToOutcome<T>(std::move(task), outcome, settler);
    if (!settler->isSettled()) {
        QTimer timer;
        timer.setSingleShot(true);
        // Settle from a fresh event-loop turn so the timer is never deleted inside its own
        // signal when this coroutine resumes and ends.
        QObject::connect(&timer, &QTimer::timeout, settler.get(), [settler] {
            QMetaObject::invokeMethod(
                settler.get(), [settler] { settler->settle(Settler::Winner::Clock); },
                Qt::QueuedConnection);
        });
        timer.start(limit);
        co_await qCoro(settler.get(), &Settler::settled);
    }
    if (settler->winner() == Settler::Winner::Clock) {
        if (onExpire)
            onExpire();
        throw TimeLimitExpired();
    }
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*outcome->value);
}

} // namespace yvn
