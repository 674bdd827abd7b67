/*
 * Turns one HttpCall into one request and one HttpAnswer, and books the outcome in the target's
 * LoadStats. The coroutine suspends until the reply has finished, so the calling thread needs a
 * running event loop. Failures come back as values, with status 0 when there was no complete
 * answer, and are already recorded by then.
 */
#include "load_http.h"

#include "load_stats.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <qcorosignal.h>

#include <memory>

namespace yvn::load {

namespace {
constexpr int kCallLimitMs = 20'000;
}

// Both parameters are taken by value, so they live in the coroutine's frame across the suspension.
// target.stats must be set and outlive the call.
QCoro::Task<HttpAnswer> send(HttpTarget target, HttpCall call) {
    auto manager = std::make_unique<QNetworkAccessManager>();
    QUrl url = target.base;
    // setPath() would encode a question mark as part of the path, so the two are split:
    // "/quotes?limit=20&offset=0" becomes the path "/api/quotes" and the query
    // "limit=20&offset=0".
    const qsizetype query = call.path.indexOf(QLatin1Char('?'));
    url.setPath(QStringLiteral("/api") + (query < 0 ? call.path : call.path.left(query)));
    if (query >= 0)
        url.setQuery(call.path.mid(query + 1), QUrl::StrictMode);
    QNetworkRequest request(url);
    request.setRawHeader("content-type", "application/json; charset=utf-8");
    if (!call.token.isEmpty())
        request.setRawHeader("authorization", "Bearer " + call.token.toUtf8());
    request.setTransferTimeout(kCallLimitMs);
    const QByteArray payload =
        call.body ? QJsonDocument(*call.body).toJson(QJsonDocument::Compact) : QByteArray();

    QElapsedTimer timer;
    timer.start();
    QNetworkReply* reply = call.method == "GET" && !call.body
                               ? manager->get(request)
                               : manager->sendCustomRequest(request, call.method, payload);
    co_await qCoro(reply, &QNetworkReply::finished);
    const double milliseconds = double(timer.nsecsElapsed()) / 1e6;

    HttpAnswer answer;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Qt reports an error for a 404 as well, but with a code above this range, so such an answer
    // keeps its status and body.
    const QNetworkReply::NetworkError error = reply->error();
    // A break while the body is read leaves a status but a truncated body: no answer either.
    const bool transportFailed =
        error > QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError;
    if (status.isValid() && !transportFailed) {
        answer.status = status.toInt();
        const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
        if (document.isObject())
            answer.json = document.object();
        else if (document.isArray())
            answer.json = document.array();
    } else {
        answer.failure = reply->errorString();
    }
    delete reply;

    // An HTTP error is timed like a success. Unanswered calls are left out, as a 20 s timeout
    // would distort the percentiles.
    if (answer.status != 0)
        target.stats->addTime(call.route, milliseconds);
    if (answer.status == 0) {
        target.stats->addError(
            QStringLiteral("%1: no answer (%2)").arg(call.route, answer.failure));
    } else if (!answer.ok()) {
        target.stats->addError(
            QStringLiteral("%1: HTTP %2 %3")
                .arg(call.route)
                .arg(answer.status)
                .arg(answer.json.toObject().value(QStringLiteral("error")).toString()));
    } else if (answer.json.isUndefined()) {
        // The answer still counts as ok() for the caller; only the statistics tell.
        target.stats->addError(QStringLiteral("%1: the answer is not JSON").arg(call.route));
    }
    co_return answer;
}

} // namespace yvn::load
