/*
 * Maps a request's method and path to a registered handler and turns the outcome into a Reply.
 * Routes are stored as split path segments. dispatch finds the first one that fits, fills in the
 * captured parameters, checks the body size, lets authorize settle the caller, and only then runs
 * the handler. The ApiRequest helpers give handlers checked access to headers, query, path
 * parameters and body. They and authorize report bad input through the refuse functions, whose
 * exceptions dispatch turns into JSON error replies, so the code after a refuse call relies on
 * that call not returning.
 */
#include "router.h"

#include "database.h"
#include "server_context.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>

// Only failures that end in a 500 are logged under this category; ordinary refusals go back to the
// client without a log line.
Q_LOGGING_CATEGORY(lcRouter, "yvn.devserver.http")

namespace yvn::dev {

// Names are compared without regard to case, as HTTP requires. With repeated headers the first one
// wins, and an absent header gives the same empty array as one sent without a value.
QByteArray ApiRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// Tells a key that is absent from one sent without a value, which queryValue alone cannot do
// reliably: "?flag" counts as present here.
bool ApiRequest::hasQuery(const QString& key) const {
    for (const auto& [k, v] : query) {
        if (k == key)
            return true;
    }
    return false;
}

// The fallback stands in only for an absent key. A key sent with an empty value yields that empty
// value, and of repeated keys the first counts.
QString ApiRequest::queryValue(const QString& key, const QString& fallback) const {
    for (const auto& [k, v] : query) {
        if (k == key)
            return v;
    }
    return fallback;
}

// With fallback 20 and maximum 100, no key gives 20, "50" gives 50, "500" is lowered to 100, and
// "-1", "abc" or an empty value is refused. The fallback itself is returned as passed, without
// being held to the maximum.
qint64 ApiRequest::queryCount(const QString& key, qint64 fallback, qint64 maximum) const {
    if (!hasQuery(key))
        return fallback;
    bool ok = false;
    // A number too large for 64 bits also clears ok, so it is refused rather than lowered to the
    // maximum.
    const qint64 value = queryValue(key).trimmed().toLongLong(&ok);
    if (!ok || value < 0)
        refuse::badRequest(QStringLiteral("分页参数无效。"));
    return qMin(value, maximum);
}

// An id that cannot exist is answered like one that was not found, so "/content/abc" and
// "/content/0" give the same 404 with the caller's own message.
qint64 ApiRequest::idParam(const QString& name, const QString& missing) const {
    bool ok = false;
    // A name the route pattern does not capture yields an empty string here, which fails to parse
    // and ends in the same 404.
    const qint64 id = params.value(name).toLongLong(&ok);
    if (!ok || id <= 0)
        refuse::notFound(missing);
    return id;
}

// Handlers can read fields straight from the result, but an empty object may also mean that no
// body was sent, so required fields still have to be checked by the handler.
QJsonObject ApiRequest::jsonObject() const {
    if (body.trimmed().isEmpty())
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // Valid JSON is not enough: an array such as [1, 2] parses without error and is still refused,
    // because handlers look fields up by name.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        refuse::badRequest(QStringLiteral("请求内容不是有效的 JSON 对象。"));
    return document.object();
}

// Keeps the order and the duplicates of the pairs, on which the first-match lookups in ApiRequest
// depend. Splitting happens before decoding, so an encoded "%26" or "%3D" stays part of its key or
// value.
QList<QPair<QString, QString>> parseFormQuery(const QByteArray& rawQuery) {
    QList<QPair<QString, QString>> pairs;
    const auto decode = [](QByteArray part) {
        // This must come before percent-decoding; the other way round, a literal plus sent as
        // "%2B" would turn into a space. "a+b%2Bc" becomes "a b+c".
        part.replace('+', ' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
    };
    for (const QByteArray& piece : rawQuery.split('&')) {
        if (piece.isEmpty())
            continue;
        // Only the first equals sign separates key from value, so "a=b=c" gives the key "a" with
        // the value "b=c".
        const int equals = piece.indexOf('=');
        if (equals < 0)
            pairs.append({decode(piece), QString()});
        else
            pairs.append({decode(piece.left(equals)), decode(piece.mid(equals + 1))});
    }
    return pairs;
}

Router::Router(ServerContext& context) : m_context(context) {}

// Registration order matters: dispatch takes the first route that fits, so a fixed path such as
// "/content/mine" has to be added before "/content/{id}" for the same method, or the placeholder
// would capture "mine".
void Router::add(const QByteArray& method, const QString& pattern, RouteOptions options,
                 Handler handler) {
    // "/content/{id}" is stored as "content" and "{id}". Empty parts are dropped here and in
    // dispatch alike, so leading, trailing and doubled slashes make no difference to matching.
    m_routes.append(Route{method, pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts),
                          std::move(options), std::move(handler)});
}

// Gives an upper bound on the body size across the registered routes, 0 when there are none. A
// body within it may still exceed the cap of its own route, which dispatch checks separately.
qint64 Router::largestBodyCap() const {
    qint64 largest = 0;
    for (const Route& route : m_routes)
        largest = qMax(largest, route.options.maxBodyBytes);
    return largest;
}

// Compares segment by segment, case-sensitively, and ignores the HTTP method, so that dispatch can
// tell an unknown path from a wrong method. params is written only on a full match.
bool Router::matches(const Route& route, const QStringList& segments,
                     QHash<QString, QString>* params) {
    if (route.segments.size() != segments.size())
        return false;
    QHash<QString, QString> captured;
    for (int i = 0; i < segments.size(); ++i) {
        const QString& expected = route.segments[i];
        // A placeholder takes exactly one whole segment, whatever its content: "{id}" against "12"
        // stores "12" under "id". Type and range are left to helpers such as idParam.
        if (expected.startsWith(QLatin1Char('{')) && expected.endsWith(QLatin1Char('}')))
            captured.insert(expected.mid(1, expected.size() - 2), segments[i]);
        else if (expected != segments[i])
            return false;
    }
    *params = captured;
    return true;
}

// Either returns, with request.caller set if a token was checked, or leaves by a refusal. On
// public routes, and on guest routes without a token, this function sets no caller, so handlers
// there must test caller before using user().
void Router::authorize(const Route& route, ApiRequest& request) const {
    const RouteOptions& options = route.options;
    if (options.access == Access::Public)
        return;
    const QByteArray header = request.header("authorization");
    if (header.isEmpty()) {
        if (options.access == Access::User)
            refuse::notLoggedIn();
        return;
    }
    // A token that resolves to no caller is refused on guest routes too, instead of quietly
    // serving the request as a guest.
    request.caller = m_context.auth->callerForToken(Auth::bearerToken(header));
    if (!request.caller)
        refuse::sessionExpired();
    // A temporary password bars the account everywhere but its few allowed routes, also where
    // a guest would be served: a token that is sent speaks for the account.
    if (request.caller->mustChangePassword && !options.allowPendingPasswordChange)
        refuse::passwordChangePending();
    // Role lists are enforced for Access::User only; roles set on a guest-readable route have no
    // effect.
    if (options.access != Access::User)
        return;
    if (!options.roles.isEmpty() && !options.roles.contains(request.caller->role))
        refuse::forbidden();
}

// Replies to refusals with their own status and to other standard exceptions with a 500, so
// handlers may simply throw. The request is changed on the way: params and caller are filled in
// for the handler.
Reply Router::dispatch(ApiRequest& request) const {
    const QStringList segments = request.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    try {
        const Route* found = nullptr;
        bool pathKnown = false;
        // The search goes on after a path match with another method, since a later route may share
        // the path: GET and POST on one pattern are two entries.
        for (const Route& route : m_routes) {
            QHash<QString, QString> params;
            if (!matches(route, segments, &params))
                continue;
            pathKnown = true;
            // Methods are compared byte for byte and no method stands in for another, so a HEAD
            // request does not reach a GET route.
            if (route.method == request.method) {
                found = &route;
                request.params = params;
                break;
            }
        }
        // A path known under some other method gives 405, a path that fits no route 404.
        if (!found) {
            if (pathKnown)
                throw ApiError(405, QStringLiteral("不支持该请求方法。"));
            refuse::notFound(QStringLiteral("请求的接口不存在。"));
        }
        // The cap belongs to the route, so it can be applied only once the route is known. It
        // comes before authorize, so an oversized body is refused without a token lookup. A body
        // of exactly the cap passes.
        if (request.body.size() > found->options.maxBodyBytes)
            refuse::payloadTooLarge();
        authorize(*found, request);
        return found->handler(request);
    } catch (const ApiError& error) {
        return Reply(QJsonObject{{QStringLiteral("error"), error.message()}}, error.status());
    } catch (const DatabaseError& error) {
        // The details go to the log only; control then falls through to the generic 500 below, so
        // the client sees no database text.
        qCWarning(lcRouter) << "database failure on" << request.method << request.path << ':'
                            << error.what();
    } catch (const std::exception& error) {
        qCWarning(lcRouter) << "failure on" << request.method << request.path << ':'
                            << error.what();
    }
    // Reached only after one of the two logging handlers above, since a successful handler call
    // and an ApiError both return earlier.
    return Reply(
        QJsonObject{{QStringLiteral("error"), QStringLiteral("服务器内部错误，请稍后重试。")}},
        500);
}

} // namespace yvn::dev
