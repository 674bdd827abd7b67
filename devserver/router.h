#pragma once

#include "auth.h"
#include "json_answers.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace yvn::dev {

struct ServerContext;

enum class Access {
    Public,       // no token looked at (health, login, registration, ...)
    OptionalUser, // a token is checked when one is sent (guest-readable lists)
    User,         // a valid token is required
};

struct RouteOptions {
    Access access = Access::Public;
    QStringList roles; // empty: any role
    // Accounts with a temporary password may only reach routes that allow it.
    bool allowPendingPasswordChange = false;
    qint64 maxBodyBytes = 64 * 1024;

    static RouteOptions open() { return {}; }
    static RouteOptions guestOrUser() {
        RouteOptions options;
        options.access = Access::OptionalUser;
        return options;
    }
    static RouteOptions loggedIn(QStringList roles = {}) {
        RouteOptions options;
        options.access = Access::User;
        options.roles = std::move(roles);
        return options;
    }
    RouteOptions& allowingTemporaryPassword() {
        allowPendingPasswordChange = true;
        return *this;
    }
    RouteOptions& withBodyLimit(qint64 bytes) {
        maxBodyBytes = bytes;
        return *this;
    }
};

struct ApiRequest {
    QByteArray method; // "GET", "POST", ...
    QString path;      // below "/api", e.g. "/content/12"
    QList<QPair<QString, QString>> query;
    QHash<QString, QString> params; // from "{name}" segments of the route
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QHostAddress remoteAddress;
    std::optional<Caller> caller;

    QByteArray header(const QByteArray& name) const;
    bool hasQuery(const QString& key) const;
    QString queryValue(const QString& key, const QString& fallback = {}) const;
    // Non-negative whole number from the query; refused with 400 when malformed.
    qint64 queryCount(const QString& key, qint64 fallback, qint64 maximum) const;
    // A positive whole-number path parameter; anything else is 404 `missing`.
    qint64 idParam(const QString& name, const QString& missing) const;
    // The body as a JSON object (an empty body is an empty object); 400 otherwise.
    QJsonObject jsonObject() const;
    const Caller& user() const { return *caller; }
};

// Form decoding: "+" is a space, then percent-decoding of UTF-8.
QList<QPair<QString, QString>> parseFormQuery(const QByteArray& rawQuery);

using Handler = std::function<Reply(const ApiRequest&)>;

// Method + path routing for everything under "/api", with the access rules of each route
// applied before its handler runs and every failure turned into a JSON refusal.
class Router {
public:
    explicit Router(ServerContext& context);

    void add(const QByteArray& method, const QString& pattern, RouteOptions options,
             Handler handler);
    void get(const QString& pattern, RouteOptions options, Handler handler) {
        add("GET", pattern, std::move(options), std::move(handler));
    }
    void post(const QString& pattern, RouteOptions options, Handler handler) {
        add("POST", pattern, std::move(options), std::move(handler));
    }
    void del(const QString& pattern, RouteOptions options, Handler handler) {
        add("DELETE", pattern, std::move(options), std::move(handler));
    }

    // Most handlers are free functions of the server context and the request: they are
    // registered by name, the router hands them its context.
    template <typename Context> using ContextHandler = Reply (*)(Context&, const ApiRequest&);
    template <typename Context>
    void get(const QString& pattern, RouteOptions options, ContextHandler<Context> handler) {
        add("GET", pattern, std::move(options), withContext(handler));
    }
    template <typename Context>
    void post(const QString& pattern, RouteOptions options, ContextHandler<Context> handler) {
        add("POST", pattern, std::move(options), withContext(handler));
    }
    template <typename Context>
    void del(const QString& pattern, RouteOptions options, ContextHandler<Context> handler) {
        add("DELETE", pattern, std::move(options), withContext(handler));
    }

    Reply dispatch(ApiRequest& request) const;
    qint64 largestBodyCap() const;

private:
    template <typename Context> Handler withContext(ContextHandler<Context> handler) {
        return [this, handler](const ApiRequest& request) { return handler(m_context, request); };
    }

    struct Route {
        QByteArray method;
        QStringList segments;
        RouteOptions options;
        Handler handler;
    };
    static bool matches(const Route& route, const QStringList& segments,
                        QHash<QString, QString>* params);
    void authorize(const Route& route, ApiRequest& request) const;

    ServerContext& m_context;
    QList<Route> m_routes;
};

} // namespace yvn::dev
