#pragma once

#include "app_export.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

namespace yvn {

// Lets a coroutine wait for the first of several callbacks (a success signal, a failure
// signal, a time limit): each of them calls open(), the waiter resumes once.
class YVN_APP_EXPORT OneShotLatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void open() {
        if (m_open)
            return;
        m_open = true;
        emit opened();
    }
    bool isOpen() const { return m_open; }

    // Opens the latch as a failure.
    void fail() {
        if (m_open)
            return;
        m_failed = true;
        open();
    }
    bool failed() const { return m_failed; }

    // Opens the latch after `limit` unless it is open by then; remembers that the limit hit.
    void openAfter(std::chrono::milliseconds limit) {
        QTimer::singleShot(limit, this, [this] {
            if (!m_open) {
                m_timedOut = true;
                open();
            }
        });
    }
    bool timedOut() const { return m_timedOut; }

    // Resumes once the latch is open (at once when it already is).
    QCoro::Task<> wait() {
        if (!m_open)
            co_await qCoro(this, &OneShotLatch::opened);
    }

signals:
    void opened();

private:
    bool m_open = false;
    bool m_timedOut = false;
    bool m_failed = false;
};

} // namespace yvn
