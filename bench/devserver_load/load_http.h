#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <qcorotask.h>

#include <optional>

namespace yvn::load {

class LoadStats;

// One backend call as the desktop client makes it: JSON in UTF-8, the bearer token, a fresh
// HTTP client (so a fresh connection) per call, at most 20 seconds.
struct HttpCall {
    QByteArray method = "GET";
    QString path;  // under /api, with its query
    QString route; // the label its time is filed under, e.g. "GET /conversations/{id}/messages"
    QString token;
    std::optional<QJsonObject> body;
};

struct HttpAnswer {
    int status = 0;                         // 0: no HTTP answer
    QJsonValue json{QJsonValue::Undefined}; // an object or an array
    QString failure;                        // the transport error when there was no answer

    bool ok() const { return status >= 200 && status <= 299; }
};

// Where the calls go and where their times and errors are recorded.
struct HttpTarget {
    QUrl base; // http://127.0.0.1:<port>
    LoadStats* stats = nullptr;
};

// Records the answer time under call.route and any answer outside 2xx as an error.
QCoro::Task<HttpAnswer> send(HttpTarget target, HttpCall call);

} // namespace yvn::load
