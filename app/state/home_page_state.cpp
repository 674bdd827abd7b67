/*
 * Builds and tears down the shared state object and gives the other operations their common
 * plumbing. Changes made through `_update` lead to a queued `changed` signal that the views
 * follow. `_start` and `_startQuietly` launch coroutines that nobody awaits and settle where an
 * exception ends up: in `_showError` while the state lives, or nowhere. The constructor starts a
 * five-second poll and loads the API address the quiet way.
 */
#include "state/home_page_state.h"

#include "backend/api_config.h"
#include "base/request_errors.h"
#include "platform/audio_player.h"
#include "platform/audio_recorder.h"
#include "platform/platform.h"
#include "state/session_store.h"

#include <QApplication>
#include <QWebSocket>
#include <QWidget>
#include <qcoro/qcorotimer.h>

namespace yvn {

HomePageState::HomePageState(QObject* parent) : QObject(parent) {
    _apiRoot =
        new TextController(resolveApiBaseUrl(launchApiBaseFromEnvironment(), std::nullopt), this);
    _sessionStore = std::make_unique<SecureSessionStore>();
    _username = new TextController({}, this);
    _password = new TextController({}, this);
    _message = new TextController({}, this);
    _search = new TextController({}, this);
    _quotesRevision = new ObservableInt(0, this);
    _session = std::make_unique<Session>(_sessionGeneration);

    _pollTimer = new QTimer(this);
    _pollTimer->setInterval(std::chrono::seconds(5));
    connect(_pollTimer, &QTimer::timeout, this, [this] { _startQuietly(_poll()); });
    _pollTimer->start();

    _startQuietly(_loadApiAddress());
}

HomePageState::~HomePageState() {
    delete _quotesRevision;
    _quotesRevision = nullptr;
    for (QTimer** timer : {&_pollTimer, &_reconnectTimer, &_realtimeConnectTimer}) {
        if (*timer) {
            (*timer)->stop();
            delete *timer;
            *timer = nullptr;
        }
    }
    if (_realtimeSocket) {
        // Disconnected first, so that signals caused by the abort can't run handlers of a state
        // that is half torn down.
        _realtimeSocket->disconnect(this);
        _realtimeSocket->abort();
        delete _realtimeSocket;
        _realtimeSocket = nullptr;
    }
    _recorder.reset();
    _player.reset();
    // Reads the folder before its first suspension, so it never touches the gone state.
    _startQuietly(_clearTemporaryMedia());
    for (TextController** holder : {&_apiRoot, &_username, &_password, &_message, &_search}) {
        delete *holder;
        *holder = nullptr;
    }
}

void HomePageState::_update(const std::function<void()>& change) {
    if (change)
        change();
    _scheduleRefresh();
}

// Several changes in one turn share one refresh: three `_update` calls in a row queue one event,
// since the second and third find the flag set.
void HomePageState::_scheduleRefresh() {
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the signal, so a change made by a view during its refresh queues
            // another one instead of getting lost.
            m_refreshPending = false;
            emit changed();
        },
        Qt::QueuedConnection);
}

namespace {

// The task may outlive the state, hence the guarded pointer; a failure that arrives after the
// state has gone is dropped.
QCoro::Task<> runReportingFailures(QCoro::Task<> task, QPointer<HomePageState> state) {
    try {
        co_await std::move(task);
    } catch (...) {
        if (state)
            state->_showError(std::current_exception());
    }
}

QCoro::Task<> runIgnoringFailures(QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

} // namespace

void HomePageState::_start(QCoro::Task<> task) {
    // The returned task can be dropped: a QCoro coroutine starts at once and runs on without its
    // Task object.
    runReportingFailures(std::move(task), _alive());
}

void HomePageState::_startQuietly(QCoro::Task<> task) {
    runIgnoringFailures(std::move(task));
}

QCoro::Task<> HomePageState::_delay(std::chrono::milliseconds duration) {
    co_await QCoro::sleepFor(duration);
}

QWidget* HomePageState::_dialogHost() const {
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (auto* page = qobject_cast<QWidget*>(parent()))
        return page->window();
    return nullptr;
}

qint64 HomePageState::_nowMicros() const {
    return Platform::instance().time().nowMicros();
}

QString HomePageState::_effectiveBase() const {
    return effectiveApiBase(_apiRoot ? _apiRoot->text() : QString());
}

} // namespace yvn
