#pragma once

// The development backend in the test's own process, for flows that run the program against
// it: an ephemeral loopback port, a database of its own in a temporary folder, and password
// hashing cheap enough for tests. Only for test programs that link the devserver library.
#include "dev_server.h"

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace yvn::test {

class LocalDevServer {
public:
    // `adjust` may change the configuration before the server is made.
    explicit LocalDevServer(const std::function<void(dev::DevServerConfig&)>& adjust = {}) {
        dev::DevServerConfig config;
        config.port = 0;
        config.databasePath = m_data.filePath(QStringLiteral("devserver.sqlite"));
        config.passwordIterations = 1000;
        if (adjust)
            adjust(config);
        m_server = std::make_unique<dev::DevServer>(config);
    }

    bool start(QString* error) { return m_server->start(error); }
    quint16 port() const { return m_server->port(); }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
    dev::DevServer& server() { return *m_server; }
    QString dataPath(const QString& name) const { return m_data.filePath(name); }

private:
    QTemporaryDir m_data;
    std::unique_ptr<dev::DevServer> m_server;
};

} // namespace yvn::test
