#pragma once

#include "database.h"
#include "server_config.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace yvn::dev {

class Auth;
class RealtimeHub;

struct IssuedCode {
    QString purpose;
    QString identity;
    QString username;
    QString code;
    qint64 expiresAt = 0;
};

// What every endpoint group shares: settings, the store, the clock, auth and the realtime hub.
struct ServerContext {
    DevServerConfig config;
    Database db;
    Auth* auth = nullptr;
    RealtimeHub* realtime = nullptr;
    // Tests move time forward to expire codes and sessions without waiting.
    qint64 clockOffsetSeconds = 0;
    // Besides the log line, tests listen here for the codes the server would have e-mailed.
    std::function<void(const IssuedCode&)> codeIssued;

    qint64 now() const { return QDateTime::currentSecsSinceEpoch() + clockOffsetSeconds; }
};

} // namespace yvn::dev
