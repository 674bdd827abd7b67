// The request layer: every backend call goes through HomePageState::_request.
#include "backend/time_limit.h"
#include "base/http_json.h"
#include "base/request_errors.h"
#include "state/encoded_post.h"
#include "state/home_page_state.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace yvn {

namespace {

// Sixty seconds in microseconds: a check 59 seconds old still counts, one 61 seconds old is
// repeated before the next request.
constexpr qint64 kHealthCheckMaxAgeMicros = 60'000'000;
// `_backendVersionMessage` spells this number out in its text, so the two have to change together.
constexpr int kRequiredSchema = 16;

// One HTTP client per call; whatever is still open is aborted when the call ends.
struct Call {
    std::unique_ptr<QNetworkAccessManager> client = std::make_unique<QNetworkAccessManager>();
    QPointer<QNetworkReply> reply;
    // Set by every close(), the ordinary one after a success included, so it means that the call
    // is over, not that it failed.
    bool cancelled = false;
    bool connectTimedOut = false;

    // Signals once the answer is in or the call is closed. The wait is on this rather than
    // on the reply, which close() deletes: a wait on a deleted reply would never resume and
    // the abandoned call would stay suspended for good.
    std::unique_ptr<Settler> over = std::make_unique<Settler>();

    ~Call() { close(); }
    // Runs more than once for a call, at the latest again from the destructor; by then `reply` and
    // `client` are already null.
    void close() {
        // Must precede the abort: abort() emits finished(), which settles `over`, and a `perform`
        // that resumes from it has to find the flag set.
        cancelled = true;
        if (reply) {
            reply->abort();
            delete reply;
        }
        client.reset();
        over->settle(Settler::Winner::Clock);
    }
};

// Stays inside this layer: `sendRequest` turns it into a NetworkFailure or, when the session has
// changed, a SupersededRequest.
struct SocketFailure : std::exception {
    const char* what() const noexcept override { return "socket failure"; }
};

// The session and server as they were when the call began; `perform` compares them with the state
// after its waits to notice a logout or a new address.
struct Captured {
    int generation;
    std::optional<QString> token;
    QString base;
};

QNetworkRequest buildRequest(const Captured& captured, const QString& path,
                             const RequestOptions& options) {
    // `path` brings its own leading slash, so "/health" ends up as "/api/health" behind the base.
    QNetworkRequest request(QUrl(captured.base + QStringLiteral("/api") + path));
    request.setRawHeader("content-type", "application/json; charset=utf-8");
    if (options.authenticated && captured.token)
        request.setRawHeader("authorization", ("Bearer " + *captured.token).toUtf8());
    // Applied last, so an extra header replaces a standard one of the same name.
    if (options.extraHeaders) {
        for (auto it = options.extraHeaders->cbegin(); it != options.extraHeaders->cend(); ++it)
            request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    }
    // Redirects are not followed, so a 302 reaches `perform` as a status outside 200 to 299 and
    // never counts as a success.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    return request;
}

// Starts the connect limit; it ends once the request has gone out.
void watchConnect(QNetworkReply* reply, Call* call, std::chrono::milliseconds limit) {
    // The timer belongs to the reply, which close() deletes at the latest when the Call is
    // destroyed, so the raw `call` pointer can't dangle in the handler.
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, [reply, call] {
        // Set before the abort, whose finished() may resume `perform`, which reads this flag.
        call->connectTimedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::requestSent, timer, &QTimer::stop);
    // Whichever signal comes first ends the connect limit; from then on only the total limit of
    // the call applies.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, timer, &QTimer::stop);
    timer->start(limit);
}

} // namespace

QString HomePageState::_backendVersionMessage() const {
    if (!_schemaVersion)
        return QStringLiteral("尚未确认后台版本，请检查连接后重试。");
    return QStringLiteral("后台仍是旧版（结构 %1），本版需要结构16。请完成配套升级后使用。")
        .arg(*_schemaVersion);
}

namespace {

QCoro::Task<QJsonValue> perform(QPointer<HomePageState> state, QString path, RequestOptions options,
                                std::optional<QByteArray> encodedBody, Captured captured,
                                std::shared_ptr<Call> call) {
    // The health request skips this gate, as it would otherwise ask for a server check before
    // itself.
    if (path != QLatin1String("/health")) {
        auto& s = *state;
        const bool due = !s._serverReachable || s._checkedApiBase != captured.base ||
                         !s._serverCheckedAt ||
                         s._nowMicros() - *s._serverCheckedAt > kHealthCheckMaxAgeMicros;
        if (due)
            co_await s._checkServer();
        // The state may have gone during the check, so `s` must not be used from here on; the
        // guarded pointer is tested first.
        if (!state || call->cancelled)
            throw SupersededRequest();
        if (state->_effectiveBase() != captured.base ||
            state->_sessionGeneration != captured.generation ||
            (options.authenticated && state->_token != captured.token))
            throw SupersededRequest();
        if (!state->_serverReachable)
            throw NetworkFailure(QStringLiteral("暂时无法连接服务，请点击重试。"));
        // An unknown version counts as 0 and is refused just as 15 would be; 16 and above pass.
        if (state->_schemaVersion.value_or(0) < kRequiredSchema)
            throw BackendCompatibilityError(state->_backendVersionMessage());
    }

    QNetworkRequest request = buildRequest(captured, path, options);
    QByteArray payload;
    if (encodedBody) {
        payload = std::move(*encodedBody);
        request.setHeader(QNetworkRequest::ContentLengthHeader, payload.size());
    } else if (options.body) {
        payload = addJsonRequestBody(request, *options.body);
    }
    const bool hasBody = options.body || encodedBody;
    const QByteArray verb = options.method.toUtf8();
    // A GET that carries a body takes the custom way, because get(request) would leave the body
    // out.
    QNetworkReply* reply = verb == "GET" && !hasBody
                               ? call->client->get(request)
                               : call->client->sendCustomRequest(request, verb, payload);
    call->reply = reply;
    Settler* over = call->over.get();
    QObject::connect(reply, &QNetworkReply::finished, over,
                     [over] { over->settle(Settler::Winner::Work); });
    watchConnect(reply, call.get(), state->_requestLimits.connect);
    // If the reply has already finished, the signal is past and waiting for it would never end.
    if (!over->isSettled())
        co_await qCoro(over, &Settler::settled);
    // Has to come before `reply` is touched, since close() has deleted it by then.
    if (call->cancelled)
        throw SupersededRequest(); // the caller has already given up on this call

    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A connection that breaks while the answer is read is a network failure too, even
    // though the status line came through: the body is cut short and must not be used.
    const QNetworkReply::NetworkError error = reply->error();
    // Covers Qt's errors below the proxy group, such as RemoteHostClosedError (2). A 404 gives
    // ContentNotFoundError (203), which lies above, so its JSON error is still read.
    const bool transportFailed =
        error > QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError;
    if (!statusAttr.isValid() || call->connectTimedOut || transportFailed)
        throw SocketFailure();
    const int status = statusAttr.toInt();
    const QJsonValue decoded = decodeJsonAnswer(reply->readAll());

    // A new session discards only authenticated answers here, while a changed address discards
    // both kinds.
    if (!state || state->_effectiveBase() != captured.base ||
        (options.authenticated &&
         (state->_sessionGeneration != captured.generation || state->_token != captured.token)))
        throw SupersededRequest();
    if (status >= 200 && status <= 299)
        co_return decoded;
    const QJsonValue errorEntry =
        decoded.isObject() ? decoded.toObject().value("error") : QJsonValue(QJsonValue::Undefined);
    // A 400 with an "error" entry carries that entry's text; without one, or with null, the
    // message just names the status.
    if (!errorEntry.isNull() && !errorEntry.isUndefined())
        throw SessionHttpException(status, jsonTextForm(errorEntry));
    throw SessionHttpException(status, QStringLiteral("服务端返回 %1").arg(status));
}

// `state` is used directly only before the first wait; later checks go through `alive`. Exceptions
// other than the two caught here reach the caller unchanged.
QCoro::Task<QJsonValue> sendRequest(HomePageState* state, QString path, RequestOptions options,
                                    std::optional<QByteArray> encodedBody,
                                    std::chrono::milliseconds limit) {
    auto call = std::make_shared<Call>();
    const Captured captured{state->_sessionGeneration, state->_token, state->_effectiveBase()};
    const bool authenticated = options.authenticated;
    auto alive = state->_alive();
    const auto generationChanged = [&] {
        return !alive || alive->_sessionGeneration != captured.generation;
    };
    // Named locals, not temporaries, inside the co_await: GCC 12 destroys temporaries of a
    // co_await full-expression twice.
    std::function<void()> abortCall = [call] { call->close(); };
    // `perform` starts here, and the time limit covers all of it, including a server check it may
    // have to make first.
    QCoro::Task<QJsonValue> work =
        perform(alive, path, std::move(options), std::move(encodedBody), captured, call);
    try {
        QJsonValue result =
            co_await withTimeLimit<QJsonValue>(std::move(work), limit, std::move(abortCall));
        call->close();
        co_return result;
    } catch (const SocketFailure&) {
        call->close();
        // A failure of a call whose session has ended is reported as superseded, so it isn't taken
        // for a network problem of the new session.
        if (authenticated && generationChanged())
            throw SupersededRequest();
        throw NetworkFailure(QStringLiteral("服务暂不可用，请检查网络后重试。"));
    } catch (const TimeLimitExpired&) {
        call->close();
        if (authenticated && generationChanged())
            throw SupersededRequest();
        throw NetworkFailure(QStringLiteral("连接服务超时，请稍后重试。"));
    }
}

} // namespace

QCoro::Task<QJsonValue> HomePageState::_request(QString path, RequestOptions options) {
    return sendRequest(this, std::move(path), std::move(options), std::nullopt,
                       _requestLimits.total);
}

QCoro::Task<QJsonValue> postEncoded(HomePageState& state, QString path, QByteArray body,
                                    std::chrono::milliseconds limit) {
    // `post()` asks for the token and leaves the JSON body empty, so `perform` sends the encoded
    // bytes.
    const RequestOptions options = RequestOptions::post();
    return sendRequest(&state, std::move(path), std::move(options), std::move(body), limit);
}

} // namespace yvn
