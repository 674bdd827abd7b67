// Restoring, saving and ending a session.
#include "backend/api_config.h"
#include "base/request_errors.h"
#include "platform/audio_player.h"
#include "platform/audio_recorder.h"
#include "state/home_page_state.h"
#include "state/session_store.h"

#include <QDir>
#include <QFileInfo>
#include <QWebSocket>
#include <qcoro/qcorosignal.h>

namespace yvn {

namespace {

RequestOptions bearerOnly(const RequestOptions& options, const QString& token) {
    return options.unauthenticated().withHeader(QStringLiteral("authorization"),
                                                QStringLiteral("Bearer ") + token);
}

// Only a folder this program made for chat media, directly inside the system's temporary
// directory, is ever deleted. Paths are compared after resolving links; only Windows
// compares without case, because elsewhere two spellings are two different folders.
bool isOwnTemporaryMediaFolder(const QString& folder) {
    const QString tempReal = QFileInfo(QDir::tempPath()).canonicalFilePath();
    const QString folderReal = QFileInfo(folder).canonicalFilePath();
    if (tempReal.isEmpty() || folderReal.isEmpty())
        return false;
#ifdef Q_OS_WIN
    constexpr Qt::CaseSensitivity kCase = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity kCase = Qt::CaseSensitive;
#endif
    const QString prefix =
        QDir::toNativeSeparators(tempReal) + QDir::separator() + QStringLiteral("yvn-chat-");
    const QString path = QDir::toNativeSeparators(folderReal);
    if (!path.startsWith(prefix, kCase))
        return false;
    // Directly inside: no further separator after the prefix.
    return !path.mid(prefix.size()).contains(QDir::separator());
}

} // namespace

QString HomePageState::_sessionScope() const {
    return sessionScope(_apiRoot ? _apiRoot->text().trimmed() : QString(),
                        launchApiBaseFromEnvironment());
}

QCoro::Task<> HomePageState::_restoreSession() {
    if (_restoringSession || _loggingIn || _token)
        co_return;
    auto alive = _alive();
    _restoringSession = true;
    const QString scope = _sessionScope();
    const int generation = _sessionGeneration;
    // A logout sets the flag free for the next restore while this one may still wait; from
    // then on this one drops its results and leaves the flag to the newer one.
    const auto release = [this, generation] {
        if (_sessionGeneration == generation)
            _restoringSession = false;
    };
    std::exception_ptr failure;
    try {
        std::optional<QString> stored;
        try {
            stored = co_await _sessionStore->read(scope);
        } catch (...) {
            // The store itself failed (no keyring service, access refused). Without a word the
            // user would find the login page for no reason, and a new login cannot be kept
            // either; the session itself works.
            if (alive && _sessionGeneration == generation)
                _update([&] {
                    _loginNotice = QStringLiteral(
                        "系统凭据存储不可用，无法恢复上次的登录，本次登录也不会被记住。");
                });
            throw;
        }
        if (!alive)
            co_return;
        if (!stored || stored->isEmpty() || _sessionGeneration != generation) {
            _verifyingSession = false;
            release();
            co_return;
        }
        const QString token = *stored;
        _verifyingSession = true;

        // A named local: GCC 12 destroys aggregate temporaries of a co_await twice.
        const RequestOptions options = bearerOnly(RequestOptions::get(), token);
        const QJsonValue answer = co_await _request(QStringLiteral("/me"), options);
        if (!alive)
            co_return;
        if (_sessionGeneration != generation || _sessionScope() != scope) {
            release();
            co_return;
        }
        if (!answer.isObject())
            throw FormatError(QStringLiteral("用户信息格式不正确。"));

        _token = token;
        _user = answer.toObject();
        _verifyingSession = false;

        // The gates of a login. A refusal ends the session. A gate that cannot be answered
        // (the privacy status is unreachable, say) must not let the account in either: the
        // session goes back to "stored, not yet verified"; the poll tries again only when
        // the server could not be reached (see below).
        std::optional<QString> refused;
        try {
            if (_user->value(QStringLiteral("must_change_password")).toBool()) {
                const bool changed = co_await _promptPasswordChange();
                if (!alive)
                    co_return;
                if (!changed)
                    refused = QStringLiteral("修改密码后才能继续");
            }
            if (!refused && _sessionGeneration == generation) {
                const bool consented = co_await _ensurePrivacyConsent();
                if (!alive)
                    co_return;
                if (!consented)
                    refused = QStringLiteral("接受当前隐私告知后才能使用账号功能");
            }
        } catch (...) {
            if (alive && _sessionGeneration == generation) {
                _update([&] {
                    _token.reset();
                    _user.reset();
                    _verifyingSession = true;
                });
            }
            throw;
        }
        // Ended or replaced while a gate waited: a logout now would end the next session.
        if (_sessionGeneration != generation) {
            release();
            co_return;
        }
        if (refused) {
            co_await _logout();
            if (!alive)
                co_return;
            release();
            // The user lands on the login page and is told why.
            _update([&] { _loginNotice = refused; });
            co_return;
        }

        _connectRealtime();
        _update([&] {
            _guestBrowsing = false;
            _loginNotice.reset();
        });
        co_await _loadSessionLists();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure) {
        const int status = httpStatusOf(failure);
        try {
            std::rethrow_exception(failure);
        } catch (const BackendCompatibilityError& e) {
            _update([&] {
                _verifyingSession = false;
                _loginNotice = e.message();
            });
        } catch (...) {
            // Only a server that could not be reached is worth asking again: the poll
            // retries the restore while the stored token waits for verification. Any other
            // answer would come back the same every five seconds (a gate dialog with it),
            // so the restore stops and the login page says why.
            if (_verifyingSession && status != 401 && !isNetworkFailure(failure) &&
                !isSuperseded(failure) && _sessionGeneration == generation) {
                _update([&] {
                    _verifyingSession = false;
                    _loginNotice = errorText(failure);
                });
            }
        }
        if (status == 401 && _sessionGeneration == generation) {
            try {
                co_await _sessionStore->remove(scope);
            } catch (...) {
            }
            if (!alive)
                co_return;
            _update([&] {
                _verifyingSession = false;
                _token.reset();
                _user.reset();
                _loginNotice = QStringLiteral("登录已过期或已退出，请重新登录。");
            });
        }
    }
    release();
}

QCoro::Task<> HomePageState::_saveSession() {
    if (!_token)
        co_return;
    auto alive = _alive();
    bool saved = true;
    try {
        co_await _sessionStore->write(_sessionScope(), *_token);
    } catch (...) {
        saved = false;
    }
    if (!alive)
        co_return;
    if (!saved)
        _showNotice(QStringLiteral("已登录，但设备未能保存登录状态，下次可能需要重新登录。"));
    _password->clear();
}

QCoro::Task<> HomePageState::_logout() {
    auto alive = _alive();
    _termsAccepted = false;
    _privacyConfirmed = false;
    const std::optional<QString> token = _token;
    const QString scope = _sessionScope();
    // The token belongs to the server it was issued by; if the address changes while the
    // logout waits below, it must not be sent to the new one.
    const QString base = _effectiveBase();

    // First, so that every result of the old session still in flight is dropped. A restore
    // still waiting belongs to the old session too and must not hold up the next one (after a
    // change of server, say).
    ++_sessionGeneration;
    _verifyingSession = false;
    _restoringSession = false;
    // Taken now, not after the waits below: a login finishing meanwhile must open a channel
    // of its own rather than find this one and leave the new session without it.
    QPointer<QWebSocket> socket = std::exchange(_realtimeSocket, nullptr);
    if (socket)
        socket->disconnect(this);

    // A load dropped by its sequence never clears its busy flag itself, so it goes here;
    // otherwise the next session would see the list as loading and its poll would skip it.
    ++_contentRequestSeq;
    _content = JsonList();
    _contentLoading = false;

    if (_reconnectTimer)
        _reconnectTimer->stop();
    if (_realtimeConnectTimer)
        _realtimeConnectTimer->stop();
    ++_realtimeAttempt;
    _realtimeConnecting = false;

    _orderFilters.clear();
    _orderStats = QJsonObject();
    _ordersTotal = 0;
    _ordersError.reset();

    ++_quotesRequestSeq;
    _quotes = JsonList();
    _quotesLoading = false;
    _quotesError.reset();
    _quotesHasMore = false;
    // Keys already written to the preferences stay there; the in-memory copies belong to this
    // session only.
    _orderIdempotencyKeys.clear();

    _update([&] {
        _token.reset();
        _user.reset();
        _password->clear();
        _orders = JsonList();
        _conversations = JsonList();
        _messages = JsonList();
        // Texts not stored yet belong to this account: never sent in the next one's name.
        _pendingMessages.clear();
        _sendingPending = false;
        _activeConversation.reset();
        _guestBrowsing = false;
        // What the account typed, chose or loaded beyond the lists above: the next account
        // starts where a first login starts.
        _message->clear();
        _search->clear();
        _servicesQuery.clear();
        _serviceCategory.clear();
        _contentQuery.clear();
        _contentCategory.clear();
        _navIndex = NavHome;
        _providerInitialTab = 0;
        _ordersPage = 1;
        _providerServices = JsonList();
        _providerProfile = QJsonObject();
        // _loggingIn stays as it is: a login that ends its own session through a refused
        // gate is still running, and clears the flag itself when it is over.
    });

    // Before the first wait: nothing built for the old session outlives this turn.
    _renewSession(true);

    try {
        co_await _sessionStore->remove(scope);
    } catch (...) {
        // The local session is over either way.
    }
    if (!alive)
        co_return;

    _attachmentCache.clear();
    // Before the folder goes: a player still reading a voice copy keeps it open (Windows
    // refuses to delete it then), and no audio of this session outlives it.
    co_await _releaseAudio();
    if (!alive)
        co_return;
    co_await _clearTemporaryMedia();
    if (!alive)
        co_return;

    if (socket) {
        if (socket->state() != QAbstractSocket::UnconnectedState) {
            socket->close();
            // close() usually ends the connection before it returns and has announced
            // `disconnected` already; waiting for it again would hold the backend's logout
            // back two seconds, and a program closed meanwhile would never send it.
            if (socket && socket->state() != QAbstractSocket::UnconnectedState)
                co_await qCoro(socket.data(), &QWebSocket::disconnected, std::chrono::seconds(2));
        }
        if (socket)
            socket->deleteLater();
        if (!alive)
            co_return;
    }

    if (token && _effectiveBase() == base) {
        try {
            const RequestOptions options = bearerOnly(RequestOptions::post(), *token);
            co_await _request(QStringLiteral("/logout"), options);
        } catch (...) {
            // The server forgets the token on its own when it expires.
        }
    }
}

void HomePageState::_renewSession(bool ended) {
    // Destroying the old session ends every part and object it held.
    _session = std::make_unique<Session>(_sessionGeneration);
    if (ended)
        emit sessionEnded();
}

QCoro::Task<> HomePageState::_releaseAudio() {
    // Taken at once: whatever starts meanwhile makes fresh ones and never meets these.
    std::unique_ptr<AudioPlayer> player = std::move(_player);
    std::unique_ptr<AudioRecorder> recorder = std::move(_recorder);
    if (player)
        co_await player->shutDown();
    if (recorder)
        co_await recorder->shutDown();
}

QCoro::Task<> HomePageState::_clearTemporaryMedia() {
    // Runs to its end without suspending: the disposal hook starts it while the state is
    // being destroyed, so nothing below may touch `this` after the field is taken.
    const std::optional<QString> folder = std::exchange(_temporaryMediaDir, std::nullopt);
    if (!folder)
        co_return;
    try {
        if (isOwnTemporaryMediaFolder(*folder))
            QDir(*folder).removeRecursively();
    } catch (...) {
    }
}

} // namespace yvn
